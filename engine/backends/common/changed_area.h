// Where two frames drawn as lists of steps differ: the renderers that keep the last frame's
// pixels redraw only that part of the next one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace engine {

// Pixels of a drawing buffer: columns x0 to x1 - 1, rows y0 to y1 - 1 (top row 0).
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : (long long)(x1 - x0) * (y1 - y0); }
    void add(const PixelBox& b) {
        if (b.empty()) return;
        if (empty()) {
            *this = b;
            return;
        }
        x0 = std::min(x0, b.x0);
        y0 = std::min(y0, b.y0);
        x1 = std::max(x1, b.x1);
        y1 = std::max(y1, b.y1);
    }
    bool overlaps(const PixelBox& b) const {
        return !empty() && !b.empty() && x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1;
    }
    PixelBox cut(int width, int height) const {
        PixelBox c{std::max(x0, 0), std::max(y0, 0), std::min(x1, width), std::min(y1, height)};
        return c.empty() ? PixelBox{} : c;
    }
    bool operator==(const PixelBox&) const = default;
};

// The pixels a shape with these corners (pixel coordinates, x right, y down) may touch, with a
// pixel to spare for the rasteriser's rounding; the whole buffer for a corner that is no number.
template <class Point>
PixelBox boxAround(const Point* corners, std::size_t count, int width, int height) {
    if (count == 0) return {};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (std::size_t k = 0; k < count; ++k) {
        if (!std::isfinite(corners[k].x) || !std::isfinite(corners[k].y))
            return {0, 0, width, height};
        minX = std::min(minX, corners[k].x);
        maxX = std::max(maxX, corners[k].x);
        minY = std::min(minY, corners[k].y);
        maxY = std::max(maxY, corners[k].y);
    }
    // Far outside the buffer is simply outside it (and no overflow of int).
    const auto clamp = [](float v, int limit) { return std::clamp(v, -2.0f, float(limit) + 2.0f); };
    const PixelBox b{
        int(std::floor(clamp(minX, width))) - 1, int(std::floor(clamp(minY, height))) - 1,
        int(std::ceil(clamp(maxX, width))) + 1, int(std::ceil(clamp(maxY, height))) + 1};
    return b.cut(width, height);
}

// Adds to parts the boxes of every pixel that the last frame's steps (was of them) and this
// frame's (now) may leave different, where each step touches only the pixels of its box, the
// steps are drawn in order and same(i, j) tells that step i of the last frame draws exactly as
// step j of this one. Outside them every pixel is touched by the same steps in the same order
// in both frames. With as many steps as before, each is compared with the one in its place;
// otherwise what lies between the same first steps and the same last steps changed.
template <class Same, class WasBox, class NowBox>
void changedParts(std::size_t was, std::size_t now, Same same, WasBox wasBox, NowBox nowBox,
                  std::vector<PixelBox>& parts) {
    const auto add = [&parts](const PixelBox& b) {
        if (!b.empty()) parts.push_back(b);
    };
    if (was == now) {
        for (std::size_t i = 0; i < now; ++i) {
            if (same(i, i)) continue;
            add(wasBox(i));
            add(nowBox(i));
        }
        return;
    }
    const std::size_t both = std::min(was, now);
    std::size_t head = 0;
    while (head < both && same(head, head)) ++head;
    std::size_t tail = 0;
    while (tail < both - head && same(was - 1 - tail, now - 1 - tail)) ++tail;
    for (std::size_t i = head; i < was - tail; ++i) add(wasBox(i));
    for (std::size_t i = head; i < now - tail; ++i) add(nowBox(i));
}

// Joins the boxes into at most `most` parts covering them all, each part as a box: two join
// where one box over both costs no more pixels than the two, or where the parts would
// otherwise be too many (then those that add the fewest pixels). Redrawing a pixel twice
// gives it the same value, so parts may overlap.
void joinParts(std::vector<PixelBox>& parts, std::size_t most);

}  // namespace engine
