#pragma once
// Mesh modifiers: components that change a graphic's mesh after its build, in component order.
// Each is asked whether enabled or not and decides for itself (IsActive tells). A component of
// another base (a script component) modifies meshes by implementing IMeshModifier.

#include "platform/engine/Component.h"

namespace torvex {

class Graphic;
class Mesh;
class MeshBuilder;

class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    // The builder form, run by the canvas rebuild.
    virtual void ModifyMesh(MeshBuilder& vh) = 0;
    // The whole-mesh form (for callers holding a mesh; does nothing by default).
    virtual void ModifyMesh(Mesh& /*mesh*/) {}
};

class BaseMeshEffect : public Behaviour, public IMeshModifier {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    // The graphic on the modifier's object (a modifier needs one; nullptr without).
    Graphic* graphic() const;
    bool IsActive() const { return isActiveAndEnabled(); }

    // A modifier joins only an object that holds a graphic.
    void CheckRequiredComponents(const SceneObject& owner) const override;

    // The graphic rebuilds when the modifier comes or goes.
    void OnEnable() override;
    void OnDisable() override;

protected:
    BaseMeshEffect() = default;
};

}  // namespace torvex
