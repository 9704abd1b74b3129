/*
 * Maintains the tree of transforms and converts between local and world placement. The local
 * position, rotation and scale are the stored truth; world setters convert into the parent's space
 * and go through the local setters. World matrices are cached and rebuilt on demand, so a change
 * to local values or to the parent must reach MarkChanged, which invalidates the whole subtree.
 * Parent and child links are plain pointers kept in step on both sides by SetParent.
 */
#include "platform/engine/Transform.h"

#include <algorithm>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/detail/Engine.h"

namespace torvex {

Transform::Transform() = default;

Transform* Transform::root() const noexcept {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        throw corelib::ArgumentOutOfRangeException("index", "Child index is out of range.");
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const noexcept {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    auto it = std::find(s.begin(), s.end(), this);
    if (it == s.end()) return;
    s.erase(it);
    // The index counts positions after removal: moving A to 1 in A, B, C gives B, A, C. Clamping
    // to the shortened list lets SetAsLastSibling pass a huge index.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

Transform* Transform::FindChild(std::string_view name) const {
    for (Transform* c : children_)
        if (c->sceneObject() && c->sceneObject()->name() == name) return c;
    return nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty parts are skipped, so "/a//b" equals "a/b". Each part takes the first child of
        // that name, with no return to a later namesake if the rest of the path fails.
        if (part.empty()) continue;
        t = t->FindChild(part);
        if (!t) return nullptr;
    }
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* ancestor) const noexcept {
    if (!ancestor) return false;
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

void Transform::DetachChildren() {
    // SetParent erases from children_, so the loop needs a copy.
    std::vector<Transform*> copy = children_;
    for (Transform* c : copy) c->SetParent(nullptr, true);
}

void Transform::MarkChanged() {
    hasChanged_ = true;
    worldDirty_ = true;
    // Children are visited even when already dirty, because their hasChanged_ may have been
    // cleared since without the matrix being rebuilt.
    for (Transform* c : children_) c->MarkChanged();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    SceneObject* self = sceneObject();
    if (!self || IsDestroyed()) throw MissingReferenceError();
    if (parent == parent_) return;
    if (parent && (parent->IsDestroyed() || !parent->sceneObject()))
        throw corelib::ArgumentException("The new parent is destroyed.", "parent");
    // IsChildOf is also true for the transform itself, so this one test keeps every kind of cycle
    // out; the upward walks in root and rotation rely on that to end.
    if (parent && parent->IsChildOf(this))
        throw corelib::ArgumentException("A transform cannot become a child of itself or of its descendants.",
                                         "parent");
    // World values must be read while the old parent is still linked.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    int oldScene = self->sceneHandle();

    Ref<Transform> keep(this);
    Lifecycle::DeliverParentChange(*self, true);
    // Delivering the change can run other code, so the transform is checked again before any link
    // is touched.
    if (!keep) return;

    if (parent_) {
        auto& s = parent_->children_;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
    }
    parent_ = parent;
    // The child becomes the last sibling. Without a parent, the object instead keeps the scene it
    // was in before the move.
    if (parent) parent->children_.push_back(this);
    else self->scene_ = oldScene;

    if (worldPositionStays) {
        if (parent) {
            localPosition_ = parent->InverseTransformPoint(wp);
            localRotation_ = (parent->rotation().Inverse() * wr).Normalized();
            Vec3 ps = parent->lossyScale();
            // World scale 6 under a parent scale of 2 gives local 3. On an axis where the parent's
            // scale is 0, the world value is kept to avoid dividing by zero.
            localScale_ = {ps.x != 0.0f ? ws.x / ps.x : ws.x, ps.y != 0.0f ? ws.y / ps.y : ws.y,
                           ps.z != 0.0f ? ws.z / ps.z : ws.z};
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    // Comes before the hooks so that they do not read matrices cached under the old parent.
    MarkChanged();
    if (worldPositionStays) OnLocalPositionSet();
    OnParentPlacementChanged();
    Lifecycle::RefreshActive(*self);
    if (keep) Lifecycle::DeliverParentChange(*self, false);
}

void Transform::SetLocalPosition(const Vec3& v) {
    localPosition_ = v;
    OnLocalPositionSet();
    MarkChanged();
}

void Transform::SetLocalRotation(const Quat& q) {
    localRotation_ = q;
    MarkChanged();
}

void Transform::SetLocalScale(const Vec3& v) {
    localScale_ = v;
    MarkChanged();
}

void Transform::SetLocalPositionAndRotation(const Vec3& p, const Quat& q) {
    // Set directly, since SetLocalPosition then marks the subtree once for both values.
    localRotation_ = q;
    SetLocalPosition(p);
}

Mat4 Transform::localToWorldMatrix() const {
    if (worldDirty_) {
        Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
        // Asking the parent rebuilds any stale ancestors first, so a clean matrix rests on clean
        // ones above it.
        localToWorld_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        worldDirty_ = false;
    }
    return localToWorld_;
}

Mat4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }

Vec3 Transform::position() const { return parent_ ? localToWorldMatrix().GetPosition() : localPosition_; }

void Transform::SetPosition(const Vec3& v) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(v) : v); }

Quat Transform::rotation() const {
    Quat q = localRotation_;
    // Multiplies the local rotations up to the root rather than reading the matrix, which also
    // carries scale.
    for (const Transform* t = parent_; t; t = t->parent_) q = t->localRotation_ * q;
    return q;
}

void Transform::SetRotation(const Quat& q) {
    SetLocalRotation(parent_ ? (parent_->rotation().Inverse() * q).Normalized() : q);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetRotation(q);
    SetPosition(p);
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) s = Vec3::Scale(s, t->localScale_);
    return s;
}

void Transform::Translate(const Vec3& delta, Space space) {
    if (space == Space::World) SetPosition(position() + delta);
    else SetPosition(position() + TransformDirection(delta));
}

void Transform::Rotate(const Vec3& eulerDeg, Space space) {
    Quat r = Quat::Euler(eulerDeg);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (space == Space::Self) SetLocalRotation(localRotation_ * r);
    else SetRotation(r * rotation());
}

void Transform::Rotate(const Vec3& axis, float angleDeg, Space space) {
    Quat r = Quat::AngleAxis(angleDeg, axis);
    if (space == Space::Self) SetLocalRotation(localRotation_ * r);
    else SetRotation(r * rotation());
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float angleDeg) {
    Quat r = Quat::AngleAxis(angleDeg, axis);
    Vec3 p = position();
    // Turns the offset from the point, so the distance to it stays the same.
    SetPosition(point + r * (p - point));
    SetRotation(r * rotation());
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& worldUp) {
    Vec3 dir = worldPoint - position();
    // At zero distance there is no direction to face, and the rotation is left alone.
    if (dir.SqrMagnitude() == 0.0f) return;
    SetRotation(Quat::LookRotation(dir, worldUp));
}

void Transform::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    Component::CopyFieldsFrom(source, map);
    // Only placement is copied; parent and children stay as they are. A source that is not a
    // transform gives just the base fields.
    if (auto* t = dynamic_cast<const Transform*>(&source)) {
        localPosition_ = t->localPosition_;
        localRotation_ = t->localRotation_;
        localScale_ = t->localScale_;
        MarkChanged();
    }
}

}  // namespace torvex
