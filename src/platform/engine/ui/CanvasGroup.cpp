/*
 * Keeps a group's alpha within 0..1 and multiplies the alphas of the enabled groups from a
 * transform up to its root: 0.5 and 0.4 on that path give 0.2, no group gives 1.
 */
#include "platform/engine/ui/CanvasGroup.h"

#include <algorithm>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

namespace torvex {

void CanvasGroup::SetAlpha(float a) noexcept { alpha_ = std::clamp(a, 0.0f, 1.0f); }

float CanvasGroup::AlphaAt(const Transform* t) {
    float alpha = 1.0f;
    for (; t; t = t->parent()) {
        SceneObject* o = t->sceneObject();
        if (!o) continue;
        for (Component* c : o->components())
            if (auto* g = dynamic_cast<CanvasGroup*>(c); g && g->isActiveAndEnabled()) alpha *= g->alpha_;
    }
    return alpha;
}

void CanvasGroup::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    Behaviour::CopyFieldsFrom(source, map);
    alpha_ = static_cast<const CanvasGroup&>(source).alpha_;
}

}  // namespace torvex
