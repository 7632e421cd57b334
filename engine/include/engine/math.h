// Geometry in design-space points: vectors, sizes, rectangles and 2D affine transforms.
#pragma once

#include <optional>

namespace engine {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
};

struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr bool operator==(const Size&) const = default;
};

// The design space every screen is laid out in, in points (y up).
inline constexpr int kDesignWidth = 960;
inline constexpr int kDesignHeight = 640;
inline constexpr Size kDesignSize{float(kDesignWidth), float(kDesignHeight)};

// An axis-aligned rectangle given by its lower-left corner and its size.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr float minX() const { return x; }
    constexpr float minY() const { return y; }
    constexpr float maxX() const { return x + width; }
    constexpr float maxY() const { return y + height; }
    constexpr float midX() const { return x + width * 0.5f; }
    constexpr float midY() const { return y + height * 0.5f; }
    constexpr Size size() const { return {width, height}; }

    // True when p lies inside or on an edge. A NaN coordinate never lies inside.
    constexpr bool containsPoint(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    // True when the rectangles overlap or touch along an edge or a corner.
    constexpr bool intersectsRect(const Rect& o) const {
        return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
    }
    constexpr bool operator==(const Rect&) const = default;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The axis-aligned box around the four transformed corners of r.
    Rect apply(const Rect& r) const;
    // this, then outer: (outer * this)(p) == outer.apply(this->apply(p)).
    Affine then(const Affine& outer) const;
    // Empty when the transform is singular (a scale of 0 somewhere).
    std::optional<Affine> inverse() const;
};

}  // namespace engine
