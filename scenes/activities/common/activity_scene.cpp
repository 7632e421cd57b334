/*
 * Supplies the shared moves of the activity scenes: step buttons, dragged tools, rubbing, growing,
 * planting, watering and the way back to the map. The helpers work on nodes, flags and sound ids
 * that the calling scene owns and passes in. A tool goes through pickUp(), drag() and release()
 * with the same held flag, and a blocked flag stops all three without changing held. Step buttons
 * alternate between openStepButton() and pressStepButton(), and the presses arrive in the scene's
 * menuNextBack().
 */
#include "scenes/activities/common/activity_scene.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/actions.h"
#include "scenes/navigation/main_scene.h"
#include "scenes/navigation/selection_scene.h"

namespace dalewick {

// Fills buttons in row order and stops at the shorter of the two spans; slots beyond that keep
// what they held.
void ActivityScene::addStepMenu(std::span<const ButtonRow> rows,
                                std::span<engine::MenuItemImage*> buttons) {
    auto* menu = addChild(engine::Menu::create(), 20);
    // With the menu at the origin, the rows' positions can be read as positions in this layer.
    menu->setPosition(0.0f, 0.0f);
    for (std::size_t k = 0; k < rows.size() && k < buttons.size(); ++k) {
        const ButtonRow& row = rows[k];
        // All buttons share one handler, so the scene tells them apart by comparing sender with
        // the pointers stored here.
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
                // A hidden button is not disabled, so making it visible is enough to offer it.
                button->setVisible(false);
                break;
        }
        buttons[k] = button;
    }
}

void ActivityScene::playButtonSound() {
    playEffect(kButtonSound);
}

void ActivityScene::pressStepButton(engine::MenuItemImage* button) {
    // Disabling comes with the press, so a step cannot be started twice before openStepButton()
    // allows it again.
    button->setEnabled(false);
    stopPulse(button);
}

void ActivityScene::openStepButton(engine::MenuItemImage* button) {
    startButtonPulse(button);
    button->setEnabled(true);
}

std::array<engine::Sprite*, 3> ActivityScene::addClouds(int z,
                                                        const std::array<sky::Cloud, 3>& clouds) {
    return sky::addClouds(*this, z, clouds);
}

engine::Sprite* ActivityScene::addBird(const sky::Bird& bird, int z) {
    return sky::addBird(*this, *this, bird, z);
}

engine::ParticleSystem* ActivityScene::addSparkle() {
    auto* sparkle = addChild(engine::ParticleSystem::create(kSparkleFile), 22);
    sparkle->setPosition(visibleSize_.width / 2.0f, visibleSize_.height / 2.0f);
    // Keeps the new system quiet until sparkleBurst() restarts it.
    sparkle->stopSystem();
    return sparkle;
}

void ActivityScene::sparkleBurst(engine::ParticleSystem* sparkle) {
    sparkle->resetSystem();
    playEffect(kSparkleSound);
}

void ActivityScene::pointArrow(engine::Node* arrow, engine::Vec2 at) {
    arrow->setVisible(true);
    arrow->setPosition(at);
}

// p must be in world coordinates, like the box it is tested against. A miss leaves held as it was,
// and only a hit makes the click sound.
bool ActivityScene::pickUp(const engine::Node* tool, engine::Vec2 p, bool blocked, bool& held) {
    if (blocked || !tool->worldBoundingBox().containsPoint(p)) return false;
    playEffect(kClickSound);
    held = true;
    return true;
}

bool ActivityScene::drag(engine::Node* tool, engine::Vec2 p, bool held, bool blocked) {
    if (!held || blocked) return false;
    // The position is set in the parent's space, so p fits only when that space matches the one
    // the touch point is in.
    tool->setPosition(p);
    return true;
}

// True only when the tool really went back, so a caller can tie its own resetting to the result.
// When blocked, held stays set.
bool ActivityScene::release(engine::Node* tool, engine::Vec2 home, bool& held, bool blocked) {
    if (!held || blocked) return false;
    held = false;
    putBack(tool, home);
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

void ActivityScene::dropInto(engine::Node* item, engine::Node* container, int z, engine::Vec2 entry,
                             engine::Vec2 place, double seconds) {
    // Reparenting comes first because entry and place are meant in the container's coordinates.
    item->reparent(container, z);
    item->setPosition(entry);
    item->runAction(engine::moveTo(seconds, place));
}

// Compares world boxes, so the nodes may have different parents; boxes that meet count even where
// the pictures are transparent.
bool ActivityScene::overlaps(const engine::Node* a, const engine::Node* b) {
    return a->worldBoundingBox().intersectsRect(b->worldBoundingBox());
}

bool ActivityScene::inBox(const engine::Node* node, engine::Vec2 p) {
    const engine::Node* parent = node->parent();
    // boundingBox() is in the parent's space, so p is converted from world space first; without a
    // parent the two are the same.
    return node->boundingBox().containsPoint(parent ? parent->convertToNodeSpace(p) : p);
}

// Stricter than overlaps(): the single point at the mark's position has to lie inside the item's
// box.
bool ActivityScene::covers(const engine::Node* item, const engine::Node* mark) {
    const engine::Node* parent = mark->parent();
    const engine::Vec2 at =
        parent != nullptr ? parent->convertToWorldSpace(mark->position()) : mark->position();
    return item->worldBoundingBox().containsPoint(at);
}

// Lowers by one step while the opacity is above the floor, so the final value may end below it.
// With step 10 and floor 5, an opacity of 6 gives -4, stored as 0; the next call returns false.
bool ActivityScene::lowerOpacity(engine::Node* node, RubStep r) {
    if (node->opacity() <= r.floor) return false;
    // A step larger than what is left would wrap the 8-bit value; stop at 0 instead.
    const int lowered = int(node->opacity()) - int(r.step);
    node->setOpacity(std::uint8_t(lowered > 0 ? lowered : 0));
    return true;
}

// Meant to be called on each touch move: the opacity drops one step per call, so cleaning depends
// on the number of moves, not on time. The flag makes the sound start once per contact rather than
// on every move.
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

// The id is taken by value, so the caller's copy goes stale here; the rubbing flag tells whether
// it is still current.
void ActivityScene::stopRub(bool& rubbing, std::uint32_t sound) {
    rubbing = false;
    stopEffect(sound);
}

// A patch exactly at clean passes, matching the point where lowerOpacity() stops. An empty list
// counts as clean.
bool ActivityScene::allClean(std::span<engine::Sprite* const> patches, std::uint8_t clean) {
    for (const engine::Sprite* patch : patches)
        if (patch->opacity() > clean) return false;
    return true;
}

bool ActivityScene::allClean(std::initializer_list<engine::Sprite*> patches, std::uint8_t clean) {
    return allClean(std::span<engine::Sprite* const>(patches.begin(), patches.size()), clean);
}

void ActivityScene::growScale(engine::Node* node, double step) {
    node->setScale(grownScale(node->scale(), step));
}

// The cap is tested before growing, so the last step may pass it: with step 0.5 and cap 1.0, a
// scale of 0.75 becomes 1.25, and the next call returns false.
bool ActivityScene::growUpTo(engine::Node* node, double step, double cap) {
    if (static_cast<double>(node->scale()) > cap) return false;
    growScale(node, step);
    return true;
}

bool ActivityScene::growOver(const engine::Node* tool, const engine::Node* target,
                             engine::Node* node, double step, double cap) {
    if (!overlaps(tool, target)) return false;
    return growUpTo(node, step, cap);
}

void ActivityScene::shrinkScale(engine::Node* node, double step) {
    const double shrunk = static_cast<double>(node->scale()) - step;
    // Stops at zero, since a negative scale would mirror the node: 0.25 less 0.5 gives 0.
    node->setScale(static_cast<float>(shrunk > 0.0 ? shrunk : 0.0));
}

float ActivityScene::grownScale(float scale, double step) {
    return static_cast<float>(static_cast<double>(scale) + step);
}

bool ActivityScene::fullGrown(const engine::Node* node, double full) {
    // The comparison is made in double, so a scale stored as 0.9f, about 0.89999998, does not
    // reach a full of 0.9.
    return static_cast<double>(node->scale()) >= full;
}

void ActivityScene::runPlanting(engine::Node* bag, const Planting& p,
                                std::function<void()> seedShown, std::function<void()> finished) {
    using namespace engine;
    // The bag arrives at 1.0 s and is tilted by 2.0 s, when seedShown runs. It starts turning
    // upright at 3.1 s, and finished runs at 5.1 s. Whatever the callbacks capture must live that
    // long.
    bag->runAction(sequence(moveTo(1.0, p.over), rotateTo(1.0, kPourTilt),
                            callFunc(std::move(seedShown)), delayTime(1.1), rotateTo(1.0, 0.0f),
                            moveTo(1.0, p.back), callFunc(std::move(finished))));
}

// Timed to start together with runPlanting(): the seed sets off at 2.1 s, just after seedShown,
// and lands at 3.1 s as the bag begins to turn back. A tilt of zero leaves the seed's rotation
// alone.
void ActivityScene::dropSeed(engine::Node* seed, engine::Vec2 into, float tilt) {
    using namespace engine;
    if (tilt != 0.0f) {
        seed->runAction(sequence(delayTime(2.1), moveTo(1.0, into), rotateTo(1.0, tilt)));
    } else {
        seed->runAction(sequence(delayTime(2.1), moveTo(1.0, into)));
    }
}

// previous must be null or still attached, and the caller has to replace its pointer with the
// returned one. The new spray is a child of the tool, so it follows it, and it stays stopped until
// startShower().
engine::ParticleSystem* ActivityScene::newSpray(engine::Node* tool,
                                                engine::ParticleSystem* previous,
                                                const SprayRow& row, std::string_view file) {
    // A spray left over from a pick-up that never ended (a cancelled touch) would otherwise
    // keep spraying for good, out of reach.
    if (previous != nullptr) previous->removeFromParent();
    auto spray = engine::ParticleSystem::create(file);
    spray->setPosition(row.position);
    spray->setScale(row.scaleX, row.scaleY);
    spray->setRotation(row.rotation);
    auto* made = tool->addChild(std::move(spray), row.z);
    made->stopSystem();
    return made;
}

void ActivityScene::startShower(engine::ParticleSystem* spray) {
    playEffect(kShowerSound, true);
    spray->resetSystem();
}

void ActivityScene::removeSpray(engine::ParticleSystem*& spray) {
    if (spray == nullptr) return;
    spray->removeFromParent();
    // Clearing the caller's pointer makes a second call harmless and keeps newSpray() from
    // removing the same spray again.
    spray = nullptr;
}

void ActivityScene::pour(engine::Node* can, engine::Vec2 p) {
    can->setPosition(p);
    can->setRotation(kPourTilt);
}

bool ActivityScene::putCanBack(engine::Node* can, engine::Vec2 home, bool& watering, bool blocked,
                               engine::ParticleSystem* spray) {
    if (!watering || blocked) return false;
    // Must run before release(), whose put-back sound would otherwise be cut off. The test above
    // keeps other sounds playing when no can was in use.
    stopAllEffects();
    release(can, home, watering, blocked);
    can->setRotation(0.0f);
    if (spray != nullptr) spray->stopSystem();
    return true;
}

void ActivityScene::startCutting(engine::Sprite* scissors) {
    // The sound's id is not kept, so ending it takes stopAllEffects().
    playEffect(kCuttingSound, true);
    sky::startPictureLoop(*this, scissors, kScissorsSnipFile, kScissorsFile, 0.2f);
}

// Cycles through 1 to count: with a count of 3, the number 2 becomes 3 and 3 becomes 1.
void ActivityScene::nextColour(std::int32_t& number, std::int32_t count) {
    number += 1;
    if (number > count) number = 1;
}

// Replaces only the first "%d" and knows no other format: "a/%d.png" with 7 gives "a/7.png". A
// pattern without it, "%02d" included, is used as the file name unchanged.
void ActivityScene::showNumbered(engine::Sprite* sprite, std::string_view pattern,
                                 std::int32_t number) {
    const std::size_t at = pattern.find("%d");
    if (at == std::string_view::npos) {
        changetexture(sprite, pattern);
        return;
    }
    std::string file(pattern.substr(0, at));
    file += std::to_string(number);
    file += pattern.substr(at + 2);
    changetexture(sprite, file);
}

// Like pickUp(), but tests the node's box in its parent's space through inBox().
bool ActivityScene::pickUpInParent(const engine::Node* node, engine::Vec2 p, bool blocked,
                                   bool& held) {
    if (blocked || !inBox(node, p)) return false;
    playEffect(kClickSound);
    held = true;
    return true;
}

void ActivityScene::leaveForMap(bool& playedFlag, bool clearGameStart) {
    if (clearGameStart) MainScene::gameStart = false;
    // The flags are set before the map scene is built, so anything it reads while being built
    // already has the new values.
    playedFlag = true;
    replaceWith(SelectionScene::createScene(), engine::TransitionKind::ProgressVertical, 0.5f);
}

}  // namespace dalewick
