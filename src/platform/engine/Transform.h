#pragma once
// Placement of a scene object in its parent's space and the hierarchy of scene objects.

#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/math/Mat4.h"
#include "platform/engine/math/Quat.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

enum class Space { World, Self };

class Transform : public Component {
public:
    Transform();

    // Hierarchy.
    Transform* parent() const noexcept { return parent_; }
    // The plain setter keeps the world placement.
    void SetParent(Transform* parent) { SetParent(parent, true); }
    // worldPositionStays: keep the world placement (true) or the local values (false). A parent
    // of nullptr is the scene root. Throws corelib::ArgumentException for a parent inside this
    // transform's own subtree.
    void SetParent(Transform* parent, bool worldPositionStays);
    Transform* root() const noexcept;
    int childCount() const noexcept { return static_cast<int>(children_.size()); }
    // Throws corelib::ArgumentOutOfRangeException outside 0..childCount-1.
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const noexcept { return children_; }
    int GetSiblingIndex() const noexcept;
    // Clamped to the parent's range.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // A descendant by relative path "a/b/c"; nullptr when missing. An empty path gives this.
    Transform* Find(std::string_view path) const;
    // A direct child by name.
    Transform* FindChild(std::string_view name) const;
    // True for `ancestor` itself and for every descendant of it.
    bool IsChildOf(const Transform* ancestor) const noexcept;
    void DetachChildren();

    // Local placement.
    Vec3 localPosition() const noexcept { return localPosition_; }
    void SetLocalPosition(const Vec3& v);
    Quat localRotation() const noexcept { return localRotation_; }
    void SetLocalRotation(const Quat& q);
    Vec3 localScale() const noexcept { return localScale_; }
    void SetLocalScale(const Vec3& v);
    // Degrees, applied z, then x, then y; each read back in [0, 360).
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(const Vec3& deg) { SetLocalRotation(Quat::Euler(deg)); }
    void SetLocalPositionAndRotation(const Vec3& p, const Quat& q);

    // World placement.
    Vec3 position() const;
    void SetPosition(const Vec3& v);
    Quat rotation() const;
    void SetRotation(const Quat& q);
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(const Vec3& deg) { SetRotation(Quat::Euler(deg)); }
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    // World scale as the product of the local scales (exact without rotation).
    Vec3 lossyScale() const;

    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }
    Vec3 forward() const { return rotation() * Vec3::Forward(); }

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    // Points: full affine; directions: rotation only; vectors: rotation and scale.
    Vec3 TransformPoint(const Vec3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vec3 InverseTransformPoint(const Vec3& p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return rotation().Inverse() * d; }
    Vec3 TransformVector(const Vec3& v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vec3 InverseTransformVector(const Vec3& v) const { return worldToLocalMatrix().MultiplyVector(v); }

    // Motion.
    void Translate(const Vec3& delta, Space space = Space::Self);
    void Rotate(const Vec3& eulerDeg, Space space = Space::Self);
    void Rotate(const Vec3& axis, float angleDeg, Space space = Space::Self);
    void RotateAround(const Vec3& point, const Vec3& axis, float angleDeg);
    // Turns forward toward the point, with up as near `worldUp` as possible.
    void LookAt(const Vec3& worldPoint, const Vec3& worldUp = Vec3::Up());

    // Set by the engine on every change of this transform or of an ancestor (and, for rect
    // transforms, of the rect); never cleared by the engine.
    bool hasChanged() const noexcept { return hasChanged_; }
    void SetHasChanged(bool v) noexcept { hasChanged_ = v; }

    bool IsRectTransform() const noexcept { return isRect_; }

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

protected:
    // Marks this transform and its descendants changed and drops cached matrices.
    void MarkChanged();
    // Called after the local position was set directly (rect transforms re-derive their
    // anchored position).
    virtual void OnLocalPositionSet() {}
    // Called after this transform's parent changed (or its parent's rect, for rect children).
    virtual void OnParentPlacementChanged() {}

    bool isRect_ = false;
    Vec3 localPosition_{};
    Quat localRotation_ = Quat::Identity();
    Vec3 localScale_ = Vec3::One();

private:
    friend class SceneObject;
    friend struct Lifecycle;
    friend struct CloneBuilder;
    friend class RectTransform;

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    bool hasChanged_ = true;
    mutable bool worldDirty_ = true;
    mutable Mat4 localToWorld_;
};

}  // namespace torvex
