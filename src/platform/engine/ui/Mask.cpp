/*
 * Finds the clips that apply to a graphic by walking up the transform parents, and tests whether a
 * screen point gets through them. Clips keep no list of the graphics they affect: the question is
 * put upward from the graphic through Clipping, while a clip that is enabled or disabled marks the
 * graphics below it material-dirty. A hit test asks the rect clips first, then the masks, and
 * stops at the first refusal.
 */
#include "platform/engine/ui/Mask.h"

#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Graphic.h"

namespace torvex {

namespace {
// Graphics below `t` rebuild: their clip changed.
void DirtyGraphicsBelow(const Transform* t) {
    if (!t || !t->sceneObject()) return;
    for (auto& g : t->sceneObject()->GetComponentsInChildren<Graphic>()) g->SetMaterialDirty();
}

// A graphic that does not derive from MaskableGraphic counts as not maskable, so no clip applies
// to it.
bool Maskable(const Graphic& g) {
    auto* m = dynamic_cast<const MaskableGraphic*>(&g);
    return m && m->maskable();
}

// Appends matches nearest first, since the walk goes from `from` towards the root; several on one
// object keep their component order. `use` is a plain function pointer, so a lambda passed here
// cannot capture anything.
template <class T>
void CollectUp(const Transform* from, std::vector<T*>& out, bool (*use)(const T&)) {
    for (const Transform* t = from; t; t = t->parent()) {
        SceneObject* o = t->sceneObject();
        // A transform without an object is passed over, but its parents are still searched.
        if (!o) continue;
        for (Component* c : o->components())
            if (auto* m = dynamic_cast<T*>(c); m && use(*m)) out.push_back(m);
    }
}
}  // namespace

Graphic* Mask::graphic() const { return sceneObject() ? sceneObject()->GetComponent<Graphic>().Get() : nullptr; }
RectTransform* Mask::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

void Mask::SetShowMaskGraphic(bool on) {
    if (on == showMaskGraphic_) return;
    showMaskGraphic_ = on;
    if (Graphic* g = graphic()) g->SetMaterialDirty();
}

bool Mask::MaskEnabled() const {
    Graphic* g = graphic();
    return isActiveAndEnabled() && g && g->IsActive();
}

bool Mask::IsRaycastLocationValid(Vec2 screenPoint, const Camera* eventCamera) const {
    // A mask that is not clipping lets every point through. This test also guarantees that
    // graphic() is not null in the last line.
    if (!MaskEnabled()) return true;
    RectTransform* rt = rectTransform();
    // Without a RectTransform there is no rect to test, and the graphic alone decides.
    if (rt && !RectangleContainsScreenPoint(*rt, screenPoint, eventCamera)) return false;
    return graphic()->IsRaycastLocationValid(screenPoint, eventCamera);
}

void Mask::DirtyBelow() const { DirtyGraphicsBelow(transform()); }
void Mask::OnEnable() { DirtyBelow(); }
void Mask::OnDisable() { DirtyBelow(); }

void Mask::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    Behaviour::CopyFieldsFrom(source, map);
    // The flag is written directly, so copying marks nothing dirty. The cast relies on `source`
    // being a Mask.
    showMaskGraphic_ = static_cast<const Mask&>(source).showMaskGraphic_;
}

RectTransform* RectMask2D::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

bool RectMask2D::IsRaycastLocationValid(Vec2 screenPoint, const Camera* eventCamera) const {
    RectTransform* rt = rectTransform();
    return !isActiveAndEnabled() || !rt || RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

void RectMask2D::OnEnable() { DirtyGraphicsBelow(transform()); }
void RectMask2D::OnDisable() { DirtyGraphicsBelow(transform()); }

std::vector<Mask*> Clipping::MasksAbove(const Graphic& g) {
    std::vector<Mask*> out;
    if (!Maskable(g) || !g.transform()) return out;
    // The walk starts at the parent, which is what leaves out a mask on the graphic's own object;
    // RectClipsAbove starts at the graphic itself.
    CollectUp<Mask>(g.transform()->parent(), out, [](const Mask& m) { return m.MaskEnabled(); });
    return out;
}

std::vector<RectMask2D*> Clipping::RectClipsAbove(const Graphic& g) {
    std::vector<RectMask2D*> out;
    if (!Maskable(g)) return out;
    CollectUp<RectMask2D>(g.transform(), out, [](const RectMask2D& m) { return m.isActiveAndEnabled(); });
    return out;
}

bool Clipping::IsScreenPointInsideClips(const Graphic& g, Vec2 screenPoint, const Camera* eventCamera) {
    // One refusing clip is enough to reject the point. A graphic that is not maskable gets two
    // empty lists and so accepts every point.
    for (RectMask2D* r : RectClipsAbove(g))
        if (!r->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
    for (Mask* m : MasksAbove(g))
        if (!m->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
    return true;
}

}  // namespace torvex
