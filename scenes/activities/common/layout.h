// Layout rows: an activity lays itself out from constant tables of these rows, one row per node,
// in the order its nodes are added.
#pragma once

#include <string_view>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "scenes/common/layout.h"

namespace dalewick {

// Sprites come from the rows every screen shares.
using layout::addSprite;
using layout::SpriteRow;

// An invisible target zone: an empty sprite whose box is a dragged item's target.
struct ZoneRow {
    engine::Size size;
    engine::Vec2 position;
    int z = 10;
};

// How a step button starts when the scene is built.
enum class ButtonState { Pulsing, Enabled, Disabled, Hidden };

// One image button of an activity's menu; the same picture serves as normal and pressed look.
struct ButtonRow {
    std::string_view file;
    engine::Vec2 position;
    ButtonState state = ButtonState::Enabled;
};

// A tree that sways (see startSway) by `degrees` either way.
struct SwayRow {
    engine::Vec2 position;
    float scale = 1.0f;
    float degrees = 0.0f;
};

inline constexpr std::string_view kHintArrowFile = "arrow.png";

// Adds a hidden empty sprite with texture rectangle (0, 0, size) at the row's position.
engine::Sprite* addZone(engine::Node& parent, const ZoneRow& row);
// Adds a hint arrow at position with z-order 20 and starts its pulse, which runs from now on
// whether the arrow is shown or not.
engine::Sprite* addHintArrow(engine::Node& parent, engine::Vec2 position, bool visible = false,
                             int z = 20);

// The arrow pulse: scale to (0.8, 1.0) in 0.5 s, then to (1.0, 0.8) in 0.5 s, forever.
void startArrowPulse(engine::Node* arrow);
// The button pulse: scale to 1.1 in 1 s, then to 1.0 in 1 s, forever.
void startButtonPulse(engine::Node* button);
// Stops a button's pulse (all its actions) and sets its scale back to 1.0.
void stopPulse(engine::Node* button);
// Rotate to -degrees, then to +degrees, `seconds` each, forever.
void startSway(engine::Node* node, float degrees, double seconds = 2.0);
// A wheel or a fan turning: rotate to degrees / 2 in 1 s, then to degrees in 1 s, forever.
// Negative degrees turn it the other way.
void startTurning(engine::Node* node, float degrees = 360.0f);

}  // namespace dalewick
