/*
 * Grows and tests boxes by turning centre and extents into corners; comparisons include the edges,
 * so boxes that merely touch intersect.
 */
#include "platform/engine/math/Bounds.h"

namespace torvex {

void Bounds::Encapsulate(const Vec3& p) { SetMinMax(Vec3::Min(Min(), p), Vec3::Max(Max(), p)); }

void Bounds::Encapsulate(const Bounds& b) {
    SetMinMax(Vec3::Min(Min(), b.Min()), Vec3::Max(Max(), b.Max()));
}

// Halved because extents are half the size: Expand(2) takes extents of 1 to 2, so the size goes
// from 2 to 4.
void Bounds::Expand(float amount) { extents += Vec3(amount, amount, amount) * 0.5f; }

bool Bounds::Contains(const Vec3& p) const {
    const Vec3 lo = Min();
    const Vec3 hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& b) const {
    const Vec3 a0 = Min(), a1 = Max(), b0 = b.Min(), b1 = b.Max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z &&
           a1.z >= b0.z;
}

}  // namespace torvex
