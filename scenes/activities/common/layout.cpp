/*
 * Turns layout rows into nodes and gives nodes their endless motions. The add functions attach a
 * new node to the parent and return it for the caller to keep. Pulses, sway and turning repeat on
 * their node until its actions are stopped.
 */
#include "scenes/activities/common/layout.h"

#include "engine/actions.h"

namespace dalewick {

engine::Sprite* addZone(engine::Node& parent, const ZoneRow& row) {
    auto* zone = parent.addChild(
        engine::Sprite::createEmpty({0.0f, 0.0f, row.size.width, row.size.height}), row.z);
    zone->setPosition(row.position);
    zone->setVisible(false);
    return zone;
}

engine::Sprite* addHintArrow(engine::Node& parent, engine::Vec2 position, bool visible, int z) {
    auto* arrow = addSprite(
        parent, {.file = kHintArrowFile, .position = position, .z = z, .visible = visible});
    startArrowPulse(arrow);
    return arrow;
}

void startArrowPulse(engine::Node* arrow) {
    arrow->runAction(engine::repeatForever(
        engine::sequence(engine::scaleTo(0.5, 0.8f, 1.0f), engine::scaleTo(0.5, 1.0f, 0.8f))));
}

void startButtonPulse(engine::Node* button) {
    button->runAction(engine::repeatForever(
        engine::sequence(engine::scaleTo(1.0, 1.1f), engine::scaleTo(1.0, 1.0f))));
}

// A pulse can be stopped halfway, at 1.06 for instance, so the scale is reset after the actions
// end.
void stopPulse(engine::Node* button) {
    button->stopAllActions();
    button->setScale(1.0f);
}

// From upright, the first swing covers half the arc: with 3 degrees it turns 3, and each later one
// 6.
void startSway(engine::Node* node, float degrees, double seconds) {
    node->runAction(engine::repeatForever(
        engine::sequence(engine::rotateTo(seconds, -degrees), engine::rotateTo(seconds, degrees))));
}

void startTurning(engine::Node* node, float degrees) {
    node->runAction(engine::repeatForever(
        engine::sequence(engine::rotateTo(1.0, degrees / 2.0f), engine::rotateTo(1.0, degrees))));
}

}  // namespace dalewick
