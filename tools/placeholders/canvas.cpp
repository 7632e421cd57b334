/*
 * Draws filled shapes and text into one vector of straight-alpha RGBA bytes. Shapes work out what
 * they cover in coordinates whose y grows upwards and flip the row with height_ - 1 - py, while
 * pixel, blend and glyph count rows from the top. Shapes and letters reach the bytes through
 * blend, which clips and mixes; clear, cut and outline write them directly. Drawing works on what
 * is already there, so order counts: an outline made before a cut does not border the hole.
 */
#include "canvas.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "font.h"

namespace dalewick::tools {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits at blanks into lines of at most maxChars characters (a longer word stays whole).
std::vector<std::string> wrap(std::string_view text, std::size_t maxChars) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    // The last word ends at text.size(), which puts pos one past it and ends the loop. With
    // maxChars 8, "Old Mill Road" gives "Old Mill" (3 + 1 + 4 is just 8), then "Road".
    while (pos <= text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(pos, end - pos);
        if (!line.empty() && line.size() + 1 + word.size() > maxChars) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        pos = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

bool parseColor(std::string_view text, Rgba& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // Alpha starts at 255, so the seven-character form comes out opaque.
    std::array<int, 4> v{0, 0, 0, 255};
    // i counts digits after the '#', two to a channel: in "#ff8000" i = 2 reads "80" into v[1] as
    // 128. out is written only after the whole text has passed.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = hexDigit(text[i + 1]);
        const int lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        v[i / 2] = hi * 16 + lo;
    }
    out = {std::uint8_t(v[0]), std::uint8_t(v[1]), std::uint8_t(v[2]), std::uint8_t(v[3])};
    return true;
}

Rgba shade(Rgba c, float factor) {
    auto f = [factor](std::uint8_t v) {
        // Clamped before narrowing: 200 at factor 1.5 is 300 and becomes 255, where a bare cast
        // would wrap to 44.
        return std::uint8_t(std::clamp(std::lround(float(v) * factor), 0L, 255L));
    };
    return {f(c.r), f(c.g), f(c.b), c.a};
}

// Sizes below 1 become 1, so there is always a pixel to address. The picture starts as transparent
// black. rgba_ is sized from the two members, which must stay declared before it.
Canvas::Canvas(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      rgba_(std::size_t(width_) * std::size_t(height_) * 4, 0) {}

Rgba Canvas::pixel(int x, int yFromTop) const {
    // Outside the picture reads as transparent; outline relies on this when it looks at the
    // neighbours of border pixels.
    if (x < 0 || yFromTop < 0 || x >= width_ || yFromTop >= height_) return {0, 0, 0, 0};
    const std::uint8_t* p = &rgba_[(std::size_t(yFromTop) * std::size_t(width_) + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Canvas::clear(Rgba c) {
    for (std::size_t i = 0; i < rgba_.size(); i += 4) {
        rgba_[i] = c.r;
        rgba_[i + 1] = c.g;
        rgba_[i + 2] = c.b;
        rgba_[i + 3] = c.a;
    }
}

// Source-over blending in straight alpha.
void Canvas::blend(int x, int yFromTop, Rgba c) {
    // Shapes and glyphs may pass pixels off the picture, which are dropped here. Leaving at alpha
    // 0 also keeps oa above 0 for the division in mix.
    if (x < 0 || yFromTop < 0 || x >= width_ || yFromTop >= height_ || c.a == 0) return;
    std::uint8_t* p = &rgba_[(std::size_t(yFromTop) * std::size_t(width_) + x) * 4];
    const float sa = c.a / 255.0f;
    const float da = p[3] / 255.0f;
    const float oa = sa + da * (1 - sa);
    auto mix = [&](std::uint8_t s, std::uint8_t d) {
        // Colours are weighted by their alpha and divided by the resulting one. Over an empty
        // pixel da is 0 and the new colour stays as it is, not darkened by the black beneath;
        // alpha 128 red over opaque black gives red 128.
        return std::uint8_t(std::lround((s * sa + d * da * (1 - sa)) / oa));
    };
    p[0] = mix(c.r, p[0]);
    p[1] = mix(c.g, p[1]);
    p[2] = mix(c.b, p[2]);
    p[3] = std::uint8_t(std::lround(oa * 255));
}

void Canvas::rect(float x, float y, float w, float h, Rgba c) {
    // Bounds widen to whole pixels, with no partial cover at the edges: x 1.5 and w 2 fill columns
    // 1 to 3 in full.
    const int x0 = std::max(0, int(std::floor(x)));
    const int x1 = std::min(width_, int(std::ceil(x + w)));
    const int y0 = std::max(0, int(std::floor(y)));
    const int y1 = std::min(height_, int(std::ceil(y + h)));
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) blend(px, height_ - 1 - py, c);
    }
}

void Canvas::gradient(float x, float y, float w, float h, Rgba bottom, Rgba top) {
    const int y0 = std::max(0, int(std::floor(y)));
    const int y1 = std::min(height_, int(std::ceil(y + h)));
    for (int py = y0; py < y1; ++py) {
        // Dividing by h - 1 lets the last row reach the top colour: with y 0 and h 5, rows 0 to 4
        // get t 0, 0.25, 0.5, 0.75 and 1. A height of 1 or less takes the bottom colour and avoids
        // dividing by zero.
        const float t = h > 1 ? std::clamp((py - y) / (h - 1), 0.0f, 1.0f) : 0.0f;
        auto lerp = [t](std::uint8_t a, std::uint8_t b) {
            return std::uint8_t(std::lround(a + (b - a) * t));
        };
        rect(x, float(py), w, 1,
             {lerp(bottom.r, top.r), lerp(bottom.g, top.g), lerp(bottom.b, top.b),
              lerp(bottom.a, top.a)});
    }
}

void Canvas::ellipse(float cx, float cy, float rx, float ry, Rgba c) {
    if (rx <= 0 || ry <= 0) return;
    const int y0 = std::max(0, int(std::floor(cy - ry)));
    const int y1 = std::min(height_ - 1, int(std::ceil(cy + ry)));
    for (int py = y0; py <= y1; ++py) {
        const float dy = (py + 0.5f - cy) / ry;
        // The row range is rounded outwards, so a row's centre can lie beyond the ellipse, where
        // the square root below would be of a negative number.
        if (dy * dy > 1) continue;
        const float half = rx * std::sqrt(1 - dy * dy);
        const int x0 = std::max(0, int(std::lround(cx - half)));
        const int x1 = std::min(width_, int(std::lround(cx + half)));
        for (int px = x0; px < x1; ++px) blend(px, height_ - 1 - py, c);
    }
}

void Canvas::polygon(const std::vector<float>& points, Rgba c) {
    // A leftover odd number at the end is ignored.
    const std::size_t n = points.size() / 2;
    if (n < 3) return;
    for (int py = 0; py < height_; ++py) {
        const float sy = py + 0.5f;
        std::vector<float> xs;
        for (std::size_t i = 0; i < n; ++i) {
            const float ax = points[2 * i], ay = points[2 * i + 1];
            const float bx = points[2 * ((i + 1) % n)], by = points[2 * ((i + 1) % n) + 1];
            // Counting an end on the sample line as below it makes a corner shared by two edges
            // count correctly, and leaves out horizontal edges, for which by - ay would be 0.
            if ((ay <= sy) != (by <= sy)) xs.push_back(ax + (sy - ay) / (by - ay) * (bx - ax));
        }
        std::sort(xs.begin(), xs.end());
        // A closed outline crosses a row an even number of times, so sorted crossings pair up as
        // entry and exit: 2, 4, 7, 9 fills columns 2 to 3 and 7 to 8.
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            const int x0 = std::max(0, int(std::lround(xs[i])));
            const int x1 = std::min(width_, int(std::lround(xs[i + 1])));
            for (int px = x0; px < x1; ++px) blend(px, height_ - 1 - py, c);
        }
    }
}

void Canvas::line(float x0, float y0, float x1, float y1, float thickness, Rgba c) {
    const float r = thickness / 2;
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    const int minX = std::max(0, int(std::floor(std::min(x0, x1) - r)));
    const int maxX = std::min(width_ - 1, int(std::ceil(std::max(x0, x1) + r)));
    const int minY = std::max(0, int(std::floor(std::min(y0, y1) - r)));
    const int maxY = std::min(height_ - 1, int(std::ceil(std::max(y0, y1) + r)));
    for (int py = minY; py <= maxY; ++py) {
        for (int px = minX; px <= maxX; ++px) {
            const float qx = px + 0.5f, qy = py + 0.5f;
            // t is the place on the segment nearest the pixel's centre. Holding it to 0..1
            // measures from the end points beyond the ends, which rounds them; a segment of no
            // length becomes a disc.
            float t = len2 > 0 ? ((qx - x0) * dx + (qy - y0) * dy) / len2 : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            const float ex = qx - (x0 + t * dx), ey = qy - (y0 + t * dy);
            if (ex * ex + ey * ey <= r * r) blend(px, height_ - 1 - py, c);
        }
    }
}

void Canvas::cut(float cx, float cy, float rx, float ry) {
    if (rx <= 0 || ry <= 0) return;
    for (int py = 0; py < height_; ++py) {
        for (int px = 0; px < width_; ++px) {
            const float ex = (px + 0.5f - cx) / rx, ey = (py + 0.5f - cy) / ry;
            if (ex * ex + ey * ey <= 1) {
                // Only alpha is cleared, and directly, since blend ignores transparent paint. The
                // colour bytes left behind have no weight in later blending.
                rgba_[(std::size_t(height_ - 1 - py) * std::size_t(width_) + px) * 4 + 3] = 0;
            }
        }
    }
}

void Canvas::outline(Rgba c, int thickness) {
    for (int pass = 0; pass < thickness; ++pass) {
        // The edge is gathered before any of it is painted. Painted at once, a new border pixel
        // would count as a neighbour for the next one and the colour would run across the picture.
        // Each pass therefore grows the border by one pixel.
        std::vector<std::size_t> edge;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (pixel(x, y).a != 0) continue;
                const bool touches = pixel(x - 1, y).a > 0 || pixel(x + 1, y).a > 0 ||
                                     pixel(x, y - 1).a > 0 || pixel(x, y + 1).a > 0;
                if (touches) edge.push_back(std::size_t(y) * std::size_t(width_) + x);
            }
        }
        for (std::size_t i : edge) {
            rgba_[i * 4] = c.r;
            rgba_[i * 4 + 1] = c.g;
            rgba_[i * 4 + 2] = c.b;
            rgba_[i * 4 + 3] = c.a;
        }
    }
}

void Canvas::glyph(char ch, int left, int top, int scale, Rgba c) {
    const font::Glyph& g = font::glyphOf(ch);
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
            // Bit 4 of a row is its leftmost column, so 0x11 sets columns 0 and 4.
            if (!(g.rows[row] & (0x10 >> col))) continue;
            for (int sy = 0; sy < scale; ++sy) {
                for (int sx = 0; sx < scale; ++sx) {
                    blend(left + col * scale + sx, top + row * scale + sy, c);
                }
            }
        }
    }
}

bool Canvas::label(std::string_view text, float cx, float cy, int maxScale) {
    if (text.empty()) return true;
    // Each character takes 6 columns (5 and a gap), each line 9 rows; 2 pixels spare for
    // the rim on every side.
    const int availW = width_ - 4;
    const int availH = height_ - 4;
    for (int scale = std::max(maxScale, 1); scale >= 1; --scale) {
        // For a picture 64 wide, 60 pixels are available: 2 characters at scale 4, 10 at scale 1.
        // The max keeps a tiny picture's negative width from turning into a huge unsigned count.
        const std::size_t maxChars = std::size_t(std::max(availW / (6 * scale), 0));
        if (maxChars == 0) continue;
        const std::vector<std::string> lines = text.size() <= maxChars
                                                   ? std::vector<std::string>{std::string(text)}
                                                   : wrap(text, maxChars);
        // A line is 7 rows of letter and 2 of gap, and the last gap is not needed: two lines at
        // scale 2 take 36 - 4 = 32 rows.
        bool fits = int(lines.size()) * 9 * scale - 2 * scale <= availH;
        // wrap leaves a long word whole, so each line is measured again; one that is too wide
        // sends the search to the next smaller scale.
        for (const std::string& l : lines) fits = fits && l.size() <= maxChars;
        if (!fits) continue;
        const int blockH = int(lines.size()) * 9 * scale - 2 * scale;
        // cy is measured from the bottom, glyph rows from the top, hence height_ - cy.
        int top = int(std::lround((height_ - cy) - blockH / 2.0f));
        // The inner max keeps the upper bound from falling below 2, as std::clamp needs its bounds
        // in order.
        top = std::clamp(top, 2, std::max(2, height_ - 2 - blockH));
        const Rgba rim{40, 30, 30, 255};
        const Rgba ink{255, 255, 255, 255};
        for (const std::string& l : lines) {
            const int lineW = int(l.size()) * 6 * scale - scale;
            int left = int(std::lround(cx - lineW / 2.0f));
            left = std::clamp(left, 2, std::max(2, width_ - 2 - lineW));
            for (std::size_t i = 0; i < l.size(); ++i) {
                const int gx = left + int(i) * 6 * scale;
                for (int oy = -1; oy <= 1; ++oy) {
                    for (int ox = -1; ox <= 1; ++ox) {
                        // Eight copies, each shifted by one pixel, make the rim before the ink
                        // goes on top. Even at scale 1 the next letter's rim only reaches the gap
                        // column, so it does not cover ink already drawn.
                        if (ox != 0 || oy != 0) glyph(l[i], gx + ox, top + oy, scale, rim);
                    }
                }
                glyph(l[i], gx, top, scale, ink);
            }
            top += 9 * scale;
        }
        return true;
    }
    return false;
}

}  // namespace dalewick::tools
