/*
 * Derives a rect and a local position from anchors, pivot, size delta and anchored position.
 * rect() is computed on demand up the chain of rect parents, so lastRect_ serves only to detect a
 * change. The setters write their fields and then call Refresh, which updates the local position
 * and carries a changed rect down to the children; OnLocalPositionSet goes the other way. The free
 * functions cast a screen point onto the rect's plane.
 */
#include "platform/engine/RectTransform.h"

#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/engine/detail/Engine.h"

namespace torvex {

RectTransform::RectTransform() { isRect_ = true; }

Rect RectTransform::ParentRect(const Transform& t) {
    const Transform* p = t.parent();
    if (p && p->IsRectTransform()) return static_cast<const RectTransform*>(p)->rect();
    return Rect::Zero();
}

// The point in parent space from which anchoredPosition_ is measured. With a parent 200 wide whose
// min x is -100, anchors 0 to 0.5 and pivot 0.5, a.x is 0.25 and the result is -100 + 200 * 0.25 =
// -50.
Vec2 RectTransform::AnchorReference() const {
    Rect P = ParentRect(*this);
    Vec2 a = anchorMin_ + Vec2::Scale(anchorMax_ - anchorMin_, pivot_);
    return P.Min() + Vec2::Scale(P.Size(), a);
}

Rect RectTransform::rect() const {
    Rect P = ParentRect(*this);
    Vec2 size = Vec2::Scale(anchorMax_ - anchorMin_, P.Size()) + sizeDelta_;
    return Rect(Vec2(-pivot_.x * size.x, -pivot_.y * size.y), size);
}

void RectTransform::Refresh() {
    Vec2 ref = AnchorReference();
    localPosition_.x = ref.x + anchoredPosition_.x;
    localPosition_.y = ref.y + anchoredPosition_.y;
    MarkChanged();
    Rect r = rect();
    // A rect not seen yet (a fresh copy) may differ from the one its graphics were built for:
    // it counts as changed, so the object and its children hear of it.
    bool changed = !lastRectKnown_ || !r.Equals(lastRect_);
    // Stored before anyone is told, so a handler that calls a setter is compared with the new
    // rect.
    lastRect_ = r;
    lastRectKnown_ = true;
    // Children are placed by this rect, not by its position, so a mere move stops here.
    if (!changed) return;
    SceneObject* o = sceneObject();
    // A handler may destroy this transform; `keep` tells afterwards whether it still lives.
    Ref<RectTransform> keep(this);
    if (o) Lifecycle::DeliverRectChange(*o);
    if (!keep) return;
    std::vector<Transform*> kids = children();
    for (Transform* c : kids)
        if (c->IsRectTransform() && Alive(c)) static_cast<RectTransform*>(c)->Refresh();
}

// Recomputes the offset after a direct move; otherwise the next Refresh would put the old position
// back. The rect does not depend on this offset, so nobody is told.
void RectTransform::OnLocalPositionSet() {
    Vec2 ref = AnchorReference();
    anchoredPosition_ = Vec2(localPosition_.x - ref.x, localPosition_.y - ref.y);
}

void RectTransform::OnParentPlacementChanged() { Refresh(); }

void RectTransform::SetAnchorMin(Vec2 v) {
    anchorMin_ = v;
    Refresh();
}
void RectTransform::SetAnchorMax(Vec2 v) {
    anchorMax_ = v;
    Refresh();
}
void RectTransform::SetPivot(Vec2 v) {
    pivot_ = v;
    Refresh();
}
void RectTransform::SetSizeDelta(Vec2 v) {
    sizeDelta_ = v;
    Refresh();
}
void RectTransform::SetAnchoredPosition(Vec2 v) {
    anchoredPosition_ = v;
    Refresh();
}
void RectTransform::SetAnchoredPosition3D(const Vec3& v) {
    anchoredPosition_ = Vec2(v.x, v.y);
    localPosition_.z = v.z;
    Refresh();
}

Vec2 RectTransform::offsetMin() const noexcept { return anchoredPosition_ - Vec2::Scale(sizeDelta_, pivot_); }

Vec2 RectTransform::offsetMax() const noexcept {
    return anchoredPosition_ + Vec2::Scale(sizeDelta_, Vec2::One() - pivot_);
}

// Moves the lower-left edges while offsetMax stays put. With size delta 100, pivot 0.5 and
// position 0, offsetMin is -50; setting -30 gives d = 20, size delta 80 and position 10, so
// offsetMax is still 10 + 40 = 50.
void RectTransform::SetOffsetMin(Vec2 v) {
    Vec2 d = v - offsetMin();
    sizeDelta_ -= d;
    anchoredPosition_ += Vec2::Scale(d, Vec2::One() - pivot_);
    Refresh();
}

void RectTransform::SetOffsetMax(Vec2 v) {
    Vec2 d = v - offsetMax();
    sizeDelta_ += d;
    anchoredPosition_ += Vec2::Scale(d, pivot_);
    Refresh();
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    int i = static_cast<int>(axis);
    Rect P = ParentRect(*this);
    // For size 150 in a parent of 200 with anchors 0.25 to 0.75, the anchors already give 100, so
    // the delta becomes 50.
    sizeDelta_[i] = size - P.Size()[i] * (anchorMax_[i] - anchorMin_[i]);
    Refresh();
}

std::array<Vec3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vec3(r.XMin(), r.YMin(), 0.0f), Vec3(r.XMin(), r.YMax(), 0.0f), Vec3(r.XMax(), r.YMax(), 0.0f),
            Vec3(r.XMax(), r.YMin(), 0.0f)};
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
    auto c = GetLocalCorners();
    Mat4 m = localToWorldMatrix();
    for (Vec3& v : c) v = m.MultiplyPoint3x4(v);
    return c;
}

void RectTransform::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    Transform::CopyFieldsFrom(source, map);
    if (auto* r = dynamic_cast<const RectTransform*>(&source)) {
        anchorMin_ = r->anchorMin_;
        anchorMax_ = r->anchorMax_;
        pivot_ = r->pivot_;
        sizeDelta_ = r->sizeDelta_;
        anchoredPosition_ = r->anchoredPosition_;
        lastRectKnown_ = false;
    }
}

// ----------------------------------------------------------------------------------------------

namespace {
ScreenRayProvider rayProvider = nullptr;

void ScreenRay(const Component* camera, Vec2 p, Vec3& origin, Vec3& dir) {
    // A provider that returns false also falls through to the default ray, which overwrites
    // anything it wrote.
    if (camera && rayProvider && rayProvider(camera, p, origin, dir)) return;
    origin = Vec3(p.x, p.y, -100000.0f);
    dir = Vec3::Forward();
}
}  // namespace

void SetScreenRayProvider(ScreenRayProvider provider) { rayProvider = provider; }

bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Component* camera,
                                        Vec3& world) {
    world = Vec3::Zero();
    Vec3 origin, dir;
    ScreenRay(camera, screenPoint, origin, dir);
    Vec3 normal = rect.rotation() * Vec3::Back();
    Vec3 planePoint = rect.position();
    float denom = Vec3::Dot(dir, normal);
    if (std::fabs(denom) < 1e-6f) return false;
    // Steps of `dir` from the origin to the plane; the normal's sign cancels out. From z = -100000
    // along +z to an unrotated rect at z = 0, t is 100000.
    float t = Vec3::Dot(planePoint - origin, normal) / denom;
    if (t < 0.0f) return false;
    world = origin + dir * t;
    return true;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Component* camera,
                                        Vec2& local) {
    local = Vec2::Zero();
    Vec3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
    // Local space has its origin at the pivot, as rect() does, so the point can be tested against
    // rect() directly.
    local = Vec2(rect.InverseTransformPoint(world));
    return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint, const Component* camera) {
    Vec2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    return rect.rect().Contains(local);
}

}  // namespace torvex
