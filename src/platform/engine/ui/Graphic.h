#pragma once
// Canvas graphics never draw: they mark their vertices, material or layout dirty, and the canvas
// rebuild runs their mesh build (geometry first, then the material) and hands the result to the
// object's canvas renderer. MaskableGraphic is the base of the platform's widgets.

#include "platform/engine/Component.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/ui/CanvasUpdate.h"

namespace torvex {

class Camera;
class Canvas;
class CanvasRenderer;
class MeshBuilder;
class RectTransform;

class Graphic : public Behaviour, public ICanvasElement {
public:
    static constexpr const char* kDefaultMaterialName = "Default UI Material";
    static constexpr const char* kDefaultShaderName = "UI/Default";

    ~Graphic() override;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    // The material used when a graphic has none, named "Default UI Material".
    static Ref<Material> defaultGraphicMaterial();
    // The texture of a graphic without one: the white texture unless replaced (for the rest of
    // the run, or until set to none, which brings the white texture back).
    static Ref<Texture> defaultGraphicTexture();
    static void SetDefaultGraphicTexture(Ref<Texture> t);

    Color color() const noexcept { return color_; }
    // A changed colour dirties the vertices.
    virtual void SetColor(const Color& c);
    // The graphic's own material, else the default one.
    virtual Ref<Material> material() const;
    virtual void SetMaterial(Ref<Material> m);
    virtual Ref<Material> materialForRendering() const { return material(); }
    virtual Ref<Texture> mainTexture() const { return defaultGraphicTexture(); }
    bool raycastTarget() const noexcept { return raycastTarget_; }
    void SetRaycastTarget(bool on) noexcept { raycastTarget_ = on; }
    // Whether a ray cast at this screen point (pixels from the bottom-left) may hit the graphic,
    // once its rect holds the point; `eventCamera` is the canvas's camera (none for overlay).
    // Every location is valid for the base.
    virtual bool IsRaycastLocationValid(Vec2 screenPoint, const Camera* eventCamera) const;

    RectTransform* rectTransform() const;
    // The nearest enabled canvas above the graphic (none while disabled or outside a canvas).
    Canvas* canvas() const;
    // The canvas renderer on the graphic's object (added on enable when missing).
    CanvasRenderer* canvasRenderer() const;
    // The rect in local space (graphics are not pixel-perfect).
    Rect GetPixelAdjustedRect() const;
    bool IsActive() const { return isActiveAndEnabled(); }

    // Dirty requests: every refresh of the base goes through these.
    virtual void SetAllDirty();
    virtual void SetLayoutDirty();
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    virtual void SetNativeSize() {}
    bool verticesDirty() const noexcept { return vertsDirty_; }
    bool materialDirty() const noexcept { return materialDirty_; }

    // The canvas rebuild's entry: geometry, then material.
    void Rebuild(CanvasUpdate step) override;
    Transform* elementTransform() const override;

    // The shared builder of the canvas rebuild.
    static MeshBuilder& SharedBuilder();

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnBeforeTransformParentChanged() override;
    void OnTransformParentChanged() override;

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

    // Canvas bookkeeping.
    void OnCanvasHierarchyChanged();
    void ForgetCanvas(Canvas* c) noexcept;

protected:
    Graphic() = default;
    // Fills the builder with the graphic's mesh (the base: one quad of the rect in the colour).
    virtual void OnPopulateMesh(MeshBuilder& vh);
    // Builds (or clears) into the shared builder, runs the object's mesh modifiers in component
    // order, then hands the mesh to the renderer. A subclass may hand a mesh over itself.
    virtual void UpdateGeometry();
    // The material for rendering and the main texture to the renderer.
    virtual void UpdateMaterial();

private:
    void JoinCanvas();
    void LeaveCanvas();

    Color color_{1.0f, 1.0f, 1.0f, 1.0f};
    Ref<Material> material_;
    bool raycastTarget_ = true;
    bool vertsDirty_ = false;
    bool materialDirty_ = false;
    Canvas* canvas_ = nullptr;
};

class MaskableGraphic : public Graphic {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    bool maskable() const noexcept { return maskable_; }
    void SetMaskable(bool on) noexcept { maskable_ = on; }

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

protected:
    MaskableGraphic() = default;

private:
    bool maskable_ = true;
};

}  // namespace torvex
