/*
 * Binds the UI widgets to Lua: the spring interpolation and rectangle functions go into a static
 * library here, and the widget classes follow through the other Bind functions that BindUiWidgets
 * calls in turn. The C++ functions behind SpringLerp and CalculateUIRect are overloaded, so small
 * wrappers with distinct names give each overload its own address, and several wrappers are then
 * listed under one Lua name.
 */
#include "ui_widgets/UiWidgetsLua.h"

#include "platform/engine/Transform.h"
#include "platform/lua/Binder.h"
#include "ui_widgets/UIMath.h"

namespace vask {

namespace {

using torvex::Quat;
using torvex::Rect;
using torvex::Transform;
using torvex::Vec2;
using torvex::Vec3;

float SpringFactor(float strength, float deltaTime) { return UIMath::SpringLerp(strength, deltaTime); }
float SpringFloat(float from, float to, float strength, float deltaTime) {
    return UIMath::SpringLerp(from, to, strength, deltaTime);
}
Vec2 SpringVec2(Vec2 from, Vec2 to, float strength, float deltaTime) {
    return UIMath::SpringLerp(from, to, strength, deltaTime);
}
Vec3 SpringVec3(Vec3 from, Vec3 to, float strength, float deltaTime) {
    return UIMath::SpringLerp(from, to, strength, deltaTime);
}
Quat SpringQuat(Quat from, Quat to, float strength, float deltaTime) {
    return UIMath::SpringLerp(from, to, strength, deltaTime);
}

Rect RectOwn(Transform* content) { return UIMath::CalculateUIRect(content); }
Rect RectOwnWith(Transform* content, bool considerInactive, bool considerChildren) {
    return UIMath::CalculateUIRect(content, considerInactive, considerChildren);
}
Rect RectIn(Transform* relativeTo, Transform* content) { return UIMath::CalculateUIRect(relativeTo, content); }
Rect RectInWith(Transform* relativeTo, Transform* content, bool considerInactive, bool considerChildren) {
    return UIMath::CalculateUIRect(relativeTo, content, considerInactive, considerChildren);
}

}  // namespace

void BindUiWidgets(luart::LuaState& state) {
    state.BeginModule(nullptr);
    luart::StaticLib<"UIMath">(state)
        .Fns<"SpringLerp", &SpringFactor, &SpringFloat, &SpringVec2, &SpringVec3, &SpringQuat>()
        .Fns<"CalculateUIRect", &RectOwn, &RectOwnWith, &RectIn, &RectInWith>()
        .End();
    // Runs before EndModule because BindWrapGrid declares its class without opening a root module
    // first. BindPackableWidgets, BindSortWidgets and BindTextHelpers open and close their own, so
    // they come after it.
    BindWrapGrid(state);
    state.EndModule();
    BindPackableWidgets(state);
    BindSortWidgets(state);
    BindChatWidgets(state);
    BindTextHelpers(state);
}

}  // namespace vask
