/*
 * Keeps a graphic's canvas registration, rebuild requests and renderer content in step with its
 * enabled state and place in the hierarchy. Setters and callbacks raise flags and queue the
 * graphic with the update registry; Rebuild later consumes the flags and writes mesh, material and
 * texture to the canvas renderer. Enabling and reparenting join the nearest canvas before dirtying
 * everything, so the new canvas already knows the graphic when its rebuild is requested. Disabling
 * and destruction undo both registrations.
 */
#include "platform/engine/ui/Graphic.h"

#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasRenderer.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "platform/engine/ui/MeshModifier.h"

namespace torvex {

namespace {
Ref<Texture>& TextureSlot() {
    static Ref<Texture> slot;
    return slot;
}
}  // namespace

Graphic::~Graphic() {
    // The registry and the canvas were both given this raw pointer, so both must drop it before
    // the object goes.
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    LeaveCanvas();
}

Ref<Material> Graphic::defaultGraphicMaterial() {
    static Ref<Material> m;
    // The static reference can outlive the material it names; a destroyed one is replaced on the
    // next call.
    if (!Alive(m)) {
        Ref<Shader> s = Shader::Find(kDefaultShaderName);
        if (!Alive(s)) s = Shader::Register(kDefaultShaderName);
        m = Material::Create(s);
        m->SetName(kDefaultMaterialName);
        m->SetHideFlags(HideFlags::HideAndDontSave);
    }
    return m;
}

Ref<Texture> Graphic::defaultGraphicTexture() {
    Ref<Texture>& slot = TextureSlot();
    if (Alive(slot)) return slot;
    return Texture2D::WhiteTexture();
}

void Graphic::SetDefaultGraphicTexture(Ref<Texture> t) { TextureSlot() = std::move(t); }

void Graphic::SetColor(const Color& c) {
    if (c.r == color_.r && c.g == color_.g && c.b == color_.b && c.a == color_.a) return;
    color_ = c;
    SetVerticesDirty();
}

Ref<Material> Graphic::material() const { return Alive(material_) ? material_ : defaultGraphicMaterial(); }

void Graphic::SetMaterial(Ref<Material> m) {
    // Compares with the stored material, not material(): explicitly setting the default on a
    // graphic that has none still counts as a change.
    if (m.Get() == material_.Get()) return;
    material_ = std::move(m);
    SetMaterialDirty();
}

bool Graphic::IsRaycastLocationValid(Vec2 /*screenPoint*/, const Camera* /*eventCamera*/) const { return true; }

RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

Canvas* Graphic::canvas() const { return canvas_; }

CanvasRenderer* Graphic::canvasRenderer() const {
    return sceneObject() ? sceneObject()->GetComponent<CanvasRenderer>().Get() : nullptr;
}

Rect Graphic::GetPixelAdjustedRect() const {
    RectTransform* rt = rectTransform();
    return rt ? rt->rect() : Rect{};
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetLayoutDirty() {
    if (!IsActive()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void Graphic::SetVerticesDirty() {
    // A request while inactive is dropped, not remembered; OnEnable makes up for it by dirtying
    // everything.
    if (!IsActive()) return;
    vertsDirty_ = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void Graphic::SetMaterialDirty() {
    if (!IsActive()) return;
    materialDirty_ = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

Transform* Graphic::elementTransform() const { return transform(); }

void Graphic::Rebuild(CanvasUpdate step) {
    // Without a renderer the flags stay set, so a later pre-render step can still do the work.
    if (step != CanvasUpdate::PreRender || !canvasRenderer()) return;
    // The flags drop before the work: a request made inside a build stays for the next frame.
    if (vertsDirty_) {
        vertsDirty_ = false;
        UpdateGeometry();
    }
    if (materialDirty_) {
        materialDirty_ = false;
        UpdateMaterial();
    }
}

MeshBuilder& Graphic::SharedBuilder() {
    static MeshBuilder builder;
    return builder;
}

void Graphic::OnPopulateMesh(MeshBuilder& vh) {
    vh.Clear();
    AddRectQuad(vh, GetPixelAdjustedRect(), Rgba8(color_), {0, 0, 1, 1});
}

void Graphic::UpdateGeometry() {
    MeshBuilder& vh = SharedBuilder();
    Rect r = GetPixelAdjustedRect();
    // A negative size, say width -5, skips the build but still hands over the cleared builder,
    // replacing the earlier mesh. A zero size is still built.
    if (r.width >= 0.0f && r.height >= 0.0f) {
        vh.Clear();
        OnPopulateMesh(vh);
    } else {
        vh.Clear();
    }
    for (Component* c : sceneObject()->components())
        if (auto* m = dynamic_cast<IMeshModifier*>(c)) m->ModifyMesh(vh);
    canvasRenderer()->SetMesh(vh);
}

void Graphic::UpdateMaterial() {
    CanvasRenderer* r = canvasRenderer();
    r->SetMaterial(materialForRendering());
    r->SetTexture(mainTexture());
}

void Graphic::JoinCanvas() {
    Canvas* c = Canvas::NearestCanvas(transform());
    // Staying under the same canvas keeps the existing registration. A null result goes on to
    // leave the old canvas and registers nowhere.
    if (c == canvas_) return;
    LeaveCanvas();
    canvas_ = c;
    if (canvas_) canvas_->RegisterGraphic(this);
}

void Graphic::LeaveCanvas() {
    if (canvas_) canvas_->UnregisterGraphic(this);
    canvas_ = nullptr;
}

void Graphic::ForgetCanvas(Canvas* c) noexcept {
    // Drops the pointer without calling back into the canvas. The comparison protects a graphic
    // that has already joined another one.
    if (canvas_ == c) canvas_ = nullptr;
}

void Graphic::OnCanvasHierarchyChanged() {
    if (!IsActive()) return;
    JoinCanvas();
    SetAllDirty();
}

void Graphic::OnEnable() {
    // Rebuild does nothing without a renderer, so it must exist before the first request.
    if (!canvasRenderer()) sceneObject()->AddComponent<CanvasRenderer>();
    JoinCanvas();
    SetAllDirty();
}

void Graphic::OnDisable() {
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    LeaveCanvas();
    if (CanvasRenderer* r = canvasRenderer()) r->Clear();
}

void Graphic::OnRectTransformDimensionsChange() { SetVerticesDirty(); }

void Graphic::OnBeforeTransformParentChanged() { LeaveCanvas(); }

void Graphic::OnTransformParentChanged() {
    if (!IsActive()) return;
    JoinCanvas();
    SetAllDirty();
}

void Graphic::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    Behaviour::CopyFieldsFrom(source, map);
    const auto& s = static_cast<const Graphic&>(source);
    // Fields are written directly, bypassing the setters, so copying requests no rebuild. The
    // canvas pointer and dirty flags are left out because they belong to each instance's own
    // registration.
    color_ = s.color_;
    material_ = map.Remap(s.material_);
    raycastTarget_ = s.raycastTarget_;
}

void MaskableGraphic::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    Graphic::CopyFieldsFrom(source, map);
    maskable_ = static_cast<const MaskableGraphic&>(source).maskable_;
}

}  // namespace torvex
