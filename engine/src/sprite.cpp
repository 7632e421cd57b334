#include "engine/sprite.h"

#include "engine/director.h"

namespace engine {

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

std::unique_ptr<Sprite> Sprite::create(std::string_view file) {
    auto sprite = std::make_unique<Sprite>();
    Texture* tex = director().textureCache().textureForFile(file);
    sprite->texture_ = tex;
    sprite->textureRect_ = {0, 0, tex->size().width, tex->size().height};
    sprite->setContentSize(tex->size());
    return sprite;
}

std::unique_ptr<Sprite> Sprite::createWithSpriteFrameName(std::string_view frameName) {
    auto sprite = std::make_unique<Sprite>();
    if (sprite->setSpriteFrame(frameName)) return sprite;
    Texture* tex = director().textureCache().standInFor(
        frameName, "no sprite frame named \"" + std::string(frameName) + "\" is loaded");
    sprite->texture_ = tex;
    sprite->textureRect_ = {0, 0, tex->size().width, tex->size().height};
    sprite->setContentSize(tex->size());
    return sprite;
}

std::unique_ptr<Sprite> Sprite::createEmpty(Rect textureRect) {
    auto sprite = std::make_unique<Sprite>();
    sprite->setTextureRect(textureRect);
    return sprite;
}

// The content size stays as it was; a null texture also leaves the old rectangle.
void Sprite::setTexture(Texture* tex) {
    texture_ = tex;
    frame_ = nullptr;
    if (tex) textureRect_ = {0, 0, tex->size().width, tex->size().height};
}

std::string_view Sprite::textureFile() const {
    return texture_ ? std::string_view(texture_->name()) : std::string_view{};
}

void Sprite::setTextureRect(Rect r) {
    textureRect_ = r;
    setContentSize(r.size());
}

bool Sprite::setSpriteFrame(std::string_view frameName) {
    SpriteFrameCache& cache = director().spriteFrameCache();
    const SpriteFrame* frame = cache.frame(frameName);
    // A frame of a sheet that could not be read: that sheet's line already told of it.
    if (!frame) frame = cache.standInFrame(frameName);
    if (!frame) return false;
    frame_ = frame;
    texture_ = frame->texture;
    textureRect_ = frame->rect;
    // The untrimmed size, not the rectangle's: a 64 by 64 picture trimmed to 40 by 30 keeps its 64
    // by 64 box.
    setContentSize(frame->originalSize);
    return true;
}

}  // namespace engine
