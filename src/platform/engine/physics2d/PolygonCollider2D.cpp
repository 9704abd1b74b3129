/*
 * Decides whether a point lies inside a closed outline by counting how often a ray from it towards
 * +x crosses the edges. Both queries share one test and differ only in how a corner is produced:
 * shifted by the offset, or shifted and then put through the object's matrix, so the world query
 * needs no inverse matrix.
 */
#include "platform/engine/physics2d/PolygonCollider2D.h"

#include "platform/engine/EngineModule.h"
#include "platform/engine/Transform.h"

namespace torvex {

const corelib::Type& PolygonCollider2D::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<PolygonCollider2D>("Torvex.PolygonCollider2D", kEngineModule)
                                        .Base<Behaviour>()
                                        .Field("m_Points", &PolygonCollider2D::points_)
                                        .Field("m_Offset", &PolygonCollider2D::offset_)
                                        .Done();
    return t;
}

namespace {

// Even-odd crossing test of p against the outline corner(i) for i in 0..n-1.
template <class Corner>
bool Inside(std::size_t n, Vec2 p, Corner corner) {
    if (n < 3) return false;
    bool inside = false;
    Vec2 b = corner(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = corner(i);
        // Strict on one side only, this counts an outline passing through a vertex at p.y once and
        // skips horizontal edges, so the division below never sees a zero height.
        if ((a.y > p.y) != (b.y > p.y)) {
            const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            // For the square (0,0) to (2,2) and p = (1,1), only the edge at x = 2 flips the flag.
            if (p.x < x) inside = !inside;
        }
        b = a;
    }
    return inside;
}

}  // namespace

bool PolygonCollider2D::ContainsLocalPoint(Vec2 p) const {
    return Inside(points_.size(), p, [&](std::size_t i) { return Vec2{points_[i].x + offset_.x, points_[i].y + offset_.y}; });
}

bool PolygonCollider2D::OverlapPoint(Vec2 worldPoint) const {
    const Transform* t = transform();
    if (!t) return ContainsLocalPoint(worldPoint);
    const Mat4 m = t->localToWorldMatrix();
    return Inside(points_.size(), worldPoint, [&](std::size_t i) {
        const Vec3 w = m.MultiplyPoint3x4(Vec3{points_[i].x + offset_.x, points_[i].y + offset_.y, 0.0f});
        return Vec2{w.x, w.y};
    });
}

void PolygonCollider2D::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    Behaviour::CopyFieldsFrom(source, map);
    if (auto* c = dynamic_cast<const PolygonCollider2D*>(&source)) {
        points_ = c->points_;
        offset_ = c->offset_;
    }
}

}  // namespace torvex
