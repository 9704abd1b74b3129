/*
 * Stores a list of points on a scene object, carries it over when the component's fields are
 * copied, and looks it up by object.
 */
#include "platform/tween/TweenPath.h"

#include "platform/engine/SceneObject.h"

namespace tween {

const corelib::Type& TweenPath::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<TweenPath>("Tween.TweenPath", "Tween").Base<torvex::Behaviour>().Done();
    return t;
}

void TweenPath::CopyFieldsFrom(const torvex::Component& source, const torvex::CloneMap& map) {
    Behaviour::CopyFieldsFrom(source, map);
    if (auto* p = dynamic_cast<const TweenPath*>(&source)) nodes_ = p->nodes_;
}

// No value means no live object or no path; a path without nodes gives an empty list.
std::optional<std::vector<torvex::Vec3>> PathNodes(const torvex::SceneObject* o) {
    if (!torvex::Alive(o)) return std::nullopt;
    auto path = o->GetComponent<TweenPath>();
    if (!path) return std::nullopt;
    return path->nodes();
}

}  // namespace tween
