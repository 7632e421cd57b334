// What each kind of node draws as textured quads, and the transitions' tile wave: the geometry
// every renderer shares, whatever it draws with.
#pragma once

#include <cstdint>

#include "engine/math.h"

namespace engine {

class Sprite;
class Texture;
struct Particle;

// Corners in content space and texture pixels (top-left origin), in the order lower-left,
// lower-right, upper-right, upper-left.
struct NodeQuad {
    Vec2 pos[4];
    Vec2 uv[4];
};

// A sprite's quad over its texture, uploaded at texW by texH pixels: its sheet frame (trimmed,
// rotated) or its texture rectangle, mirrored when flipped.
NodeQuad spriteQuad(const Sprite& sprite, int texW, int texH);
// A button's current look at its own picture's size from the button's lower-left corner.
NodeQuad buttonQuad(const Texture& look, int texW, int texH);
// A particle's four corners in design space (uv 0 to 1 in the same corner order); shift is
// what is taken off its position (a free particle stays where it was born).
void particleCorners(const Particle& p, Vec2 shift, const Affine& world, Vec2 (&out)[4]);

// A fraction 0 to 1 as 8-bit opacity, rounded.
std::uint8_t opacityByte(float v);

// The fade-tiles transition: a wave of kTileColumns by kTileRows tiles from the top-right to the
// bottom-left; how much of the outgoing screen a tile (row 0 at the top) still shows.
inline constexpr int kTileColumns = 12;
inline constexpr int kTileRows = 8;
float fadeTileAlpha(int column, int row, float progress);

}  // namespace engine
