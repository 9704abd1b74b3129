#include "platform/engine/ui/MeshModifier.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Graphic.h"

namespace torvex {

Graphic* BaseMeshEffect::graphic() const {
    return sceneObject() ? sceneObject()->GetComponent<Graphic>().Get() : nullptr;
}

void BaseMeshEffect::OnEnable() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

}  // namespace torvex
