/*
 * Provides two independent sets of stateless helpers: frame-rate-tolerant easing and the measuring
 * of UI bounds. The vector and quaternion easings all reduce to one scalar factor from the float
 * loop. The bounds overloads funnel into one recursive walk that widens a shared min and max, and
 * its result counts only if a graphic was met.
 */
#include "ui_widgets/UIMath.h"

#include <array>
#include <cmath>

#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Mask.h"

namespace vask {

using torvex::Mat4;
using torvex::Quat;
using torvex::Rect;
using torvex::RectTransform;
using torvex::Transform;
using torvex::Vec2;
using torvex::Vec3;

float UIMath::SpringLerp(float from, float to, float strength, float deltaTime) {
    if (deltaTime > 1.0f) deltaTime = 1.0f;
    const float ms = std::nearbyint(deltaTime * 1000.0f);  // the default rounding: half to even
    // A negative or NaN time fails the comparison and gives no steps, so the value stays at its
    // start.
    const int steps = ms >= 1.0f ? static_cast<int>(ms) : 0;
    float f = strength * 0.001f;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    // Each step leaves 1 - f of the remaining distance. With strength 10 and deltaTime 0.016, f is
    // 0.01 and 16 steps cover 1 - 0.99^16, about 0.149 of the way.
    for (int i = 0; i < steps; ++i) from = from + (to - from) * f;
    return from;
}

// The covered share does not depend on the end points, so one scalar run serves all components of
// a vector or rotation.
float UIMath::SpringLerp(float strength, float deltaTime) { return SpringLerp(0.0f, 1.0f, strength, deltaTime); }

Vec2 UIMath::SpringLerp(Vec2 from, Vec2 to, float strength, float deltaTime) {
    return Vec2::Lerp(from, to, SpringLerp(strength, deltaTime));
}

Vec3 UIMath::SpringLerp(const Vec3& from, const Vec3& to, float strength, float deltaTime) {
    return Vec3::Lerp(from, to, SpringLerp(strength, deltaTime));
}

Quat UIMath::SpringLerp(const Quat& from, const Quat& to, float strength, float deltaTime) {
    return Quat::Slerp(from, to, SpringLerp(strength, deltaTime));
}

namespace {

// The corners of the graphic being measured, shared by every walk (main thread only).
std::array<Vec3, 4>& Corners() {
    static std::array<Vec3, 4> corners;
    return corners;
}

const RectTransform* AsRect(const Transform* t) {
    return t && t->IsRectTransform() ? static_cast<const RectTransform*>(t) : nullptr;
}

}  // namespace

void UIMath::CalculateUIRect(const RectTransform* t, const Mat4& matrix, Vec2& min, Vec2& max, bool& isSet,
                             bool considerInactive, bool considerChildren) {
    if (!t) return;
    torvex::SceneObject* go = t->sceneObject();
    if (!go) return;
    if (!considerInactive && !go->activeInHierarchy()) return;
    if (auto canvas = go->GetComponent<torvex::Canvas>(); canvas && !canvas->enabled()) return;
    if (auto graphic = go->GetComponent<torvex::Graphic>(); graphic && graphic->enabled()) {
        // The shared buffer is used up before the recursion below, so a child's walk may overwrite
        // it.
        std::array<Vec3, 4>& corners = Corners();
        corners = t->GetWorldCorners();
        for (const Vec3& c : corners) {
            const Vec3 p = matrix.MultiplyPoint3x4(c);
            // fmin and fmax ignore a NaN operand, so a NaN coordinate leaves the bounds as they
            // were.
            min.x = std::fmin(min.x, p.x);
            min.y = std::fmin(min.y, p.y);
            max.x = std::fmax(max.x, p.x);
            max.y = std::fmax(max.y, p.y);
        }
        isSet = true;
        if (!considerChildren) return;
        if (auto mask = go->GetComponent<torvex::Mask>(); mask && mask->enabled()) return;
    }
    // Without a graphic here the walk goes on even when considerChildren is false, and children
    // are walked with true. A child that is no rect transform becomes null and ends its branch,
    // including rect transforms below it.
    for (const Transform* child : t->children())
        CalculateUIRect(AsRect(child), matrix, min, max, isSet, considerInactive, true);
}

Rect UIMath::CalculateUIRect(const Transform* relativeTo, const Transform* content, bool considerInactive,
                             bool considerChildren) {
    const RectTransform* rect = AsRect(content);
    if (!relativeTo || !rect) return Rect::Zero();
    constexpr float kMax = 3.4028235e38f;
    // The bounds begin inverted so that the first corner replaces both ends. Without isSet, an
    // empty walk would return this inverted box.
    Vec2 min{kMax, kMax};
    Vec2 max{-kMax, -kMax};
    bool isSet = false;
    CalculateUIRect(rect, relativeTo->worldToLocalMatrix(), min, max, isSet, considerInactive, considerChildren);
    return isSet ? Rect::MinMaxRect(min.x, min.y, max.x, max.y) : Rect::Zero();
}

namespace {
// A null transform or one without an object answers false; the overload that receives the flag
// handles null itself.
bool Inactive(const Transform* t) {
    const torvex::SceneObject* go = t ? t->sceneObject() : nullptr;
    return go && !go->activeInHierarchy();
}
}  // namespace

Rect UIMath::CalculateUIRect(const Transform* relativeTo, const Transform* content) {
    return CalculateUIRect(relativeTo, content, Inactive(content), true);
}

Rect UIMath::CalculateUIRect(const Transform* content, bool considerInactive, bool considerChildren) {
    return CalculateUIRect(content, content, considerInactive, considerChildren);
}

Rect UIMath::CalculateUIRect(const Transform* content) { return CalculateUIRect(content, content); }

}  // namespace vask
