/*
 * Turns one layout row into a sprite on its parent. The sprite is created before it is placed,
 * since a floor row needs its picture's size; the pointer returned is the one addChild gave back.
 */
#include "scenes/common/layout.h"

#include "engine/director.h"

namespace dalewick::layout {

engine::Vec2 positionOf(const SpriteRow& row, engine::Size visible, engine::Size picture) {
    switch (row.place) {
        case Place::MidWidth:
            return {visible.width / 2.0f, row.position.y};
        case Place::MidScreen:
            return {visible.width / 2.0f, visible.height / 2.0f};
        case Place::MidWidthOnFloor:
            // A picture 200 high goes to y 100, so at scale 1 with a centred anchor its bottom
            // edge rests on y 0.
            return {visible.width / 2.0f, picture.height / 2.0f};
        case Place::AsWritten:
            break;
    }
    return row.position;
}

engine::Sprite* addSprite(engine::Node& parent, const SpriteRow& row, engine::Size visible) {
    auto* sprite = parent.addChild(engine::Sprite::create(row.file), row.z);
    sprite->setAnchorPoint(row.anchor);
    sprite->setScale(row.scale);
    sprite->setPosition(positionOf(row, visible, sprite->contentSize()));
    sprite->setFlippedX(row.flipped);
    sprite->setVisible(row.visible);
    return sprite;
}

engine::Sprite* addSprite(engine::Node& parent, const SpriteRow& row) {
    return addSprite(parent, row, engine::director().visibleSize());
}

}  // namespace dalewick::layout
