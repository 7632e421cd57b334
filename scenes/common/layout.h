// Screens lay themselves out from constant tables, one row per sprite, added in table order.
#pragma once

#include <string_view>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/sprite.h"

namespace dalewick::layout {

// Where a row's position comes from when the table gives it relative to the screen.
enum class Place {
    AsWritten,        // the row's position
    MidWidth,         // x: half the visible width; y: the row's
    MidScreen,        // half the visible width and half the visible height
    MidWidthOnFloor,  // x: half the visible width; y: half the picture's own height
};

// A row's parent when it goes straight onto the screen's layer.
inline constexpr int kOnLayer = -1;
inline constexpr engine::Vec2 kCentre{0.5f, 0.5f};

struct SpriteRow {
    std::string_view file;
    engine::Vec2 position;
    int z = 0;
    float scale = 1.0f;
    engine::Vec2 anchor = kCentre;
    bool flipped = false;
    bool visible = true;
    // kOnLayer, or the index of an earlier row of the same table.
    int parent = kOnLayer;
    Place place = Place::AsWritten;
};

// The row's position for a screen of the given visible size and a picture of the given size.
engine::Vec2 positionOf(const SpriteRow& row, engine::Size visible, engine::Size picture);
// Adds a sprite of row.file to parent with the row's position, z-order, scale, anchor, flip and
// visibility; `visible` is the screen's visible size, for rows placed relative to the screen.
engine::Sprite* addSprite(engine::Node& parent, const SpriteRow& row, engine::Size visible);
// The same for a row whose position is written out (Place::AsWritten).
engine::Sprite* addSprite(engine::Node& parent, const SpriteRow& row);

}  // namespace dalewick::layout
