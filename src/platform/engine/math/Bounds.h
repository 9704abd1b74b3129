#pragma once
// Axis-aligned 3D box: centre and extents (half the size).

#include "platform/engine/math/Vec.h"

namespace torvex {

struct Bounds {
    Vec3 center;
    Vec3 extents;

    constexpr Bounds() = default;
    // From the centre and the full size.
    constexpr Bounds(const Vec3& c, const Vec3& size) : center(c), extents(size * 0.5f) {}

    constexpr Vec3 Size() const { return extents * 2.0f; }
    constexpr Vec3 Min() const { return center - extents; }
    constexpr Vec3 Max() const { return center + extents; }
    void SetSize(const Vec3& s) { extents = s * 0.5f; }
    void SetMinMax(const Vec3& min, const Vec3& max) {
        extents = (max - min) * 0.5f;
        center = min + extents;
    }

    // Grows to hold the point or the box.
    void Encapsulate(const Vec3& p);
    void Encapsulate(const Bounds& b);
    // Grows the size by `amount` on every axis.
    void Expand(float amount);
    // min <= p <= max on every axis.
    bool Contains(const Vec3& p) const;
    // The boxes touch or overlap.
    bool Intersects(const Bounds& b) const;

    bool Equals(const Bounds& o) const { return center.Equals(o.center) && extents.Equals(o.extents); }
};

// Vector equality of centre and extents.
inline bool operator==(const Bounds& a, const Bounds& b) {
    return a.center == b.center && a.extents == b.extents;
}
inline bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }

}  // namespace torvex
