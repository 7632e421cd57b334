#include "scenes/activities/common/activity_scene.h"

#include <memory>

#include "engine/actions.h"
#include "scenes/navigation/main_scene.h"
#include "scenes/navigation/selection_scene.h"

namespace dalewick {

std::vector<engine::MenuItemImage*> ActivityScene::addStepMenu(std::span<const ButtonRow> rows) {
    auto* menu = addChild(engine::Menu::create(), 20);
    menu->setPosition(0.0f, 0.0f);
    std::vector<engine::MenuItemImage*> buttons;
    buttons.reserve(rows.size());
    for (const ButtonRow& row : rows) {
        auto* button = menu->addChild(engine::MenuItemImage::create(
            row.file, row.file, [this](engine::MenuItemImage* sender) { menuNextBack(sender); }));
        button->setPosition(row.position);
        switch (row.state) {
            case ButtonState::Pulsing:
                startButtonPulse(button);
                break;
            case ButtonState::Enabled:
                break;
            case ButtonState::Disabled:
                button->setEnabled(false);
                break;
            case ButtonState::Hidden:
                button->setVisible(false);
                break;
        }
        buttons.push_back(button);
    }
    return buttons;
}

void ActivityScene::playButtonSound() {
    playEffect(kButtonSound);
}

void ActivityScene::pressStepButton(engine::MenuItemImage* button) {
    button->setEnabled(false);
    stopPulse(button);
}

void ActivityScene::openStepButton(engine::MenuItemImage* button) {
    startButtonPulse(button);
    button->setEnabled(true);
}

engine::ParticleSystem* ActivityScene::addSparkle() {
    auto* sparkle = addChild(engine::ParticleSystem::create(kSparkleFile), 22);
    sparkle->setPosition(visibleSize_.width / 2.0f, visibleSize_.height / 2.0f);
    sparkle->stopSystem();
    return sparkle;
}

void ActivityScene::sparkleBurst(engine::ParticleSystem* sparkle) {
    sparkle->resetSystem();
    playEffect(kSparkleSound);
}

bool ActivityScene::pickUp(const engine::Node* tool, engine::Vec2 p, bool blocked, bool& held) {
    if (blocked || !tool->worldBoundingBox().containsPoint(p)) return false;
    playEffect(kClickSound);
    held = true;
    return true;
}

void ActivityScene::putBack(engine::Node* tool, engine::Vec2 home) {
    playEffect(kToolBackSound);
    tool->setPosition(home);
}

void ActivityScene::slideTo(engine::Node* tool, engine::Vec2 to, double seconds) {
    tool->runAction(engine::moveTo(seconds, to));
}

void ActivityScene::sendAway(engine::Node* tool, engine::Vec2 away, double wait, double seconds) {
    tool->runAction(engine::sequence(engine::delayTime(wait), engine::moveTo(seconds, away)));
}

bool ActivityScene::overlaps(const engine::Node* a, const engine::Node* b) {
    return a->worldBoundingBox().intersectsRect(b->worldBoundingBox());
}

bool ActivityScene::lowerOpacity(engine::Node* node, RubStep r) {
    if (node->opacity() <= r.floor) return false;
    // A step larger than what is left would wrap the 8-bit value; stop at 0 instead.
    const int lowered = int(node->opacity()) - int(r.step);
    node->setOpacity(std::uint8_t(lowered > 0 ? lowered : 0));
    return true;
}

void ActivityScene::rub(const engine::Node* tool, engine::Node* patch, bool& rubbing,
                        std::uint32_t& sound, RubStep r, std::string_view loopFile) {
    if (overlaps(tool, patch)) {
        if (!rubbing) {
            rubbing = true;
            sound = playEffect(loopFile, true);
        }
        lowerOpacity(patch, r);
    } else {
        stopRub(rubbing, sound);
    }
}

void ActivityScene::stopRub(bool& rubbing, std::uint32_t sound) {
    rubbing = false;
    stopEffect(sound);
}

void ActivityScene::growScale(engine::Node* node, double step) {
    node->setScale(grownScale(node->scale(), step));
}

bool ActivityScene::growUpTo(engine::Node* node, double step, double cap) {
    if (static_cast<double>(node->scale()) > cap) return false;
    growScale(node, step);
    return true;
}

float ActivityScene::grownScale(float scale, double step) {
    return static_cast<float>(static_cast<double>(scale) + step);
}

void ActivityScene::leaveForMap(bool& playedFlag, bool clearGameStart) {
    if (clearGameStart) MainScene::gameStart = false;
    playedFlag = true;
    replaceWith(SelectionScene::createScene(), engine::TransitionKind::ProgressVertical, 0.5f);
}

}  // namespace dalewick
