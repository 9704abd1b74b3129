#pragma once
// Spring interpolation shared by the grid and the motion helpers, and the bounds of the visible
// graphics under a rect transform.

#include "platform/engine/math/Mat4.h"
#include "platform/engine/math/Quat.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"

namespace torvex {
class RectTransform;
class Transform;
}  // namespace torvex

namespace vask {

class UIMath {
public:
    // round(min(deltaTime, 1) * 1000) steps (half to even; none below 1), each moving `from`
    // toward `to` by a linear interpolation with the factor strength * 0.001 clamped to 0..1.
    // Allocates nothing.
    static float SpringLerp(float from, float to, float strength, float deltaTime);
    // The blend factor of those steps: the float form run from 0 toward 1.
    static float SpringLerp(float strength, float deltaTime);
    static torvex::Vec2 SpringLerp(torvex::Vec2 from, torvex::Vec2 to, float strength, float deltaTime);
    static torvex::Vec3 SpringLerp(const torvex::Vec3& from, const torvex::Vec3& to, float strength,
                                   float deltaTime);
    // Spherical interpolation by the factor.
    static torvex::Quat SpringLerp(const torvex::Quat& from, const torvex::Quat& to, float strength,
                                   float deltaTime);

    // Bounds of the enabled graphics at and below `content`, in `relativeTo`'s local space. A
    // disabled canvas hides its subtree; an enabled mask on a graphic hides the graphics below
    // it; without `considerChildren` a graphic at `content` ends the walk there. The zero
    // rectangle without `relativeTo`, when `content` is not a rect transform, or when no graphic
    // was found.
    static torvex::Rect CalculateUIRect(const torvex::Transform* relativeTo, const torvex::Transform* content,
                                        bool considerInactive, bool considerChildren);
    // In `relativeTo`'s space; inactive objects count when `content` itself is inactive.
    static torvex::Rect CalculateUIRect(const torvex::Transform* relativeTo, const torvex::Transform* content);
    // In `content`'s own space.
    static torvex::Rect CalculateUIRect(const torvex::Transform* content, bool considerInactive,
                                        bool considerChildren);
    static torvex::Rect CalculateUIRect(const torvex::Transform* content);
    // One step of the walk: widens min and max (x and y) by the world corners of the graphic of
    // `t` through `matrix` and sets isSet when it found one.
    static void CalculateUIRect(const torvex::RectTransform* t, const torvex::Mat4& matrix, torvex::Vec2& min,
                                torvex::Vec2& max, bool& isSet, bool considerInactive, bool considerChildren);
};

}  // namespace vask
