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

// A member function of a value, as a function of the value: Vec3.Magnitude(v).
template <class V, auto M>
auto Member(V v) {
    return (v.*M)();
}

// ---- Vec3 -----------------------------------------------------------------------------------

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


// ---- Quat -----------------------------------------------------------------------------------

// Euler(v) / Euler(x, y, z)
Quat EulerOf(Vec3 v) { return Quat::Euler(v); }
Quat EulerXyz(float x, float y, float z) { return Quat::Euler(x, y, z); }
// Mul(q, q) -> Quat / Mul(q, v) -> Vec3: told apart by the second value's type.
VASK_LUA_FN(QMul) {
    luart::CheckArgsCount(L, 2);
    const Quat q = Arg<Quat>(L, 1);
    if (luart::IsValueType<Quat>(L, 2)) luart::Push(L, q * Arg<Quat>(L, 2));
    else if (luart::IsValueType<Vec3>(L, 2)) luart::Push(L, q * Arg<Vec3>(L, 2));
    else luart::ThrowArgError(L, "Quat.Mul");
    return 1;
}

// ---- Rect -----------------------------------------------------------------------------------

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

}  // namespace

void BindValueTypes(luart::LuaState& state) {
    luart::Module<"Vec3">(state)
        .Fn<"Distance", &Vec3::Distance>()
        .Fn<"Dot", &Vec3::Dot>()
        .Fn<"Cross", &Vec3::Cross>()
        .Fn<"Angle", &Vec3::Angle>()
        .Fn<"Lerp", &Vec3::Lerp>()
        .Fn<"MoveTowards", &Vec3::MoveTowards>()
        .Fn<"Magnitude", &Member<Vec3, &Vec3::Magnitude>>()
        .Fn<"SqrMagnitude", &Member<Vec3, &Vec3::SqrMagnitude>>()
        .Fn<"Normalize", &Member<Vec3, &Vec3::Normalized>>()
        .Fn<"Project", &Vec3::Project>()
        .Raw("SmoothDamp", V3SmoothDamp)
        .End();
    luart::Module<"Vec2">(state)
        .Fn<"Distance", &Vec2::Distance>()
        .Fn<"Dot", &Vec2::Dot>()
        .Fn<"Angle", &Vec2::Angle>()
        .Fn<"Lerp", &Vec2::Lerp>()
        .Fn<"Magnitude", &Member<Vec2, &Vec2::Magnitude>>()
        .Fn<"Normalize", &Member<Vec2, &Vec2::Normalized>>()
        .End();
    luart::Module<"Vec4">(state)
        .Fn<"Lerp", &Vec4::Lerp>()
        .Fn<"Magnitude", &Member<Vec4, &Vec4::Magnitude>>()
        .End();
    luart::Module<"Quat">(state)
        .Fns<"Euler", &EulerOf, &EulerXyz>()
        .Fn<"AngleAxis", &Quat::AngleAxis>()
        .Fn<"EulerAngles", &Member<Quat, &Quat::EulerAngles>>()
        .Fn<"Inverse", static_cast<Quat (*)(const Quat&)>(&Quat::Inverse)>()
        .Fn<"Slerp", &Quat::Slerp>()
        .Fn<"Angle", &Quat::Angle>()
        .Raw("Mul", QMul)
        .End();
    luart::Module<"Color">(state).Fn<"Lerp", &Color::Lerp>().End();
    luart::Module<"Rect">(state).Raw("Contains", RectContains).Raw("Overlaps", RectOverlaps).End();
}

}  // namespace vask::bind
