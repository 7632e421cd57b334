/*
 * Chains, inverts and applies to rectangles the 2D maps x' = a x + c y + tx, y' = b x + d y + ty.
 */
#include "engine/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

Rect Affine::apply(const Rect& r) const {
    // After a turn any corner may be the outermost, so all four are mapped and the upright box
    // round them is returned.
    const Vec2 p[4] = {apply(Vec2{r.minX(), r.minY()}), apply(Vec2{r.maxX(), r.minY()}),
                       apply(Vec2{r.minX(), r.maxY()}), apply(Vec2{r.maxX(), r.maxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// This map acts first, then o: doubling and then moving by 3 takes 1 to 5.
Affine Affine::then(const Affine& o) const {
    Affine r;
    r.a = o.a * a + o.c * b;
    r.b = o.b * a + o.d * b;
    r.c = o.a * c + o.c * d;
    r.d = o.b * c + o.d * d;
    r.tx = o.a * tx + o.c * ty + o.tx;
    r.ty = o.b * tx + o.d * ty + o.ty;
    return r;
}

std::optional<Affine> Affine::inverse() const {
    const float det = a * d - b * c;
    // A zero scale on either axis makes this 0, and such a map has no way back.
    if (det == 0.0f || !std::isfinite(det)) return std::nullopt;
    const float k = 1.0f / det;
    Affine r;
    r.a = d * k;
    r.b = -b * k;
    r.c = -c * k;
    r.d = a * k;
    r.tx = (c * ty - d * tx) * k;
    r.ty = (b * tx - a * ty) * k;
    return r;
}

}  // namespace engine
