#pragma once
// The 2D polygon collider: a closed outline in its object's local x-y plane (shifted by an
// offset). It simulates no physics; it answers whether a world point lies inside its outline.

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

class PolygonCollider2D : public Behaviour {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The outline's corners in local space, in order; fewer than three enclose nothing.
    const std::vector<Vec2>& points() const noexcept { return points_; }
    void SetPoints(std::vector<Vec2> points) { points_ = std::move(points); }
    Vec2 offset() const noexcept { return offset_; }
    void SetOffset(Vec2 v) noexcept { offset_ = v; }

    // Whether the world point lies inside the outline placed in the world and seen along z (its
    // corners through the object's transform, z dropped; even-odd rule; a point on an edge may
    // fall either way).
    bool OverlapPoint(Vec2 worldPoint) const;
    // The same test for a point already in local space.
    bool ContainsLocalPoint(Vec2 local) const;

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

private:
    std::vector<Vec2> points_;
    Vec2 offset_{};
};

}  // namespace torvex
