#pragma once
// A renderer of a scene object: its material, the colour of that material, and the sorting layer
// and order it draws with. Nothing draws it yet; it is what tweens and scripts colour on objects
// that are not canvas graphics, and what the UI's sort binders keep in step with canvases.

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

    // Sorting: the layer's id (0, the default layer) and the order within the layer.
    int sortingLayerID() const noexcept { return sortingLayerId_; }
    void SetSortingLayerID(int id) noexcept { sortingLayerId_ = id; }
    int sortingOrder() const noexcept { return sortingOrder_; }
    void SetSortingOrder(int order) noexcept { sortingOrder_ = order; }

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

private:
    Ref<Material> shared_;
    Ref<Material> own_;
    int sortingLayerId_ = 0;
    int sortingOrder_ = 0;
};

}  // namespace torvex
