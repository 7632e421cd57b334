#include "node_quads.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/particles.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace engine {
namespace {

// The share of the transition each tile takes to fade; the rest staggers the wave.
constexpr float kTileFadeSpan = 0.35f;

}  // namespace

NodeQuad spriteQuad(const Sprite& sprite, int texW, int texH) {
    NodeQuad q;
    const bool flip = sprite.isFlippedX();
    const Size content = sprite.contentSize();
    const SpriteFrame* frame = sprite.spriteFrame();
    if (frame && frame->texture == sprite.texture()) {
        const float w = frame->rect.width;
        const float h = frame->rect.height;
        const Size original = frame->originalSize.width > 0 ? frame->originalSize : Size{w, h};
        float ox = (original.width - w) * 0.5f + frame->offset.x;
        const float oy = (original.height - h) * 0.5f + frame->offset.y;
        if (flip) ox = content.width - ox - w;
        q.pos[0] = {ox, oy};
        q.pos[1] = {ox + w, oy};
        q.pos[2] = {ox + w, oy + h};
        q.pos[3] = {ox, oy + h};
        // Corners in the unrotated picture's pixels (top-left origin), mirrored when flipped.
        const Vec2 pic[4] = {{0, h}, {w, h}, {w, 0}, {0, 0}};
        for (int k = 0; k < 4; ++k) {
            const float px = flip ? w - pic[k].x : pic[k].x;
            const float py = pic[k].y;
            // A rotated frame is stored turned a quarter clockwise: the picture's top row is
            // the stored region's right column.
            q.uv[k] = frame->rotated ? Vec2{frame->rect.x + h - py, frame->rect.y + px}
                                     : Vec2{frame->rect.x + px, frame->rect.y + py};
        }
        return q;
    }
    const float w = content.width;
    const float h = content.height;
    q.pos[0] = {0, 0};
    q.pos[1] = {w, 0};
    q.pos[2] = {w, h};
    q.pos[3] = {0, h};
    // The sprite's part of the texture (all of it unless a rectangle was set).
    const Rect r = sprite.textureRect();
    const bool whole = r.width <= 0 || r.height <= 0;
    const float left = whole ? 0.0f : r.x;
    const float top = whole ? 0.0f : r.y;
    const float right = whole ? float(texW) : r.x + r.width;
    const float bottom = whole ? float(texH) : r.y + r.height;
    const float l = flip ? right : left;
    const float rr = flip ? left : right;
    q.uv[0] = {l, bottom};
    q.uv[1] = {rr, bottom};
    q.uv[2] = {rr, top};
    q.uv[3] = {l, top};
    return q;
}

NodeQuad buttonQuad(const Texture& look, int texW, int texH) {
    const Size s = look.size();
    return {{{0, 0}, {s.width, 0}, {s.width, s.height}, {0, s.height}},
            {{0, float(texH)}, {float(texW), float(texH)}, {float(texW), 0}, {0, 0}}};
}

void particleCorners(const Particle& p, Vec2 shift, const Affine& world, Vec2 (&out)[4]) {
    const Vec2 c = p.pos - shift;
    const float half = p.size * 0.5f;
    const float rad = p.rotation * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(rad);
    const float sn = std::sin(rad);
    const Vec2 corners[4] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    for (int k = 0; k < 4; ++k) {
        // Clockwise on screen with y up.
        const Vec2 r{corners[k].x * cs + corners[k].y * sn, -corners[k].x * sn + corners[k].y * cs};
        out[k] = world.apply(c + r);
    }
}

std::uint8_t opacityByte(float v) {
    return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

float fadeTileAlpha(int column, int row, float progress) {
    const float maxDistance = float((kTileColumns - 1) + (kTileRows - 1));
    // The wave starts at the top-right tile and runs towards the bottom-left one.
    const float distance = float((kTileColumns - 1 - column) + row) / maxDistance;
    const float start = distance * (1.0f - kTileFadeSpan);
    const float fade = std::clamp((progress - start) / kTileFadeSpan, 0.0f, 1.0f);
    return 1.0f - fade;
}

}  // namespace engine
