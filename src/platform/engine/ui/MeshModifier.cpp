/*
 * Ties a mesh modifier to the graphic on its own object: the requirement check throws when there
 * is none, and enabling or disabling the modifier marks that graphic's vertices dirty. The graphic
 * is looked up on each call, not cached.
 */
#include "platform/engine/ui/MeshModifier.h"

#include "platform/corelib/Exceptions.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Graphic.h"

namespace torvex {

Graphic* BaseMeshEffect::graphic() const {
    return sceneObject() ? sceneObject()->GetComponent<Graphic>().Get() : nullptr;
}

void BaseMeshEffect::CheckRequiredComponents(const SceneObject& owner) const {
    if (!owner.GetComponent<Graphic>())
        throw corelib::InvalidOperationException("Adding component " + GetType()->Name() + " to " + owner.ToString() +
                                                 " requires a Graphic on the same object.");
}

void BaseMeshEffect::OnEnable() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

}  // namespace torvex
