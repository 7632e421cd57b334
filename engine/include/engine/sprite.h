// Sprites: a node that shows a picture, a sprite frame, or nothing (an empty target zone).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/node.h"
#include "engine/texture.h"

namespace engine {

class Sprite : public Node {
  public:
    // An empty sprite, anchored at its centre.
    Sprite();
    // From a picture file (through the texture cache); content size = the picture's size.
    static std::unique_ptr<Sprite> create(std::string_view file);
    // From a frame of a loaded sprite-frame sheet; a stand-in box if no frame has that name.
    static std::unique_ptr<Sprite> createWithSpriteFrameName(std::string_view frameName);
    // Without a picture; the content size is the rectangle's size.
    static std::unique_ptr<Sprite> createEmpty(Rect textureRect);

    // NodeKind::Sprite.
    NodeKind kind() const override { return NodeKind::Sprite; }

    // The texture shown, or null for an empty sprite.
    Texture* texture() const { return texture_; }
    // Shows tex whole from now on; position, content size and everything else stay.
    void setTexture(Texture* tex);
    // The picture file the texture was made from as the game named it; empty when none.
    std::string_view textureFile() const;
    // The part of the texture shown, in its pixels.
    Rect textureRect() const { return textureRect_; }
    // Shows only r of the texture; the content size becomes r's size.
    void setTextureRect(Rect r);
    // Shows a frame of a loaded sheet, at the frame's original size; false (nothing changes)
    // if no frame has that name.
    bool setSpriteFrame(std::string_view frameName);
    // The frame shown, or null when the sprite shows a whole picture or nothing.
    const SpriteFrame* spriteFrame() const { return frame_; }

  private:
    Texture* texture_ = nullptr;
    Rect textureRect_;
    const SpriteFrame* frame_ = nullptr;
};

}  // namespace engine
