#pragma once
// A path an object can carry for tweens: an optional ordered list of 3D nodes.

#include <optional>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/math/Vec.h"

namespace tween {

class TweenPath : public torvex::Behaviour {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // None when the path has no node list (an empty list is a list).
    const std::optional<std::vector<torvex::Vec3>>& nodes() const noexcept { return nodes_; }
    void SetNodes(std::vector<torvex::Vec3> nodes) { nodes_ = std::move(nodes); }
    void ClearNodes() { nodes_.reset(); }

    void CopyFieldsFrom(const torvex::Component& source, const torvex::CloneMap& map) override;

private:
    std::optional<std::vector<torvex::Vec3>> nodes_;
};

// A copy of the node list of the path on `o`; none when `o` is missing or destroyed, carries
// no path, or its path has no node list.
std::optional<std::vector<torvex::Vec3>> PathNodes(const torvex::SceneObject* o);

}  // namespace tween
