#pragma once
// A renderer of a scene object: its material and the colour of that material. Nothing draws it
// yet; it is what tweens and scripts colour on objects that are not canvas graphics.

#include "platform/engine/Component.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/math/Color.h"

namespace torvex {

class Renderer : public Behaviour {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The material as set, possibly shared with other renderers.
    Ref<Material> sharedMaterial() const { return shared_; }
    void SetSharedMaterial(Ref<Material> m);
    // The renderer's own material: on first use a copy of the shared one, so changing it
    // changes no other renderer. None while there is no shared material.
    Ref<Material> material();
    void SetMaterial(Ref<Material> m);

    // The main colour of the own material; white without a material.
    Color color();
    // Sets the main colour of the own material; nothing without a material.
    void SetColor(const Color& c);

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

private:
    Ref<Material> shared_;
    Ref<Material> own_;
};

}  // namespace torvex
