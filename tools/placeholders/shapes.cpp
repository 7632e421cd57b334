// The shapes a placeholder picture can take. Each fills the picture's box less a small margin
// (backgrounds fill it all), in the recipe's colour and accent colour.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "pack.h"

namespace dalewick::tools {
namespace {

// The area a shape is drawn into, in canvas pixels. y grows upwards: b.y is the bottom edge and
// b.y + b.h the top, which is why trunks and legs start at b.y. fx and fy turn a fraction of the
// box into a position, while sizes are written as b.w or b.h times a fraction; mixing the two
// would add the margin to a size.
struct Box {
    float x, y, w, h;
    float cx() const { return x + w / 2; }
    float cy() const { return y + h / 2; }
    float fx(float f) const { return x + w * f; }
    float fy(float f) const { return y + h * f; }
};

// A small deterministic sequence, so the same recipe always gives the same pictures.
struct Lcg {
    // Holds the whole sequence state, so the seed alone decides the numbers. Adding or removing a
    // draw in a painter shifts each later value and so changes the picture.
    std::uint32_t state;
    // Steps the state modulo 2^32 through unsigned wraparound and returns 16 of its bits as a
    // fraction. Both ends are included, 0 for 0 and 1 for 65535, so scaling it straight to an
    // array index could run one past the end.
    float next() {
        state = state * 1664525u + 1013904223u;
        // The low 8 bits are dropped because in a generator with a power-of-two modulus the lowest
        // bits repeat after very short cycles.
        return float((state >> 8) & 0xFFFF) / 65535.0f;
    }
};

// 32-bit FNV-1a, used to seed Lcg from a picture's name. Pictures with different names get
// different scatter, and renaming a picture changes its pattern while changing its colours does
// not.
std::uint32_t hashOf(std::string_view s) {
    std::uint32_t h = 2166136261u;
    // The cast to an unsigned byte keeps the hash the same whether plain char is signed or not;
    // without it, bytes above 127 would be sign-extended on some platforms.
    for (char c : s) h = (h ^ std::uint8_t(c)) * 16777619u;
    return h;
}

// Builds the rounded rectangle from a full-height centre column, two side strips between the
// corners, and a circle at each corner. The box should have a positive width and height.
void roundRect(Canvas& c, Box b, float r, Rgba col) {
    // The radius is held to half the shorter side so the side strips cannot get a negative height.
    // A 40 by 20 box asked for radius 14 gets 10, which leaves strips of height 0 and gives a
    // pill.
    r = std::min({r, b.w / 2, b.h / 2});
    c.rect(b.x + r, b.y, b.w - 2 * r, b.h, col);
    c.rect(b.x, b.y + r, r, b.h - 2 * r, col);
    c.rect(b.x + b.w - r, b.y + r, r, b.h - 2 * r, col);
    c.ellipse(b.x + r, b.y + r, r, r, col);
    c.ellipse(b.x + b.w - r, b.y + r, r, r, col);
    c.ellipse(b.x + r, b.y + b.h - r, r, r, col);
    c.ellipse(b.x + b.w - r, b.y + b.h - r, r, r, col);
}

// Shared by the single tree, the tree line and the border trees, so a change here shows in all
// three. The crown and its two side lobes stay inside the box, reaching from 0.34 to 0.96 of its
// height.
void treeShape(Canvas& c, Box b, Rgba crown, Rgba trunk) {
    // The trunk is drawn first and runs up to half height, while the crown begins at 0.36, so the
    // crown hides the trunk's top end and no gap shows.
    c.rect(b.fx(0.42f), b.y, b.w * 0.16f, b.h * 0.5f, trunk);
    c.ellipse(b.cx(), b.fy(0.66f), b.w * 0.42f, b.h * 0.3f, crown);
    c.ellipse(b.fx(0.3f), b.fy(0.52f), b.w * 0.26f, b.h * 0.18f, crown);
    c.ellipse(b.fx(0.7f), b.fy(0.52f), b.w * 0.26f, b.h * 0.18f, crown);
}

void cloudShape(Canvas& c, Box b, Rgba col) {
    c.ellipse(b.cx(), b.fy(0.4f), b.w * 0.3f, b.h * 0.34f, col);
    c.ellipse(b.fx(0.26f), b.fy(0.36f), b.w * 0.25f, b.h * 0.3f, col);
    c.ellipse(b.fx(0.74f), b.fy(0.36f), b.w * 0.25f, b.h * 0.3f, col);
    c.ellipse(b.fx(0.44f), b.fy(0.64f), b.w * 0.24f, b.h * 0.34f, col);
}

// Fills the box from the bottom up to the fraction given by fill, with a rippled upper edge when
// fill is below 1 and a flat one at the top of the box otherwise. The lake painter uses it too,
// for its water.
void groundShape(Canvas& c, Box b, float fill, Rgba col, Rgba accent) {
    const float top = b.y + b.h * fill;
    // The outline is a flat list of x, y pairs. It starts at the bottom left corner, follows the
    // upper edge from left to right and ends at the bottom right.
    std::vector<float> pts{b.x, b.y};
    const int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / steps;
        // t runs from 0 to 1, so the sine makes three full waves across the width whatever the
        // box's size. The ripple is 10 pixels either way.
        const float wave = fill < 1 ? 10.0f * std::sin(t * 6.0f * std::numbers::pi_v<float>) : 0;
        pts.push_back(b.x + b.w * t);
        // Subtracting 10 puts the crests, not the middle of the wave, at the fill height. With a
        // 200 pixel box at b.y 0 and fill 0.5, top is 100 and the edge moves between 80 and 100.
        // The min keeps points from rising above the box.
        pts.push_back(std::min(top + wave - (fill < 1 ? 10.0f : 0.0f), b.y + b.h));
    }
    pts.push_back(b.x + b.w);
    pts.push_back(b.y);
    c.polygon(pts, col);
    // The accent band covers the lowest 18% of the filled height, so it shrinks along with fill.
    c.rect(b.x, b.y, b.w, (top - b.y) * 0.18f, accent);
}

using Painter = std::function<void(Canvas&, Box, const PictureSpec&)>;

// The table that joins a recipe's shape name to its painter. It is built on the first call and
// lives until the program ends, so the returned reference stays valid. The std::less<> comparator
// lets a string_view be looked up without making a string. A new shape needs an entry here, and
// also a place in isFull if it is to reach the picture's edges.
const std::map<std::string, Painter, std::less<>>& painters() {
    static const std::map<std::string, Painter, std::less<>> kPainters{
        {"rect",
         [](Canvas& c, Box b, const PictureSpec& s) { c.rect(b.x, b.y, b.w, b.h, s.color); }},
        {"round",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // The whole box is painted in the accent first and the main colour is laid over it 5
             // pixels in, which leaves an accent border. The inset needs a box more than 10 pixels
             // wide and high.
             roundRect(c, b, std::min(b.w, b.h) * 0.22f, s.accent);
             roundRect(c, {b.x + 5, b.y + 5, b.w - 10, b.h - 10}, std::min(b.w, b.h) * 0.18f,
                       s.color);
         }},
        {"ellipse",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.ellipse(b.cx(), b.cy(), b.w / 2, b.h / 2, s.color);
         }},
        {"sky",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.gradient(b.x, b.y, b.w, b.h, shade(s.color, 1.25f), s.color);
         }},
        {"ground", [](Canvas& c, Box b,
                      const PictureSpec& s) { groundShape(c, b, s.fill, s.color, s.accent); }},
        {"lake",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // The accent is kept for the ellipse on the water, so the band along the bottom takes
             // a shade of the main colour instead.
             groundShape(c, b, s.fill, s.color, shade(s.color, 0.8f));
             // This is a height, not a position like top in groundShape. The ellipse is sized from
             // it and spans 0.12 to 0.72 of the filled height, so it stays below the surface as
             // fill changes.
             const float top = b.h * s.fill;
             c.ellipse(b.fx(0.5f), b.y + top * 0.42f, b.w * 0.36f, top * 0.3f, s.accent);
         }},
        {"room",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.rect(b.x, b.y, b.w, b.h, s.color);
             c.rect(b.x, b.y, b.w, b.h * 0.3f, s.accent);
             // In a room the holes are drawn as framed panes and not cut out; renderPicture leaves
             // them uncut for this shape. Hole positions are centres in picture pixels, which
             // agree with the box here because a room has no margin.
             for (const Hole& m : s.holes) {
                 c.rect(m.x - m.w / 2, m.y - m.h / 2, m.w, m.h, shade(s.accent, 0.7f));
                 // The pane is inset by 6 pixels on each side, so a hole has to be more than 12
                 // pixels wide and high for it to show.
                 c.rect(m.x - m.w / 2 + 6, m.y - m.h / 2 + 6, m.w - 12, m.h - 12,
                        {200, 230, 245, 255});
             }
         }},
        {"blob", [](Canvas& c, Box b, const PictureSpec& s) { cloudShape(c, b, s.color); }},
        {"tree",
         [](Canvas& c, Box b, const PictureSpec& s) { treeShape(c, b, s.color, s.accent); }},
        {"treeline",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // Aims for trees about 0.7 times as wide as they are high, and at least two. A box
             // 300 wide and 100 high gives int(4.28), so 4 trees of 75 pixels each; the width is
             // then shared out evenly so the row ends at the box's edge.
             const int n = std::max(2, int(b.w / (b.h * 0.7f)));
             const float tw = b.w / n;
             for (int i = 0; i < n; ++i) {
                 // Odd trees are 15% shorter and take a different shade, so neighbours can be told
                 // apart where they stand side by side.
                 const float th = b.h * (i % 2 ? 0.85f : 1.0f);
                 treeShape(c, {b.x + tw * i, b.y, tw, th}, shade(s.color, i % 2 ? 0.85f : 1.0f),
                           s.accent);
             }
         }},
        {"bordertrees",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // The trees keep one size in pixels, so a larger picture gets more of them and not
             // bigger ones.
             const float tw = 56, th = 76;
             // The top row. Steps of 0.9 tree widths, 50.4 pixels, make neighbours overlap, and
             // the test stops before a tree would cross the right edge, which can leave a narrow
             // gap there.
             for (float x = b.x; x + tw <= b.x + b.w; x += tw * 0.9f) {
                 treeShape(c, {x, b.y + b.h - th, tw, th}, s.color, s.accent);
             }
             // The two side columns begin just below the top row and stop at 35% of the height,
             // leaving the lower sides bare. At height 400 the rows stand at 248 and 179.6; the
             // next, at 111.2, is under the limit of 140. Working downwards lets each tree overlap
             // the one above it.
             for (float y = b.y + b.h - 2 * th; y >= b.y + b.h * 0.35f; y -= th * 0.9f) {
                 treeShape(c, {b.x, y, tw, th}, shade(s.color, 0.9f), s.accent);
                 treeShape(c, {b.x + b.w - tw, y, tw, th}, shade(s.color, 0.9f), s.accent);
             }
         }},
        {"ring",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // amount scales the height but not the width, and the centre sits at b.y + ry so the
             // ring keeps resting on the bottom edge. In a box 40 high, amount 0.5 gives ry 10 and
             // a ring 20 pixels high.
             const float ry = b.h / 2 * s.amount;
             c.ellipse(b.cx(), b.y + ry, b.w / 2, ry, s.color);
             // Both inner ellipses are fractions of the same ry, so they flatten along with the
             // outer one. They must come after it, largest first, or they would be covered.
             c.ellipse(b.cx(), b.y + ry, b.w * 0.26f, ry * 0.52f, s.accent);
             c.ellipse(b.cx(), b.y + ry, b.w * 0.1f, ry * 0.2f, shade(s.accent, 0.6f));
         }},
        {"arrow",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // Seven points, starting at the foot of the shaft and running round the head, with
             // the tip at the top centre.
             c.polygon({b.fx(0.3f), b.fy(1), b.fx(0.7f), b.fy(1), b.fx(0.7f), b.fy(0.5f), b.fx(1),
                        b.fy(0.5f), b.cx(), b.y, b.x, b.fy(0.5f), b.fx(0.3f), b.fy(0.5f)},
                       s.color);
         }},
        {"star",
         [](Canvas& c, Box b, const PictureSpec& s) {
             std::vector<float> pts;
             for (int i = 0; i < 10; ++i) {
                 // Points are 36 degrees apart and start at 90 degrees, so the first one is
                 // straight up. Even points lie at full radius and odd ones at 0.45 of it, which
                 // makes five arms. Half the width and half the height scale the axes separately,
                 // so the star stretches with its box.
                 const float a = std::numbers::pi_v<float> * (0.5f + i / 5.0f);
                 const float r = i % 2 ? 0.45f : 1.0f;
                 pts.push_back(b.cx() + std::cos(a) * b.w / 2 * r);
                 pts.push_back(b.cy() + std::sin(a) * b.h / 2 * r);
             }
             c.polygon(pts, s.color);
         }},
        {"triangle",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.polygon({b.x, b.y, b.x + b.w, b.y, b.cx(), b.y + b.h}, s.color);
             c.rect(b.x, b.y, b.w, b.h * 0.08f, s.accent);
         }},
        {"house",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.rect(b.fx(0.1f), b.y, b.w * 0.8f, b.h * 0.6f, s.color);
             // The roof starts at 0.58 while the walls end at 0.6; the small overlap keeps a seam
             // from showing between them.
             c.polygon({b.x, b.fy(0.58f), b.x + b.w, b.fy(0.58f), b.cx(), b.y + b.h}, s.accent);
             c.rect(b.fx(0.44f), b.y, b.w * 0.14f, b.h * 0.3f, shade(s.accent, 0.7f));
         }},
        {"character",
         [](Canvas& c, Box b, const PictureSpec& s) {
             roundRect(c, {b.fx(0.18f), b.y, b.w * 0.64f, b.h * 0.56f}, b.w * 0.15f, s.accent);
             // Drawn after the body, because its lower end at 0.49 overlaps the body's top at
             // 0.56.
             c.ellipse(b.cx(), b.fy(0.74f), b.w * 0.44f, b.h * 0.25f, s.color);
         }},
        {"animal",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // Odd and even variants are two poses: the legs lean to opposite sides, and below the
             // head is high for odd and low for even. Any whole number works as a variant, since
             // just its remainder by 2 is used.
             const float slant = s.variant % 2 ? 0.04f : -0.04f;
             // The upper ends of the legs lie inside the body ellipse drawn later, which hides
             // where they join.
             for (float lx : {0.28f, 0.38f, 0.58f, 0.68f}) {
                 c.line(b.fx(lx), b.fy(0.35f), b.fx(lx + slant), b.y + 3, b.w * 0.06f, s.accent);
             }
             c.line(b.fx(0.14f), b.fy(0.55f), b.fx(0.04f), b.fy(0.3f), 5, s.accent);
             c.ellipse(b.fx(0.45f), b.fy(0.48f), b.w * 0.33f, b.h * 0.22f, s.color);
             // The two small ellipses that follow are placed relative to hy, so the head moves as
             // one piece between the poses.
             const float hy = s.variant % 2 ? 0.66f : 0.54f;
             c.ellipse(b.fx(0.82f), b.fy(hy), b.w * 0.15f, b.h * 0.17f, s.color);
             c.ellipse(b.fx(0.76f), b.fy(hy + 0.14f), b.w * 0.05f, b.h * 0.06f, s.accent);
             c.ellipse(b.fx(0.86f), b.fy(hy + 0.04f), b.w * 0.02f, b.h * 0.025f, {20, 20, 20, 255});
         }},
        {"fowl",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // Odd variants set the feet wide apart and the head high and slightly back; even ones
             // bring the feet together and the head low and forward. The beak and eye are offsets
             // from hx and hy and follow the head.
             const bool up = s.variant % 2;
             c.line(b.fx(0.42f), b.fy(0.3f), b.fx(up ? 0.38f : 0.46f), b.y + 2, 4, s.accent);
             c.line(b.fx(0.56f), b.fy(0.3f), b.fx(up ? 0.6f : 0.52f), b.y + 2, 4, s.accent);
             c.ellipse(b.fx(0.45f), b.fy(0.45f), b.w * 0.34f, b.h * 0.25f, s.color);
             const float hx = up ? 0.74f : 0.8f, hy = up ? 0.74f : 0.5f;
             c.ellipse(b.fx(hx), b.fy(hy), b.w * 0.16f, b.h * 0.16f, s.color);
             c.polygon({b.fx(hx + 0.12f), b.fy(hy + 0.04f), b.fx(hx + 0.24f), b.fy(hy - 0.02f),
                        b.fx(hx + 0.12f), b.fy(hy - 0.07f)},
                       s.accent);
             // The eye has a fixed radius of 2.5 pixels, so it does not scale with the box as the
             // parts around it do.
             c.ellipse(b.fx(hx + 0.04f), b.fy(hy + 0.04f), 2.5f, 2.5f, {20, 20, 20, 255});
         }},
        {"bird",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.ellipse(b.fx(0.45f), b.cy(), b.w * 0.3f, b.h * 0.2f, s.color);
             c.ellipse(b.fx(0.78f), b.fy(0.58f), b.w * 0.13f, b.h * 0.17f, s.color);
             c.polygon({b.fx(0.88f), b.fy(0.62f), b.fx(1), b.fy(0.55f), b.fx(0.88f), b.fy(0.5f)},
                       s.accent);
             // The wing's base stays at mid height and its tip jumps between the top edge for odd
             // variants and the bottom edge for even ones, so alternating the two gives a flap.
             const float tipY = s.variant % 2 ? b.fy(1) : b.y;
             c.polygon({b.fx(0.3f), b.cy(), b.fx(0.6f), b.cy(), b.fx(0.36f), tipY},
                       shade(s.color, 0.75f));
         }},
        {"fish",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // Half the height of the tail's free edge. Odd variants span the full box, 0 to 1,
             // and even ones 0.2 to 0.8, which reads as a tail beat when alternated.
             const float spread = s.variant % 2 ? 0.5f : 0.3f;
             c.polygon({b.x, b.fy(0.5f + spread), b.x, b.fy(0.5f - spread), b.fx(0.3f), b.cy()},
                       s.accent);
             // The body starts at 0.22 of the width and the tail's point is at 0.3, so the body
             // has to be drawn second to cover the join.
             c.ellipse(b.fx(0.6f), b.cy(), b.w * 0.38f, b.h * 0.42f, s.color);
             c.ellipse(b.fx(0.82f), b.fy(0.6f), 2.5f, 2.5f, {20, 20, 20, 255});
         }},
        {"hose",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // A hose rising from the bottom edge to a nozzle at the top right, where the
             // spray is attached.
             const float t = std::min(b.w * 0.18f, 48.0f);
             // Starts at y 0 and not at b.y, so the hose runs through the margin to the picture's
             // very edge. Thickness is 18% of the width up to 48 pixels: 36 at a width of 200, 48
             // at 300.
             c.line(b.fx(0.5f), 0, b.fx(0.5f), b.fy(0.88f), t, s.color);
             c.line(b.fx(0.5f), b.fy(0.88f), b.fx(0.62f), b.fy(0.95f), t, s.color);
             c.line(b.fx(0.62f), b.fy(0.95f), b.fx(0.82f), b.fy(0.95f), t, s.color);
             c.rect(b.fx(0.78f), b.fy(0.95f) - t * 0.7f, b.w * 0.16f, t * 1.4f, s.accent);
         }},
        {"can",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.line(b.fx(0.34f), b.fy(0.42f), b.fx(0.1f), b.fy(0.83f), b.h * 0.12f, s.color);
             c.ellipse(b.fx(0.1f), b.fy(0.83f), b.w * 0.07f, b.h * 0.1f, s.accent);
             c.line(b.fx(0.6f), b.fy(0.6f), b.fx(0.85f), b.fy(0.95f), 8, s.accent);
             c.line(b.fx(0.85f), b.fy(0.95f), b.fx(0.95f), b.fy(0.5f), 8, s.accent);
             // The body goes on last so that it covers the inner ends of the spout and the handle.
             roundRect(c, {b.fx(0.3f), b.y, b.w * 0.6f, b.h * 0.64f}, 10, s.color);
         }},
        {"vehicle",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // variant 1: cab on the right; 2: cab on the left (the back, with its door and
             // lock, on the right).
             const bool cabLeft = s.variant == 2;
             // The cargo part is 0.76 of the width and the cab 0.25, so they overlap by 0.01
             // whichever side the cab is on: 0.24 against 0.25 on the left, 0.75 against 0.76 on
             // the right. Keep these numbers in step.
             const float cargoX = cabLeft ? b.fx(0.24f) : b.x;
             roundRect(c, {cargoX, b.fy(0.2f), b.w * 0.76f, b.h * 0.72f}, 12, s.color);
             roundRect(c, {cabLeft ? b.x : b.fx(0.75f), b.fy(0.2f), b.w * 0.25f, b.h * 0.5f}, 12,
                       s.accent);
             c.rect(cabLeft ? b.fx(0.04f) : b.fx(0.8f), b.fy(0.45f), b.w * 0.16f, b.h * 0.18f,
                    {200, 230, 245, 255});
             // amount 0: the wheels are pictures of their own, placed by the scene.
             for (float wx : {0.23f, 0.75f}) {
                 if (s.amount > 0) {
                     // Both radii come from the height so the wheels stay round in a wide box, and
                     // a centre at the same 0.16 sets them on the bottom edge.
                     c.ellipse(b.fx(wx), b.fy(0.16f), b.h * 0.16f, b.h * 0.16f, {50, 50, 55, 255});
                 }
             }
         }},
        {"boat",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.rect(b.fx(0.55f), b.fy(0.5f), b.w * 0.25f, b.h * 0.4f, s.accent);
             // The hull is drawn after the cabin because the cabin's foot, at 0.5, lies below the
             // hull's upper edge at 0.55.
             c.polygon(
                 {b.x, b.fy(0.55f), b.x + b.w, b.fy(0.55f), b.fx(0.86f), b.y, b.fx(0.14f), b.y},
                 s.color);
         }},
        {"eggs",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // variant is the number of eggs here, held to 1 to 12. The lower limit also keeps
             // perRow from being 0 in the divisions below.
             const int n = std::clamp(s.variant, 1, 12);
             const int perRow = std::min(n, 4);
             // Rounds the division up. Six eggs give 4 per row and (6 + 3) / 4 = 2 rows, with the
             // last two at the left of the upper row; three eggs give one row of 3, each with a
             // third of the width.
             const int rows = (n + perRow - 1) / perRow;
             const float ew = b.w / perRow, eh = b.h / rows;
             for (int i = 0; i < n; ++i) {
                 const float ex = b.x + ew * (i % perRow + 0.5f),
                             ey = b.y + eh * (i / perRow + 0.5f);
                 c.ellipse(ex, ey, ew * 0.38f, eh * 0.44f, s.color);
             }
         }},
        {"scissors",
         [](Canvas& c, Box b, const PictureSpec& s) {
             const bool open = s.variant != 1;
             const float grey = 0;
             (void)grey;
             // Each blade starts on one side of the middle and ends on the other, so the two cross
             // both open and closed; closed just brings the tips to 0.56 and 0.44.
             c.line(b.fx(0.3f), b.fy(0.42f), b.x + b.w, open ? b.fy(0.92f) : b.fy(0.56f),
                    b.h * 0.1f, s.color);
             c.line(b.fx(0.3f), b.fy(0.58f), b.x + b.w, open ? b.fy(0.08f) : b.fy(0.44f),
                    b.h * 0.1f, s.color);
             for (float hy : {0.28f, 0.72f}) {
                 c.ellipse(b.fx(0.16f), b.fy(hy), b.w * 0.15f, b.h * 0.2f, s.accent);
                 // The cut has to follow its ellipse, as it opens the middle of what is already
                 // drawn. It is small enough not to touch the other handle.
                 c.cut(b.fx(0.16f), b.fy(hy), b.w * 0.07f, b.h * 0.1f);
             }
         }},
        {"fence",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.rect(b.x, b.fy(0.55f), b.w, b.h * 0.14f, s.color);
             c.rect(b.x, b.fy(0.2f), b.w, b.h * 0.14f, s.color);
             // About one post for each 40 pixels of width, and at least two because the spacing
             // divides by n - 1.
             const int n = std::max(2, int(b.w / 40));
             for (int i = 0; i < n; ++i) {
                 // The 14 taken off is the post's own width, so the first post starts at the left
                 // edge and the last ends at the right. A box 294 wide gets 7 posts, 280 / 6 or
                 // about 46.7 pixels apart.
                 c.rect(b.x + (b.w - 14) * i / (n - 1), b.y, 14, b.h * 0.9f, s.accent);
             }
         }},
        {"border",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // A fence around the edge of the box, open inside.
             const float t = 10;
             c.rect(b.x, b.y, b.w, t, s.color);
             c.rect(b.x, b.y + b.h - t, b.w, t, s.color);
             c.rect(b.x, b.y, t, b.h, s.color);
             c.rect(b.x + b.w - t, b.y, t, b.h, s.color);
             // Posts at a fixed spacing of 36 pixels, 22 pixels deep from the outer edge, so they
             // show inside the 10 pixel rails. The loop after this does the same for the two
             // sides.
             for (float x = b.x; x < b.x + b.w; x += 36) {
                 c.rect(x, b.y, 8, 22, s.accent);
                 c.rect(x, b.y + b.h - 22, 8, 22, s.accent);
             }
             for (float y = b.y; y < b.y + b.h; y += 36) {
                 c.rect(b.x, y, 22, 8, s.accent);
                 c.rect(b.x + b.w - 22, y, 22, 8, s.accent);
             }
         }},
        {"panel",
         [](Canvas& c, Box b, const PictureSpec& s) {
             roundRect(c, b, 24, s.accent);
             // The inner radius is smaller than the outer one so the accent border keeps a fairly
             // even look round the corners.
             roundRect(c, {b.x + 10, b.y + 10, b.w - 20, b.h - 20}, 18, s.color);
         }},
        {"bar",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // Half the height as the radius makes the ends full half circles, provided the bar is
             // at least as wide as it is high.
             roundRect(c, b, b.h / 2, s.color);
             roundRect(c, {b.x + 4, b.fy(0.55f), b.w - 8, b.h * 0.3f}, b.h * 0.15f,
                       shade(s.color, 1.3f));
         }},
        {"drop",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // Sets the picture pixel by pixel because the transparency changes with distance from
             // the centre. It walks the whole canvas, which matches the box since a drop has no
             // margin.
             for (int y = 0; y < c.height(); ++y) {
                 for (int x = 0; x < c.width(); ++x) {
                     // Distances are measured from pixel centres, hence the 0.5, and in units of
                     // the half width and half height, so d is 1 on the ellipse that touches the
                     // box's sides.
                     const float dx = (x + 0.5f - b.cx()) / (b.w / 2);
                     const float dy = (y + 0.5f - b.cy()) / (b.h / 2);
                     const float d = std::sqrt(dx * dx + dy * dy);
                     // Besides leaving the corners empty, this keeps 1 - d above 0; a negative
                     // number raised to 1.5 would give NaN.
                     if (d >= 1) continue;
                     Rgba p = s.color;
                     // Full alpha at the centre, fading to nothing at the rim. Halfway out, 0.5 to
                     // the power 1.5 is about 0.354, so an alpha of 255 becomes 90.
                     p.a = std::uint8_t(std::lround(s.color.a * std::pow(1 - d, 1.5f)));
                     c.rect(float(x), float(y), 1, 1, p);
                 }
             }
         }},
        {"flower",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.line(b.cx(), b.y, b.cx(), b.fy(0.7f), b.w * 0.08f, s.accent);
             c.ellipse(b.fx(0.34f), b.fy(0.3f), b.w * 0.14f, b.h * 0.06f, s.accent);
             for (int i = 0; i < 5; ++i) {
                 // Five petals, 72 degrees apart. The centre is drawn after the loop so it covers
                 // their inner ends.
                 const float a = std::numbers::pi_v<float> * 2 * i / 5;
                 c.ellipse(b.cx() + std::cos(a) * b.w * 0.24f,
                           b.fy(0.76f) + std::sin(a) * b.h * 0.14f, b.w * 0.18f, b.h * 0.11f,
                           s.color);
             }
             c.ellipse(b.cx(), b.fy(0.76f), b.w * 0.12f, b.h * 0.08f, {250, 210, 40, 255});
         }},
        {"dots",
         [](Canvas& c, Box b, const PictureSpec& s) {
             Lcg rng{hashOf(s.name)};
             const Rgba palette[] = {s.color,
                                     s.accent,
                                     {230, 60, 40, 255},
                                     {250, 200, 40, 255},
                                     {120, 190, 60, 255},
                                     {240, 140, 30, 255}};
             for (int i = 0; i < 18; ++i) {
                 // Radii run from 6% to 11% of the shorter side. The centres below are kept r away
                 // from each edge, so whole dots stay inside the box.
                 const float r = std::min(b.w, b.h) * (0.06f + 0.05f * rng.next());
                 // The index cycles through the six palette entries, so 18 dots give three of
                 // each; a change in the palette's length needs the same change here.
                 c.ellipse(b.x + r + (b.w - 2 * r) * rng.next(),
                           b.y + r + (b.h - 2 * r) * rng.next(), r, r, palette[i % 6]);
             }
         }},
        {"splat",
         [](Canvas& c, Box b, const PictureSpec& s) {
             Lcg rng{hashOf(s.name)};
             c.ellipse(b.cx(), b.cy(), b.w * 0.32f, b.h * 0.32f, s.color);
             for (int i = 0; i < 6; ++i) {
                 // Each lobe moves by up to half a step, 30 degrees, past its own 60 degree mark,
                 // so lobes keep their order round the middle. Their centres lie at 0.28 and their
                 // radii reach at most 0.2, which keeps them inside the box's half size of 0.5.
                 const float a = std::numbers::pi_v<float> * 2 * (i + rng.next() * 0.5f) / 6;
                 c.ellipse(b.cx() + std::cos(a) * b.w * 0.28f, b.cy() + std::sin(a) * b.h * 0.28f,
                           b.w * (0.12f + 0.08f * rng.next()), b.h * (0.12f + 0.08f * rng.next()),
                           s.color);
             }
         }},
        {"cracks",
         [](Canvas& c, Box b, const PictureSpec& s) {
             Lcg rng{hashOf(s.name)};
             for (int i = 0; i < 7; ++i) {
                 float x = b.cx(), y = b.cy();
                 const float a = std::numbers::pi_v<float> * 2 * i / 7;
                 for (int k = 0; k < 4; ++k) {
                     const float len = std::min(b.w, b.h) * 0.13f;
                     // The bend is up to 0.45 radians either side of the arm's own direction a,
                     // not of the previous segment, so an arm zigzags but cannot curl back. Four
                     // segments of 0.13 reach at most 0.52 of the shorter side.
                     const float aa = a + (rng.next() - 0.5f) * 0.9f;
                     const float nx = x + std::cos(aa) * len, ny = y + std::sin(aa) * len;
                     c.line(x, y, nx, ny, 3, s.color);
                     x = nx;
                     y = ny;
                 }
             }
         }},
        {"web",
         [](Canvas& c, Box b, const PictureSpec& s) {
             for (int i = 0; i < 8; ++i) {
                 const float a = std::numbers::pi_v<float> * i / 4;
                 c.line(b.cx(), b.cy(), b.cx() + std::cos(a) * b.w / 2,
                        b.cy() + std::sin(a) * b.h / 2, 2, s.color);
             }
             // Each ring is eight straight threads between neighbouring spokes. It uses the
             // spokes' angles, so the corners fall on them; the spokes end at 0.5, just beyond the
             // outer ring.
             for (float r : {0.15f, 0.3f, 0.45f}) {
                 for (int i = 0; i < 8; ++i) {
                     const float a0 = std::numbers::pi_v<float> * i / 4,
                                 a1 = a0 + std::numbers::pi_v<float> / 4;
                     c.line(b.cx() + std::cos(a0) * b.w * r, b.cy() + std::sin(a0) * b.h * r,
                            b.cx() + std::cos(a1) * b.w * r, b.cy() + std::sin(a1) * b.h * r, 2,
                            s.color);
                 }
             }
         }},
        {"spider",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.line(b.cx(), b.cy(), b.cx(), b.y + b.h, 2, s.accent);
             for (int i = 0; i < 4; ++i) {
                 // Spreads the legs evenly about the middle: -0.18, -0.06, 0.06 and 0.18 of the
                 // height, widened by 1.4 when drawn. Both body ellipses come later and cover the
                 // point where the legs meet.
                 const float dy = b.h * (0.12f * i - 0.18f);
                 c.line(b.cx(), b.cy(), b.x + 2, b.cy() + dy * 1.4f, 4, s.color);
                 c.line(b.cx(), b.cy(), b.x + b.w - 2, b.cy() + dy * 1.4f, 4, s.color);
             }
             c.ellipse(b.cx(), b.fy(0.42f), b.w * 0.2f, b.h * 0.22f, s.color);
             c.ellipse(b.cx(), b.fy(0.66f), b.w * 0.12f, b.h * 0.12f, s.color);
         }},
        {"mound",
         [](Canvas& c, Box b, const PictureSpec& s) {
             std::vector<float> pts;
             for (int i = 0; i <= 32; ++i) {
                 // Half a turn, from the right end over the top to the left end. The straight side
                 // that closes the polygon is the flat base along b.y.
                 const float a = std::numbers::pi_v<float> * i / 32;
                 pts.push_back(b.cx() + std::cos(a) * b.w / 2);
                 pts.push_back(b.y + std::sin(a) * b.h);
             }
             c.polygon(pts, s.color);
             c.ellipse(b.fx(0.35f), b.fy(0.4f), b.w * 0.06f, b.h * 0.08f, s.accent);
             c.ellipse(b.fx(0.62f), b.fy(0.55f), b.w * 0.05f, b.h * 0.07f, s.accent);
         }},
        {"stripes",
         [](Canvas& c, Box b, const PictureSpec& s) {
             const int n = 10;
             const float sw = b.w / n;
             for (int i = 0; i < n; ++i) {
                 const Rgba col = i % 2 ? s.accent : s.color;
                 c.rect(b.x + sw * i, b.fy(0.25f), sw, b.h * 0.75f, col);
                 // The ellipse is centred on the stripe's lower end, so its lower half makes a
                 // rounded scallop reaching down to 0.05 of the height, and its upper half
                 // vanishes into the stripe of the same colour.
                 c.ellipse(b.x + sw * (i + 0.5f), b.fy(0.25f), sw / 2, b.h * 0.2f, col);
             }
         }},
        {"shelves",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.rect(b.x, b.y, b.w, b.h, s.accent);
             // The inset leaves a 12 pixel frame of the accent, the same thickness as the two
             // boards drawn across next.
             c.rect(b.x + 12, b.y + 12, b.w - 24, b.h - 24, s.color);
             for (float f : {0.33f, 0.66f}) c.rect(b.x, b.fy(f), b.w, 12, s.accent);
         }},
        {"air line",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // The pump's line, left of where the picture is anchored: it rises from the pump's
             // outlet and runs to a chuck at the left end, on the tyre being filled.
             const float t = std::max(6.0f, b.h * 0.14f);
             c.line(b.fx(0.34f), b.y, b.fx(0.3f), b.fy(0.3f), t, s.color);
             c.line(b.fx(0.3f), b.fy(0.3f), b.fx(0.1f), b.fy(0.46f), t, s.color);
             c.rect(b.fx(0.04f), b.fy(0.3f), b.w * 0.08f, b.h * 0.32f, s.accent);
         }},
        {"tube",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.rect(b.x, b.y, b.w, b.h, s.color);
             // The longer side is taken as the tube's length, and a square counts as upright. The
             // shaded strip runs along the length and the 6 pixel accent bands close the two ends.
             const bool upright = b.h >= b.w;
             if (upright) {
                 c.rect(b.x, b.y, b.w * 0.2f, b.h, shade(s.color, 0.75f));
                 c.rect(b.x, b.y, b.w, 6, s.accent);
                 c.rect(b.x, b.y + b.h - 6, b.w, 6, s.accent);
             } else {
                 c.rect(b.x, b.y, b.w, b.h * 0.2f, shade(s.color, 0.75f));
                 c.rect(b.x, b.y, 6, b.h, s.accent);
                 c.rect(b.x + b.w - 6, b.y, 6, b.h, s.accent);
             }
         }},
        {"hammer",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.line(b.cx(), b.y + 4, b.cx(), b.fy(0.75f), b.w * 0.16f, s.accent);
             roundRect(c, {b.fx(0.12f), b.fy(0.68f), b.w * 0.76f, b.h * 0.3f}, 6, s.color);
         }},
        {"shovel",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.line(b.cx(), b.fy(0.35f), b.cx(), b.fy(0.92f), b.w * 0.14f, s.accent);
             c.line(b.fx(0.3f), b.fy(0.94f), b.fx(0.7f), b.fy(0.94f), b.w * 0.12f, s.accent);
             c.polygon({b.fx(0.12f), b.fy(0.42f), b.fx(0.88f), b.fy(0.42f), b.fx(0.82f),
                        b.fy(0.12f), b.cx(), b.y, b.fx(0.18f), b.fy(0.12f)},
                       s.color);
         }},
        {"brush",
         [](Canvas& c, Box b, const PictureSpec& s) {
             for (int i = 0; i < 9; ++i) {
                 const float x = b.fx(0.1f + 0.1f * i);
                 c.line(x, b.y + 3, x, b.fy(0.5f), b.w * 0.05f, s.color);
             }
             // Covers the top of the bristles, which run up to 0.5 while this part begins at 0.45.
             roundRect(c, {b.x, b.fy(0.45f), b.w, b.h * 0.4f}, 8, s.accent);
             c.line(b.cx(), b.fy(0.8f), b.cx(), b.fy(0.98f), b.w * 0.14f, s.accent);
         }},
        {"sponge",
         [](Canvas& c, Box b, const PictureSpec& s) {
             roundRect(c, b, std::min(b.w, b.h) * 0.25f, s.color);
             Lcg rng{hashOf(s.name)};
             for (int i = 0; i < 7; ++i) {
                 // Centres fall between 0.15 and 0.85 of each side, which keeps the spots off the
                 // edges.
                 c.ellipse(b.fx(0.15f + 0.7f * rng.next()), b.fy(0.15f + 0.7f * rng.next()),
                           b.w * 0.05f, b.h * 0.06f, s.accent);
             }
         }},
        {"bag",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.polygon({b.fx(0.1f), b.y, b.fx(0.9f), b.y, b.fx(0.8f), b.fy(0.78f), b.fx(0.2f),
                        b.fy(0.78f)},
                       s.color);
             c.polygon({b.fx(0.34f), b.fy(0.76f), b.fx(0.66f), b.fy(0.76f), b.fx(0.8f), b.fy(1),
                        b.fx(0.2f), b.fy(1)},
                       s.accent);
         }},
        {"leaf",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.ellipse(b.cx(), b.fy(0.55f), b.w * 0.42f, b.h * 0.44f, s.color);
             c.line(b.cx(), b.y + 2, b.cx(), b.fy(0.9f), 3, s.accent);
         }},
        {"lock",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.ellipse(b.cx(), b.fy(0.62f), b.w * 0.32f, b.h * 0.3f, s.accent);
             // Opens the middle of the shackle, and must stay between the two drawings around it.
             // It reaches down to 0.45 while the body's top is at 0.58, so cutting after the body
             // would bite a notch out of it.
             c.cut(b.cx(), b.fy(0.62f), b.w * 0.18f, b.h * 0.17f);
             roundRect(c, {b.x, b.y, b.w, b.h * 0.58f}, 6, s.color);
         }},
        {"pump",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.rect(b.fx(0.1f), b.y, b.w * 0.8f, b.h * 0.08f, s.accent);
             roundRect(c, {b.fx(0.32f), b.fy(0.06f), b.w * 0.36f, b.h * 0.7f}, 8, s.color);
             c.line(b.cx(), b.fy(0.7f), b.cx(), b.fy(0.95f), 6, s.accent);
             c.line(b.fx(0.2f), b.fy(0.95f), b.fx(0.8f), b.fy(0.95f), 8, s.accent);
         }},
        {"bin",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.polygon({b.fx(0.1f), b.y, b.fx(0.9f), b.y, b.x + b.w, b.y + b.h, b.x, b.y + b.h},
                       s.color);
             for (float f : {0.3f, 0.5f, 0.7f})
                 c.line(b.fx(f), b.fy(0.1f), b.fx(f), b.fy(0.9f), 3, s.accent);
         }},
        {"lamp",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.rect(b.fx(0.2f), b.y, b.w * 0.6f, b.h * 0.06f, s.accent);
             c.line(b.cx(), b.y, b.cx(), b.fy(0.7f), 6, s.accent);
             c.polygon({b.x, b.fy(0.66f), b.x + b.w, b.fy(0.66f), b.fx(0.75f), b.fy(1), b.fx(0.25f),
                        b.fy(1)},
                       s.color);
         }},
        {"sofa",
         [](Canvas& c, Box b, const PictureSpec& s) {
             roundRect(c, {b.fx(0.08f), b.fy(0.4f), b.w * 0.84f, b.h * 0.6f}, 14,
                       shade(s.color, 0.85f));
             // Drawn over the back, which starts at 0.4 while this part ends at 0.55. Swapping the
             // two would put the back in front.
             roundRect(c, {b.x, b.fy(0.1f), b.w, b.h * 0.45f}, 14, s.color);
             c.rect(b.fx(0.08f), b.y, b.w * 0.06f, b.h * 0.12f, s.accent);
             c.rect(b.fx(0.86f), b.y, b.w * 0.06f, b.h * 0.12f, s.accent);
         }},
        {"table",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.rect(b.x, b.fy(0.78f), b.w, b.h * 0.22f, s.color);
             c.rect(b.fx(0.08f), b.y, b.w * 0.08f, b.h * 0.8f, s.accent);
             c.rect(b.fx(0.84f), b.y, b.w * 0.08f, b.h * 0.8f, s.accent);
         }},
        {"basket",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.polygon({b.fx(0.08f), b.y, b.fx(0.92f), b.y, b.x + b.w, b.y + b.h, b.x, b.y + b.h},
                       s.color);
             for (float f : {0.3f, 0.6f}) c.rect(b.x + 4, b.fy(f), b.w - 8, 4, s.accent);
         }},
        {"fan",
         [](Canvas& c, Box b, const PictureSpec& s) {
             for (int i = 0; i < 4; ++i) {
                 const float a = std::numbers::pi_v<float> * i / 2;
                 const float ca = std::cos(a), sa = std::sin(a);
                 // A blade is a triangle from the hub to an edge 0.5 out and 0.12 to either side.
                 // For i = 0, ca is 1 and sa is 0, giving (0.5, 0.12) and (0.5, -0.12); each next
                 // blade is turned by 90 degrees. The hub goes on last to cover the shared point.
                 c.polygon({b.cx(), b.cy(), b.cx() + (ca * 0.5f - sa * 0.12f) * b.w,
                            b.cy() + (sa * 0.5f + ca * 0.12f) * b.h,
                            b.cx() + (ca * 0.5f + sa * 0.12f) * b.w,
                            b.cy() + (sa * 0.5f - ca * 0.12f) * b.h},
                           s.color);
             }
             c.ellipse(b.cx(), b.cy(), b.w * 0.09f, b.h * 0.09f, s.accent);
         }},
        {"melon",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.ellipse(b.cx(), b.cy(), b.w / 2, b.h / 2, s.color);
             for (float f : {-0.3f, -0.1f, 0.1f, 0.3f}) {
                 // The upper end is 1.1 times as far from the centre as the lower one, so the
                 // stripes spread slightly towards the top.
                 c.line(b.cx() + f * b.w, b.fy(0.12f), b.cx() + f * b.w * 1.1f, b.fy(0.88f), 5,
                        s.accent);
             }
         }},
        {"fruit",
         [](Canvas& c, Box b, const PictureSpec& s) {
             c.ellipse(b.cx(), b.fy(0.45f), b.w * 0.44f, b.h * 0.42f, s.color);
             c.ellipse(b.fx(0.62f), b.fy(0.9f), b.w * 0.14f, b.h * 0.07f, s.accent);
         }},
        {"banana",
         [](Canvas& c, Box b, const PictureSpec& s) {
             std::vector<float> pts;
             for (int i = 0; i <= 16; ++i) {
                 // The angles run from 1.05 to 1.95 times pi, the lower part of a circle, so the
                 // sine is negative and the curve hangs below 0.95 of the height. This loop makes
                 // the outer edge from left to right.
                 const float a = std::numbers::pi_v<float> * (1.05f + 0.9f * i / 16);
                 pts.push_back(b.cx() + std::cos(a) * b.w * 0.48f);
                 pts.push_back(b.fy(0.95f) + std::sin(a) * b.h * 0.9f);
             }
             // Goes back along the inner edge from right to left; run in the same direction as the
             // first loop, the outline would cross itself. At the middle the outer edge is at 0.05
             // and the inner at 0.4, while at the ends the two nearly meet.
             for (int i = 16; i >= 0; --i) {
                 const float a = std::numbers::pi_v<float> * (1.05f + 0.9f * i / 16);
                 pts.push_back(b.cx() + std::cos(a) * b.w * 0.4f);
                 pts.push_back(b.fy(0.95f) + std::sin(a) * b.h * 0.55f);
             }
             c.polygon(pts, s.color);
         }},
        {"pumpkin",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // The middle lobe comes last so it lies over the two darker side ones. The comparison
             // with 0.5f is exact because the list holds that same literal.
             for (float f : {0.3f, 0.7f, 0.5f}) {
                 c.ellipse(b.fx(f), b.fy(0.44f), b.w * 0.26f, b.h * 0.42f,
                           f == 0.5f ? s.color : shade(s.color, 0.88f));
             }
             c.rect(b.fx(0.45f), b.fy(0.84f), b.w * 0.1f, b.h * 0.14f, s.accent);
         }},
        {"chilli",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // The two body lines share the point at 0.55, 0.35, and the step from 0.22 to 0.12 of
             // the width makes the taper towards the tip.
             c.line(b.fx(0.2f), b.fy(0.75f), b.fx(0.55f), b.fy(0.35f), b.w * 0.22f, s.color);
             c.line(b.fx(0.55f), b.fy(0.35f), b.fx(0.9f), b.fy(0.15f), b.w * 0.12f, s.color);
             c.line(b.fx(0.1f), b.fy(0.95f), b.fx(0.2f), b.fy(0.75f), b.w * 0.08f, s.accent);
         }},
        {"grass",
         [](Canvas& c, Box b, const PictureSpec& s) {
             // amount sets how many of nine blades are left, with one as the least: 0.5 gives
             // lround(4.5), which is 5.
             const int n = std::max(1, int(std::lround(9 * s.amount)));
             for (int i = 0; i < n; ++i) {
                 // Positions are divided by 9 and not by n, so blades stay where they are as
                 // amount falls and the clump empties from the right.
                 const float x = b.fx(0.1f + 0.8f * (i + 0.5f) / 9);
                 const float lean = (i % 3 - 1) * 0.08f;
                 // i * 7 % 5 steps through 0, 2, 4, 1, 3, which gives uneven heights of 0.55,
                 // 0.75, 0.95, 0.65 and 0.85 without random numbers.
                 c.line(x, b.y + 2, x + lean * b.w, b.fy(0.55f + 0.4f * ((i * 7) % 5) / 4.0f),
                        b.w * 0.07f, i % 2 ? s.color : shade(s.color, 0.85f));
             }
             c.ellipse(b.cx(), b.fy(0.08f), b.w * 0.4f, b.h * 0.08f, s.accent);
         }},
        {"dust",
         [](Canvas& c, Box b, const PictureSpec& s) {
             Lcg rng{hashOf(s.name)};
             for (int i = 0; i < 7; ++i) {
                 const float a = std::numbers::pi_v<float> * 2 * i / 7;
                 Rgba col = s.color;
                 // Each puff keeps between 60% and all of the colour's own alpha, so a recipe that
                 // is already translucent stays so. The factor does not go above 1, which keeps
                 // the result within a byte.
                 col.a = std::uint8_t(s.color.a * (0.6f + 0.4f * rng.next()));
                 c.ellipse(b.cx() + std::cos(a) * b.w * 0.22f, b.cy() + std::sin(a) * b.h * 0.22f,
                           b.w * 0.2f, b.h * 0.2f, col);
             }
         }},
    };
    return kPainters;
}

// Backgrounds fill the whole picture and draw no rim.
bool isFull(std::string_view shape) {
    return shape == "sky" || shape == "ground" || shape == "lake" || shape == "room" ||
           shape == "drop" || shape == "bordertrees";
}

}  // namespace

// The match is exact, including case and the space in a name such as "air line". Use it to reject
// a bad recipe beforehand, as renderPicture reports no error for an unknown shape.
bool isKnownShape(std::string_view shape) {
    return painters().count(shape) != 0;
}

// Draws in a fixed order: shape, holes, outline, label. Later steps work on what is already there,
// so the holes are cut before the outline is drawn and the lettering ends up on top. An unknown
// shape skips its painter but still goes through the other steps.
Canvas renderPicture(const PictureSpec& spec) {
    Canvas canvas(spec.width, spec.height);
    const auto it = painters().find(spec.shape);
    const bool full = isFull(spec.shape);
    // The margin is 3 pixels, or an eighth of the shorter side if that is less, so tiny pictures
    // keep most of their area: 64 by 64 gets 3, 16 by 16 gets 2 and 4 by 4 gets 0.5.
    const float m = full ? 0.0f : std::min({3.0f, spec.width / 8.0f, spec.height / 8.0f});
    const Box box{m, m, spec.width - 2 * m, spec.height - 2 * m};
    if (it != painters().end()) it->second(canvas, box, spec);
    for (const Hole& h : spec.holes) {
        // Half sizes are passed because cut, like ellipse, takes a centre and radii.
        if (spec.shape != "room") canvas.cut(h.x, h.y, h.w / 2, h.h / 2);
    }
    // The outline is no wider than the margin in whole pixels, at most 2, so a margin of 1.5 gives
    // 1. Below a margin of 1 the width would come to 0, so it is left out.
    if (!full && m >= 1) canvas.outline(shade(spec.color, 0.45f), int(std::min(2.0f, m)));
    if (!spec.label.empty()) {
        // Ground and lake labels sit halfway up the filled part instead of the whole picture, but
        // at least 20 pixels from the bottom. At height 200 and fill 0.5 that is 50.
        const float cy = spec.shape == "ground" || spec.shape == "lake"
                             ? std::max(spec.height * spec.fill * 0.5f, 20.0f)
                             : spec.height / 2.0f;
        // labelX and labelY are fractions of the full picture, not of the box, and 0 is a real
        // position at the edge. A negative value asks for the default place.
        const float cx = spec.labelX >= 0 ? spec.width * spec.labelX : spec.width / 2.0f;
        // Lettering grows with the picture, up to four times the font; on buttons and signs
        // it fills them as far as the words fit.
        const int grow =
            spec.shape == "round" ? spec.height / 20 : std::min(spec.width, spec.height) / 32;
        // The quotient is cut to a whole number before the clamp. A 100 by 150 picture gives 3 and
        // one under 64 pixels on its shorter side gives 1; the limit of 4 is reached at 128
        // pixels, or at a height of 80 for the round shape.
        const int scale = std::clamp(grow, 1, 4);
        canvas.label(spec.label, cx, spec.labelY >= 0 ? spec.height * spec.labelY : cy, scale);
    }
    return canvas;
}

}  // namespace dalewick::tools
