// Native functions of the value types, added to the bootstrap's Vec2, Vec3, Vec4, Quat, Color
// and Rect tables once the state has started.

#include <initializer_list>
#include <limits>
#include <utility>

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/Time.h"

namespace vask::bind {

namespace {

using torvex::Color;
using torvex::Quat;
using torvex::Rect;
using torvex::Vec2;
using torvex::Vec3;
using torvex::Vec4;

template <class V>
V Arg(lua_State* L, int pos) {
    return luart::CheckValue<V>(L, pos);
}

// ---- Vec3 -----------------------------------------------------------------------------------

VASK_LUA_FN(V3Distance) {
    luart::CheckArgsCount(L, 2);
    lua_pushnumber(L, Vec3::Distance(Arg<Vec3>(L, 1), Arg<Vec3>(L, 2)));
    return 1;
}
VASK_LUA_FN(V3Dot) {
    luart::CheckArgsCount(L, 2);
    lua_pushnumber(L, Vec3::Dot(Arg<Vec3>(L, 1), Arg<Vec3>(L, 2)));
    return 1;
}
VASK_LUA_FN(V3Cross) {
    luart::CheckArgsCount(L, 2);
    luart::Push(L, Vec3::Cross(Arg<Vec3>(L, 1), Arg<Vec3>(L, 2)));
    return 1;
}
VASK_LUA_FN(V3Angle) {
    luart::CheckArgsCount(L, 2);
    lua_pushnumber(L, Vec3::Angle(Arg<Vec3>(L, 1), Arg<Vec3>(L, 2)));
    return 1;
}
VASK_LUA_FN(V3Lerp) {
    luart::CheckArgsCount(L, 3);
    luart::Push(L, Vec3::Lerp(Arg<Vec3>(L, 1), Arg<Vec3>(L, 2), luart::CheckFloat(L, 3)));
    return 1;
}
VASK_LUA_FN(V3MoveTowards) {
    luart::CheckArgsCount(L, 3);
    luart::Push(L, Vec3::MoveTowards(Arg<Vec3>(L, 1), Arg<Vec3>(L, 2), luart::CheckFloat(L, 3)));
    return 1;
}
VASK_LUA_FN(V3Magnitude) {
    luart::CheckArgsCount(L, 1);
    lua_pushnumber(L, Arg<Vec3>(L, 1).Magnitude());
    return 1;
}
VASK_LUA_FN(V3SqrMagnitude) {
    luart::CheckArgsCount(L, 1);
    lua_pushnumber(L, Arg<Vec3>(L, 1).SqrMagnitude());
    return 1;
}
VASK_LUA_FN(V3Normalize) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, Arg<Vec3>(L, 1).Normalized());
    return 1;
}
VASK_LUA_FN(V3Project) {
    luart::CheckArgsCount(L, 2);
    luart::Push(L, Vec3::Project(Arg<Vec3>(L, 1), Arg<Vec3>(L, 2)));
    return 1;
}
// SmoothDamp(current, target, velocity, smoothTime [, maxSpeed [, deltaTime]]) -> value,
// velocity (the velocity is a ref parameter, returned as the second result)
VASK_LUA_FN(V3SmoothDamp) {
    const int n = lua_gettop(L);
    if (n < 4 || n > 6) luart::ThrowArgError(L, "Vec3.SmoothDamp");
    Vec3 velocity = Arg<Vec3>(L, 3);
    const float maxSpeed = n >= 5 ? luart::CheckFloat(L, 5) : std::numeric_limits<float>::infinity();
    const float dt = n == 6 ? luart::CheckFloat(L, 6) : torvex::Time::deltaTime();
    Vec3 v = Vec3::SmoothDamp(Arg<Vec3>(L, 1), Arg<Vec3>(L, 2), velocity, luart::CheckFloat(L, 4), maxSpeed, dt);
    luart::Push(L, v);
    luart::Push(L, velocity);
    return 2;
}

// ---- Vec2 / Vec4 ----------------------------------------------------------------------------

VASK_LUA_FN(V2Distance) {
    luart::CheckArgsCount(L, 2);
    lua_pushnumber(L, Vec2::Distance(Arg<Vec2>(L, 1), Arg<Vec2>(L, 2)));
    return 1;
}
VASK_LUA_FN(V2Dot) {
    luart::CheckArgsCount(L, 2);
    lua_pushnumber(L, Vec2::Dot(Arg<Vec2>(L, 1), Arg<Vec2>(L, 2)));
    return 1;
}
VASK_LUA_FN(V2Angle) {
    luart::CheckArgsCount(L, 2);
    lua_pushnumber(L, Vec2::Angle(Arg<Vec2>(L, 1), Arg<Vec2>(L, 2)));
    return 1;
}
VASK_LUA_FN(V2Lerp) {
    luart::CheckArgsCount(L, 3);
    luart::Push(L, Vec2::Lerp(Arg<Vec2>(L, 1), Arg<Vec2>(L, 2), luart::CheckFloat(L, 3)));
    return 1;
}
VASK_LUA_FN(V2Magnitude) {
    luart::CheckArgsCount(L, 1);
    lua_pushnumber(L, Arg<Vec2>(L, 1).Magnitude());
    return 1;
}
VASK_LUA_FN(V2Normalize) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, Arg<Vec2>(L, 1).Normalized());
    return 1;
}
VASK_LUA_FN(V4Lerp) {
    luart::CheckArgsCount(L, 3);
    luart::Push(L, Vec4::Lerp(Arg<Vec4>(L, 1), Arg<Vec4>(L, 2), luart::CheckFloat(L, 3)));
    return 1;
}
VASK_LUA_FN(V4Magnitude) {
    luart::CheckArgsCount(L, 1);
    lua_pushnumber(L, Arg<Vec4>(L, 1).Magnitude());
    return 1;
}

// ---- Quat -----------------------------------------------------------------------------------

// Euler(v) / Euler(x, y, z)
VASK_LUA_FN(QEuler) {
    const int n = lua_gettop(L);
    if (n == 1 && luart::IsValueType<Vec3>(L, 1)) {
        luart::Push(L, Quat::Euler(Arg<Vec3>(L, 1)));
    } else if (n == 3 && luart::MatchArgs<float, float, float>(L, 1)) {
        luart::Push(L, Quat::Euler(luart::CheckFloat(L, 1), luart::CheckFloat(L, 2), luart::CheckFloat(L, 3)));
    } else {
        luart::ThrowArgError(L, "Quat.Euler");
    }
    return 1;
}
VASK_LUA_FN(QAngleAxis) {
    luart::CheckArgsCount(L, 2);
    luart::Push(L, Quat::AngleAxis(luart::CheckFloat(L, 1), Arg<Vec3>(L, 2)));
    return 1;
}
VASK_LUA_FN(QEulerAngles) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, Arg<Quat>(L, 1).EulerAngles());
    return 1;
}
VASK_LUA_FN(QInverse) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, Quat::Inverse(Arg<Quat>(L, 1)));
    return 1;
}
VASK_LUA_FN(QSlerp) {
    luart::CheckArgsCount(L, 3);
    luart::Push(L, Quat::Slerp(Arg<Quat>(L, 1), Arg<Quat>(L, 2), luart::CheckFloat(L, 3)));
    return 1;
}
VASK_LUA_FN(QAngle) {
    luart::CheckArgsCount(L, 2);
    lua_pushnumber(L, Quat::Angle(Arg<Quat>(L, 1), Arg<Quat>(L, 2)));
    return 1;
}
// Mul(q, q) -> Quat / Mul(q, v) -> Vec3: told apart by the second value's type.
VASK_LUA_FN(QMul) {
    luart::CheckArgsCount(L, 2);
    const Quat q = Arg<Quat>(L, 1);
    if (luart::IsValueType<Quat>(L, 2)) luart::Push(L, q * Arg<Quat>(L, 2));
    else if (luart::IsValueType<Vec3>(L, 2)) luart::Push(L, q * Arg<Vec3>(L, 2));
    else luart::ThrowArgError(L, "Quat.Mul");
    return 1;
}

// ---- Color / Rect ---------------------------------------------------------------------------

VASK_LUA_FN(ColLerp) {
    luart::CheckArgsCount(L, 3);
    luart::Push(L, Color::Lerp(Arg<Color>(L, 1), Arg<Color>(L, 2), luart::CheckFloat(L, 3)));
    return 1;
}
// Contains(rect, point [, allowInverse]): a Vec2 or a Vec3 point.
VASK_LUA_FN(RectContains) {
    const int n = lua_gettop(L);
    if (n != 2 && n != 3) luart::ThrowArgError(L, "Rect.Contains");
    const Rect r = Arg<Rect>(L, 1);
    const bool allowInverse = n == 3 && luart::CheckBoolean(L, 3);
    if (luart::IsValueType<Vec2>(L, 2)) luart::Push(L, r.Contains(Arg<Vec2>(L, 2), allowInverse));
    else if (luart::IsValueType<Vec3>(L, 2)) luart::Push(L, r.Contains(Arg<Vec3>(L, 2), allowInverse));
    else luart::ThrowArgError(L, "Rect.Contains");
    return 1;
}
VASK_LUA_FN(RectOverlaps) {
    const int n = lua_gettop(L);
    if (n != 2 && n != 3) luart::ThrowArgError(L, "Rect.Overlaps");
    luart::Push(L, Arg<Rect>(L, 1).Overlaps(Arg<Rect>(L, 2), n == 3 && luart::CheckBoolean(L, 3)));
    return 1;
}

void Module(luart::LuaState& state, const char* name, std::initializer_list<std::pair<const char*, lua_CFunction>> fns) {
    state.BeginModule(name);
    for (const auto& [fnName, fn] : fns) state.RegFunction(fnName, fn);
    state.EndModule();
}

}  // namespace

void BindValueTypes(luart::LuaState& state) {
    Module(state, "Vec3",
           {{"Distance", V3Distance}, {"Dot", V3Dot}, {"Cross", V3Cross}, {"Angle", V3Angle}, {"Lerp", V3Lerp},
            {"MoveTowards", V3MoveTowards}, {"Magnitude", V3Magnitude}, {"SqrMagnitude", V3SqrMagnitude},
            {"Normalize", V3Normalize}, {"Project", V3Project}, {"SmoothDamp", V3SmoothDamp}});
    Module(state, "Vec2",
           {{"Distance", V2Distance}, {"Dot", V2Dot}, {"Angle", V2Angle}, {"Lerp", V2Lerp},
            {"Magnitude", V2Magnitude}, {"Normalize", V2Normalize}});
    Module(state, "Vec4", {{"Lerp", V4Lerp}, {"Magnitude", V4Magnitude}});
    Module(state, "Quat",
           {{"Euler", QEuler}, {"AngleAxis", QAngleAxis}, {"EulerAngles", QEulerAngles}, {"Inverse", QInverse},
            {"Slerp", QSlerp}, {"Angle", QAngle}, {"Mul", QMul}});
    Module(state, "Color", {{"Lerp", ColLerp}});
    Module(state, "Rect", {{"Contains", RectContains}, {"Overlaps", RectOverlaps}});
}

}  // namespace vask::bind
