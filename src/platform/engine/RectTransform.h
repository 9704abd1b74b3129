#pragma once
// A transform that places a rectangle relative to its parent's rect through anchors, a pivot,
// a size delta and an anchored position:
//
//   size     = (anchorMax - anchorMin) * parentSize + sizeDelta
//   local xy = parentRect.min + parentSize * (anchorMin + (anchorMax - anchorMin) * pivot)
//              + anchoredPosition
//   rect     = (-pivot * size, size)
//   offsetMin = anchoredPosition - sizeDelta * pivot
//   offsetMax = anchoredPosition + sizeDelta * (1 - pivot)
//
// A parent that is not a rect transform counts as a zero rect at its origin.

#include <array>
#include <functional>

#include "platform/engine/Transform.h"
#include "platform/engine/math/Rect.h"

namespace torvex {

enum class RectAxis { Horizontal = 0, Vertical = 1 };

class RectTransform : public Transform {
public:
    RectTransform();

    Vec2 anchorMin() const noexcept { return anchorMin_; }
    void SetAnchorMin(Vec2 v);
    Vec2 anchorMax() const noexcept { return anchorMax_; }
    void SetAnchorMax(Vec2 v);
    Vec2 pivot() const noexcept { return pivot_; }
    void SetPivot(Vec2 v);
    Vec2 sizeDelta() const noexcept { return sizeDelta_; }
    void SetSizeDelta(Vec2 v);
    Vec2 anchoredPosition() const noexcept { return anchoredPosition_; }
    void SetAnchoredPosition(Vec2 v);
    Vec3 anchoredPosition3D() const noexcept { return {anchoredPosition_.x, anchoredPosition_.y, localPosition_.z}; }
    void SetAnchoredPosition3D(const Vec3& v);
    Vec2 offsetMin() const noexcept;
    void SetOffsetMin(Vec2 v);
    Vec2 offsetMax() const noexcept;
    void SetOffsetMax(Vec2 v);
    // Sets the size along one axis, keeping the anchors.
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);

    // In local space, relative to the pivot.
    Rect rect() const;
    // Corners in the order bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> GetLocalCorners() const;
    std::array<Vec3, 4> GetWorldCorners() const;

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    // The rect of `t`'s parent in parent space (zero for a non-rect parent or none).
    static Rect ParentRect(const Transform& t);

protected:
    void OnLocalPositionSet() override;
    void OnParentPlacementChanged() override;

private:
    friend class SceneObject;
    // Re-derives the local position and tells about a changed rect, here and below.
    void Refresh();
    Vec2 AnchorReference() const;

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100.0f, 100.0f};
    Vec2 anchoredPosition_{};
    Rect lastRect_{};
    bool lastRectKnown_ = false;
};

// How a camera turns a screen point into a world ray (installed by the camera system). Without
// one, or for a null camera, the ray starts at (x, y, -1e5) and runs along +z.
using ScreenRayProvider = bool (*)(const Component* camera, Vec2 screenPoint, Vec3& origin, Vec3& direction);
void SetScreenRayProvider(ScreenRayProvider provider);

// Screen point to local point in a rect's plane. `camera` nullptr means an overlay canvas
// (screen pixels are world units, viewed along +z). Returns false when the ray misses the
// plane; `local` is written in every case.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Component* camera,
                                        Vec2& local);
bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Component* camera,
                                        Vec3& world);
// Rect containment of a screen point (through the same ray).
bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint, const Component* camera);

}  // namespace torvex
