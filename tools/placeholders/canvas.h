// An RGBA drawing surface for the placeholder pictures, with a few filled shapes and a small
// built-in bitmap font for labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dalewick::tools {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Parses "#rrggbb" or "#rrggbbaa"; false on anything else.
bool parseColor(std::string_view text, Rgba& out);
// The colour darkened (factor below 1) or lightened (above 1), alpha kept.
Rgba shade(Rgba c, float factor);

// Pixels in rows from the top. Shape coordinates are in pixels from the picture's lower-left
// corner, as the game measures positions inside a picture.
class Canvas {
  public:
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // The pixel at x, y counted from the top-left corner.
    Rgba pixel(int x, int yFromTop) const;
    // Straight RGBA bytes, rows from the top.
    const std::vector<std::uint8_t>& bytes() const { return rgba_; }

    // Fills every pixel.
    void clear(Rgba c);
    // Axis-aligned rectangle from its lower-left corner.
    void rect(float x, float y, float w, float h, Rgba c);
    // Vertical gradient over a rectangle, bottom colour to top colour.
    void gradient(float x, float y, float w, float h, Rgba bottom, Rgba top);
    // Ellipse by centre and radii.
    void ellipse(float cx, float cy, float rx, float ry, Rgba c);
    // Filled polygon (even-odd rule) from points x0, y0, x1, y1, ...
    void polygon(const std::vector<float>& points, Rgba c);
    // A thick line with round ends.
    void line(float x0, float y0, float x1, float y1, float thickness, Rgba c);
    // Makes an elliptic region fully transparent (a hole other pictures show through).
    void cut(float cx, float cy, float rx, float ry);
    // Draws a dark border of the given thickness around every opaque region.
    void outline(Rgba c, int thickness);
    // Writes text centred on cx, cy in the built-in font: white with a dark rim, scaled to
    // fit the picture (wrapped at blanks if needed). Returns false when even the smallest
    // size does not fit, in which case nothing is drawn.
    bool label(std::string_view text, float cx, float cy, int maxScale = 4);

  private:
    void blend(int x, int yFromTop, Rgba c);
    void glyph(char ch, int left, int top, int scale, Rgba c);

    int width_;
    int height_;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace dalewick::tools
