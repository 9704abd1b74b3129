#pragma once
// Axis-aligned 2D rectangle: (x, y) is the minimum corner, then width and height.

#include "platform/engine/math/Vec.h"

namespace torvex {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    constexpr Rect(Vec2 position, Vec2 size) : x(position.x), y(position.y), width(size.x), height(size.y) {}

    static constexpr Rect Zero() { return {}; }
    static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }

    constexpr float XMin() const { return x; }
    constexpr float YMin() const { return y; }
    constexpr float XMax() const { return x + width; }
    constexpr float YMax() const { return y + height; }
    constexpr Vec2 Position() const { return {x, y}; }
    constexpr Vec2 Size() const { return {width, height}; }
    constexpr Vec2 Min() const { return {x, y}; }
    constexpr Vec2 Max() const { return {x + width, y + height}; }
    constexpr Vec2 Center() const { return {x + width / 2.0f, y + height / 2.0f}; }

    // Setters that move one edge and keep the opposite one.
    void SetXMin(float v) { width += x - v; x = v; }
    void SetYMin(float v) { height += y - v; y = v; }
    void SetXMax(float v) { width = v - x; }
    void SetYMax(float v) { height = v - y; }
    void SetMin(Vec2 v) { SetXMin(v.x); SetYMin(v.y); }
    void SetMax(Vec2 v) { SetXMax(v.x); SetYMax(v.y); }
    // Keeps the size.
    void SetCenter(Vec2 c) { x = c.x - width / 2.0f; y = c.y - height / 2.0f; }
    void SetPosition(Vec2 p) { x = p.x; y = p.y; }
    void SetSize(Vec2 s) { width = s.x; height = s.y; }

    // min <= p < max on both axes. With allowInverse, a negative width or height counts as
    // the mirrored rectangle.
    bool Contains(Vec2 p, bool allowInverse = false) const;
    bool Contains(const Vec3& p, bool allowInverse = false) const { return Contains(Vec2(p), allowInverse); }
    // The interiors intersect.
    bool Overlaps(const Rect& o, bool allowInverse = false) const;

    bool Equals(const Rect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// Exact comparison of the four values.
inline bool operator==(const Rect& a, const Rect& b) { return a.Equals(b); }
inline bool operator!=(const Rect& a, const Rect& b) { return !a.Equals(b); }

}  // namespace torvex
