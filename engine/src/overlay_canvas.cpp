/*
 * Turns lines, discs and ring-shaped arcs into polygon corners held in local arrays and hands them
 * to fillPolygon, keeping no state between calls.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/desktop.h"

namespace engine {

void OverlayCanvas::drawLine(Vec2 from, Vec2 to, float thickness, Color c) {
    const Vec2 d = to - from;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    // A line with no length has no direction, and the divisions below would be by zero.
    if (len <= 0.0f) return;
    // n is half the thickness, at right angles to the line: from (0,0) to (10,0) with thickness 2
    // it is (0,1), so the corners lie at y = 1 and y = -1.
    const Vec2 n{-d.y / len * thickness * 0.5f, d.x / len * thickness * 0.5f};
    const std::array<Vec2, 4> ring{from + n, to + n, to - n, from - n};
    fillPolygon(ring, c);
}

void OverlayCanvas::fillCircle(Vec2 centre, float radius, Color c) {
    constexpr int kSegments = 40;
    std::array<Vec2, kSegments> ring;
    for (int k = 0; k < kSegments; ++k) {
        const float a = 2.0f * std::numbers::pi_v<float> * float(k) / kSegments;
        ring[k] = {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
    }
    fillPolygon(ring, c);
}

void OverlayCanvas::fillArc(Vec2 centre, float innerRadius, float outerRadius, float fraction,
                            Color c) {
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    // A quarter (0.25) takes 15 quads of 6 degrees each; fraction 0 still takes one, which has no
    // area.
    const int segments = std::max(1, int(std::ceil(fraction * 60.0f)));
    for (int k = 0; k < segments; ++k) {
        // Clockwise from the top: angle measured from +y towards +x.
        const float a0 = 2.0f * std::numbers::pi_v<float> * fraction * float(k) / segments;
        const float a1 = 2.0f * std::numbers::pi_v<float> * fraction * float(k + 1) / segments;
        const Vec2 u0{std::sin(a0), std::cos(a0)};
        const Vec2 u1{std::sin(a1), std::cos(a1)};
        const std::array<Vec2, 4> ring{centre + u0 * innerRadius, centre + u0 * outerRadius,
                                       centre + u1 * outerRadius, centre + u1 * innerRadius};
        fillPolygon(ring, c);
    }
}

}  // namespace engine
