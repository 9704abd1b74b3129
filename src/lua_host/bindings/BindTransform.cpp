// Transform and RectTransform, the Space and RectAxis enums and RectTransformUtility.

#include "lua_host/LuaTransformExtend.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Transform.h"
#include "platform/lua/EnumValue.h"

namespace vask::bind {

namespace {

using torvex::Quat;
using torvex::RectTransform;
using torvex::Space;
using torvex::Transform;
using torvex::Vec2;
using torvex::Vec3;

// An enumeration value of Space (numbers are taken as angles, not spaces).
bool IsSpace(lua_State* L, int pos) {
    auto* e = luart::ToObjectAs<luart::EnumValue>(L, pos);
    return e && e->Info() && e->Info()->type == typeid(Space);
}

// A variable of a value type over member functions: the getter, and the setter (none when
// Set is nullptr; RegRO registers only the getter).
template <class T, class V, auto Get, auto Set>
struct AccessorVar {
    static inline const char* name = "";
    static int GetBody(lua_State* L) {
        luart::Push(L, (Self<T>(L, name).*Get)());
        return 1;
    }
    static int SetBody(lua_State* L) {
        T& self = Self<T>(L, name);
        (self.*Set)(luart::CheckValue<V>(L, SetterValue(L)));
        return 0;
    }
};
// Read-write, the setter taking the value by reference or by value; read-only.
template <class T, class V, V (T::*Get)() const, void (T::*Set)(const V&)>
using ValueVar = AccessorVar<T, V, Get, Set>;
template <class T, class V, V (T::*Get)() const, void (T::*Set)(V)>
using ValueVarByValue = AccessorVar<T, V, Get, Set>;
template <class T, class V, V (T::*Get)() const>
using ReadVar = AccessorVar<T, V, Get, nullptr>;

template <class Var>
void RegRW(luart::LuaState& state, const char* name) {
    Var::name = name;
    state.RegVar(name, luart::Protect<&Var::GetBody>, luart::Protect<&Var::SetBody>);
}
template <class Var>
void RegRO(luart::LuaState& state, const char* name) {
    Var::name = name;
    state.RegVar(name, luart::Protect<&Var::GetBody>, nullptr);
}

// ---- Transform: hierarchy -------------------------------------------------------------------

VASK_LUA_FN(TrGetParent) {
    luart::Push(L, Self<Transform>(L, "parent").parent());
    return 1;
}
VASK_LUA_FN(TrSetParentVar) {
    Transform& self = Self<Transform>(L, "parent");
    self.SetParent(luart::CheckObject<Transform>(L, 2));
    return 0;
}
VASK_LUA_FN(TrGetRoot) {
    luart::Push(L, Self<Transform>(L, "root").root());
    return 1;
}
VASK_LUA_FN(TrGetChildCount) {
    lua_pushnumber(L, Self<Transform>(L, "childCount").childCount());
    return 1;
}
VASK_LUA_FN(TrGetHasChanged) {
    luart::Push(L, Self<Transform>(L, "hasChanged").hasChanged());
    return 1;
}
VASK_LUA_FN(TrSetHasChanged) {
    Transform& self = Self<Transform>(L, "hasChanged");
    self.SetHasChanged(luart::CheckBoolean(L, 2));
    return 0;
}
// SetParent(parent) / SetParent(parent, worldPositionStays)
VASK_LUA_FN(TrSetParent) {
    const int n = lua_gettop(L);
    if (n == 2 && luart::MatchArgs<Transform, Transform>(L, 1)) {
        Self<Transform>(L, "SetParent").SetParent(luart::CheckObject<Transform>(L, 2));
    } else if (n == 3 && luart::MatchArgs<Transform, Transform, bool>(L, 1)) {
        Self<Transform>(L, "SetParent").SetParent(luart::CheckObject<Transform>(L, 2), luart::CheckBoolean(L, 3));
    } else {
        luart::ThrowArgError(L, "Transform.SetParent");
    }
    return 0;
}
VASK_LUA_FN(TrGetChild) {
    luart::CheckArgsCount(L, 2);
    Transform& self = Self<Transform>(L, "GetChild");
    luart::Push(L, self.GetChild(luart::CheckInt32(L, 2)));
    return 1;
}
VASK_LUA_FN(TrFind) {
    luart::CheckArgsCount(L, 2);
    Transform& self = Self<Transform>(L, "Find");
    auto path = luart::CheckString(L, 2);
    if (!path) throw corelib::ArgumentNullException("name");
    luart::Push(L, self.Find(*path));
    return 1;
}
VASK_LUA_FN(TrGetSiblingIndex) {
    luart::CheckArgsCount(L, 1);
    lua_pushnumber(L, Self<Transform>(L, "GetSiblingIndex").GetSiblingIndex());
    return 1;
}
VASK_LUA_FN(TrSetSiblingIndex) {
    luart::CheckArgsCount(L, 2);
    Transform& self = Self<Transform>(L, "SetSiblingIndex");
    self.SetSiblingIndex(luart::CheckInt32(L, 2));
    return 0;
}
VASK_LUA_FN(TrSetAsFirstSibling) {
    luart::CheckArgsCount(L, 1);
    Self<Transform>(L, "SetAsFirstSibling").SetAsFirstSibling();
    return 0;
}
VASK_LUA_FN(TrSetAsLastSibling) {
    luart::CheckArgsCount(L, 1);
    Self<Transform>(L, "SetAsLastSibling").SetAsLastSibling();
    return 0;
}
VASK_LUA_FN(TrIsChildOf) {
    luart::CheckArgsCount(L, 2);
    Transform& self = Self<Transform>(L, "IsChildOf");
    luart::Push(L, self.IsChildOf(luart::CheckObject<Transform>(L, 2)));
    return 1;
}
VASK_LUA_FN(TrDetachChildren) {
    luart::CheckArgsCount(L, 1);
    Self<Transform>(L, "DetachChildren").DetachChildren();
    return 0;
}

// ---- Transform: placement -------------------------------------------------------------------

// (self, Vec3) or (self, x, y, z): the point argument of the Transform* functions.
template <Vec3 (Transform::*Fn)(const Vec3&) const>
struct PointFn {
    static inline const char* name = "";
    static int Body(lua_State* L) {
        const int n = lua_gettop(L);
        Vec3 p;
        if (n == 2 && luart::MatchArgs<Transform, Vec3>(L, 1)) {
            p = luart::CheckValue<Vec3>(L, 2);
        } else if (n == 4 && luart::MatchArgs<Transform, float, float, float>(L, 1)) {
            p = Vec3(luart::CheckFloat(L, 2), luart::CheckFloat(L, 3), luart::CheckFloat(L, 4));
        } else {
            luart::ThrowArgError(L, std::string("Transform.") + name);
        }
        luart::Push(L, (Self<Transform>(L, name).*Fn)(p));
        return 1;
    }
};
template <Vec3 (Transform::*Fn)(const Vec3&) const>
void RegPointFn(luart::LuaState& state, const char* name) {
    PointFn<Fn>::name = name;
    state.RegFunction(name, luart::Protect<&PointFn<Fn>::Body>);
}

// Translate(v) / (v, space) / (x, y, z) / (x, y, z, space)
VASK_LUA_FN(TrTranslate) {
    const int n = lua_gettop(L);
    Vec3 v;
    Space space = Space::Self;
    if (n == 2 && luart::MatchArgs<Transform, Vec3>(L, 1)) {
        v = luart::CheckValue<Vec3>(L, 2);
    } else if (n == 3 && luart::MatchArgs<Transform, Vec3>(L, 1) && IsSpace(L, 3)) {
        v = luart::CheckValue<Vec3>(L, 2);
        space = luart::CheckEnum<Space>(L, 3);
    } else if (n == 4 && luart::MatchArgs<Transform, float, float, float>(L, 1)) {
        v = Vec3(luart::CheckFloat(L, 2), luart::CheckFloat(L, 3), luart::CheckFloat(L, 4));
    } else if (n == 5 && luart::MatchArgs<Transform, float, float, float>(L, 1) && IsSpace(L, 5)) {
        v = Vec3(luart::CheckFloat(L, 2), luart::CheckFloat(L, 3), luart::CheckFloat(L, 4));
        space = luart::CheckEnum<Space>(L, 5);
    } else {
        luart::ThrowArgError(L, "Transform.Translate");
    }
    Self<Transform>(L, "Translate").Translate(v, space);
    return 0;
}

// Rotate(euler) / (euler, space) / (axis, angle) / (axis, angle, space) / (x, y, z) /
// (x, y, z, space). A Space value is told from an angle by its type.
VASK_LUA_FN(TrRotate) {
    const int n = lua_gettop(L);
    Transform& self = Self<Transform>(L, "Rotate");
    if (n == 2 && luart::MatchArgs<Transform, Vec3>(L, 1)) {
        self.Rotate(luart::CheckValue<Vec3>(L, 2));
    } else if (n == 3 && luart::MatchArgs<Transform, Vec3>(L, 1) && IsSpace(L, 3)) {
        self.Rotate(luart::CheckValue<Vec3>(L, 2), luart::CheckEnum<Space>(L, 3));
    } else if (n == 3 && luart::MatchArgs<Transform, Vec3, float>(L, 1)) {
        self.Rotate(luart::CheckValue<Vec3>(L, 2), luart::CheckFloat(L, 3));
    } else if (n == 4 && luart::MatchArgs<Transform, Vec3, float>(L, 1) && IsSpace(L, 4)) {
        self.Rotate(luart::CheckValue<Vec3>(L, 2), luart::CheckFloat(L, 3), luart::CheckEnum<Space>(L, 4));
    } else if (n == 4 && luart::MatchArgs<Transform, float, float, float>(L, 1)) {
        self.Rotate(Vec3(luart::CheckFloat(L, 2), luart::CheckFloat(L, 3), luart::CheckFloat(L, 4)));
    } else if (n == 5 && luart::MatchArgs<Transform, float, float, float>(L, 1) && IsSpace(L, 5)) {
        self.Rotate(Vec3(luart::CheckFloat(L, 2), luart::CheckFloat(L, 3), luart::CheckFloat(L, 4)),
                    luart::CheckEnum<Space>(L, 5));
    } else {
        luart::ThrowArgError(L, "Transform.Rotate");
    }
    return 0;
}
VASK_LUA_FN(TrRotateAround) {
    luart::CheckArgsCount(L, 4);
    Transform& self = Self<Transform>(L, "RotateAround");
    self.RotateAround(luart::CheckValue<Vec3>(L, 2), luart::CheckValue<Vec3>(L, 3), luart::CheckFloat(L, 4));
    return 0;
}
// LookAt(point | target [, worldUp]); a Vec3 is tested before a transform.
VASK_LUA_FN(TrLookAt) {
    const int n = lua_gettop(L);
    Transform& self = Self<Transform>(L, "LookAt");
    Vec3 up = Vec3::Up();
    if ((n == 2 || n == 3) && luart::IsValueType<Vec3>(L, 2)) {
        if (n == 3) up = luart::CheckValue<Vec3>(L, 3);
        self.LookAt(luart::CheckValue<Vec3>(L, 2), up);
    } else if ((n == 2 || n == 3) && lua_type(L, 2) == LUA_TUSERDATA && luart::MatchArgs<Transform>(L, 2)) {
        if (n == 3) up = luart::CheckValue<Vec3>(L, 3);
        Transform* target = luart::CheckObject<Transform>(L, 2);
        if (!target) ThrowNilMember("position");
        self.LookAt(target->position(), up);
    } else {
        luart::ThrowArgError(L, "Transform.LookAt");
    }
    return 0;
}
VASK_LUA_FN(TrSetPositionAndRotation) {
    luart::CheckArgsCount(L, 3);
    Transform& self = Self<Transform>(L, "SetPositionAndRotation");
    self.SetPositionAndRotation(luart::CheckValue<Vec3>(L, 2), luart::CheckValue<Quat>(L, 3));
    return 0;
}
VASK_LUA_FN(TrSetLocalPositionAndRotation) {
    luart::CheckArgsCount(L, 3);
    Transform& self = Self<Transform>(L, "SetLocalPositionAndRotation");
    self.SetLocalPositionAndRotation(luart::CheckValue<Vec3>(L, 2), luart::CheckValue<Quat>(L, 3));
    return 0;
}

// ---- RectTransform --------------------------------------------------------------------------

VASK_LUA_FN(RtSetSizeWithCurrentAnchors) {
    luart::CheckArgsCount(L, 3);
    RectTransform& self = Self<RectTransform>(L, "SetSizeWithCurrentAnchors");
    self.SetSizeWithCurrentAnchors(luart::CheckEnum<torvex::RectAxis>(L, 2), luart::CheckFloat(L, 3));
    return 0;
}

// GetLocalCorners(self) -> a table of 4 Vec3; GetLocalCorners(self, corners) fills a Lua
// table (1..4) or a native array (0..3) in place.
template <std::array<Vec3, 4> (RectTransform::*Fn)() const>
int CornersBody(lua_State* L, const char* name) {
    const int n = lua_gettop(L);
    if (n != 1 && n != 2) luart::ThrowArgError(L, std::string("RectTransform.") + name);
    const std::array<Vec3, 4> corners = (Self<RectTransform>(L, name).*Fn)();
    if (n == 1) {
        luart::PushList(L, corners);
        return 1;
    }
    if (lua_istable(L, 2)) {
        for (int i = 0; i < 4; ++i) {
            luart::Push(L, corners[i]);
            lua_rawseti(L, 2, i + 1);
        }
        return 0;
    }
    auto* array = luart::ToObjectAs<luart::NativeArray>(L, 2);
    if (!array) luart::ThrowArgError(L, std::string("RectTransform.") + name);
    if (array->Length() < 4)
        throw corelib::ArgumentException("Calling " + std::string(name) + " with an array that is null or has less than 4 elements.");
    for (int i = 0; i < 4; ++i) {
        luart::Push(L, corners[i]);
        array->SetItem(L, i, lua_gettop(L));
        lua_pop(L, 1);
    }
    return 0;
}
VASK_LUA_FN(RtGetLocalCorners) { return CornersBody<&RectTransform::GetLocalCorners>(L, "GetLocalCorners"); }
VASK_LUA_FN(RtGetWorldCorners) { return CornersBody<&RectTransform::GetWorldCorners>(L, "GetWorldCorners"); }

// ---- RectTransformUtility -------------------------------------------------------------------

// (rect, screenPoint, camera) -> hit, point   (the point is an out parameter of `convert`)
template <typename Point, typename Convert>
int ScreenPointBody(lua_State* L, Convert convert) {
    luart::CheckArgsCount(L, 3);
    RectTransform* rect = luart::CheckObject<RectTransform>(L, 1);
    if (!rect) throw corelib::ArgumentNullException("rect");
    Point point;
    const bool hit = convert(*rect, luart::CheckValue<Vec2>(L, 2), luart::CheckObject<torvex::Component>(L, 3), point);
    luart::Push(L, hit);
    luart::Push(L, point);
    return 2;
}
VASK_LUA_FN(RtuScreenPointToLocalPointInRectangle) {
    return ScreenPointBody<Vec2>(L, &torvex::ScreenPointToLocalPointInRectangle);
}
VASK_LUA_FN(RtuScreenPointToWorldPointInRectangle) {
    return ScreenPointBody<Vec3>(L, &torvex::ScreenPointToWorldPointInRectangle);
}
// (rect, screenPoint) / (rect, screenPoint, camera)
VASK_LUA_FN(RtuRectangleContainsScreenPoint) {
    const int n = lua_gettop(L);
    if ((n != 2 && n != 3) || !luart::MatchArgs<RectTransform, Vec2>(L, 1))
        luart::ThrowArgError(L, "RectTransformUtility.RectangleContainsScreenPoint");
    RectTransform* rect = luart::CheckObject<RectTransform>(L, 1);
    if (!rect) throw corelib::ArgumentNullException("rect");
    const torvex::Component* camera = n == 3 ? luart::CheckObject<torvex::Component>(L, 3) : nullptr;
    luart::Push(L, torvex::RectangleContainsScreenPoint(*rect, luart::CheckValue<Vec2>(L, 2), camera));
    return 1;
}

}  // namespace

void BindTransform(luart::LuaState& state) {
    state.BeginEnum<Space>("Space");
    state.RegEnumValue("World", static_cast<int32_t>(Space::World));
    state.RegEnumValue("Self", static_cast<int32_t>(Space::Self));
    state.EndEnum();

    OpenClass<Transform, torvex::Component>(state, "Transform");
    RegRW<ValueVar<Transform, Vec3, &Transform::position, &Transform::SetPosition>>(state, "position");
    RegRW<ValueVar<Transform, Vec3, &Transform::localPosition, &Transform::SetLocalPosition>>(state, "localPosition");
    RegRW<ValueVar<Transform, Quat, &Transform::rotation, &Transform::SetRotation>>(state, "rotation");
    RegRW<ValueVar<Transform, Quat, &Transform::localRotation, &Transform::SetLocalRotation>>(state, "localRotation");
    RegRW<ValueVar<Transform, Vec3, &Transform::localScale, &Transform::SetLocalScale>>(state, "localScale");
    RegRW<ValueVar<Transform, Vec3, &Transform::eulerAngles, &Transform::SetEulerAngles>>(state, "eulerAngles");
    RegRW<ValueVar<Transform, Vec3, &Transform::localEulerAngles, &Transform::SetLocalEulerAngles>>(state,
                                                                                                   "localEulerAngles");
    RegRO<ReadVar<Transform, Vec3, &Transform::lossyScale>>(state, "lossyScale");
    RegRO<ReadVar<Transform, Vec3, &Transform::right>>(state, "right");
    RegRO<ReadVar<Transform, Vec3, &Transform::up>>(state, "up");
    RegRO<ReadVar<Transform, Vec3, &Transform::forward>>(state, "forward");
    state.RegVar("parent", TrGetParent, TrSetParentVar);
    state.RegVar("root", TrGetRoot, nullptr);
    state.RegVar("childCount", TrGetChildCount, nullptr);
    state.RegVar("hasChanged", TrGetHasChanged, TrSetHasChanged);
    state.RegFunction("SetParent", TrSetParent);
    state.RegFunction("GetChild", TrGetChild);
    state.RegFunction("Find", TrFind);
    state.RegFunction("GetSiblingIndex", TrGetSiblingIndex);
    state.RegFunction("SetSiblingIndex", TrSetSiblingIndex);
    state.RegFunction("SetAsFirstSibling", TrSetAsFirstSibling);
    state.RegFunction("SetAsLastSibling", TrSetAsLastSibling);
    state.RegFunction("IsChildOf", TrIsChildOf);
    state.RegFunction("DetachChildren", TrDetachChildren);
    RegPointFn<&Transform::TransformPoint>(state, "TransformPoint");
    RegPointFn<&Transform::InverseTransformPoint>(state, "InverseTransformPoint");
    RegPointFn<&Transform::TransformDirection>(state, "TransformDirection");
    RegPointFn<&Transform::InverseTransformDirection>(state, "InverseTransformDirection");
    RegPointFn<&Transform::TransformVector>(state, "TransformVector");
    RegPointFn<&Transform::InverseTransformVector>(state, "InverseTransformVector");
    state.RegFunction("Translate", TrTranslate);
    state.RegFunction("Rotate", TrRotate);
    state.RegFunction("RotateAround", TrRotateAround);
    state.RegFunction("LookAt", TrLookAt);
    state.RegFunction("SetPositionAndRotation", TrSetPositionAndRotation);
    state.RegFunction("SetLocalPositionAndRotation", TrSetLocalPositionAndRotation);
    LuaTransformExtend::Register(state);
    state.EndClass();

    state.BeginEnum<torvex::RectAxis>("RectAxis");
    state.RegEnumValue("Horizontal", static_cast<int32_t>(torvex::RectAxis::Horizontal));
    state.RegEnumValue("Vertical", static_cast<int32_t>(torvex::RectAxis::Vertical));
    state.EndEnum();

    OpenClass<RectTransform, Transform>(state, "RectTransform");
    RegRW<ValueVarByValue<RectTransform, Vec2, &RectTransform::anchorMin, &RectTransform::SetAnchorMin>>(state,
                                                                                                       "anchorMin");
    RegRW<ValueVarByValue<RectTransform, Vec2, &RectTransform::anchorMax, &RectTransform::SetAnchorMax>>(state,
                                                                                                       "anchorMax");
    RegRW<ValueVarByValue<RectTransform, Vec2, &RectTransform::pivot, &RectTransform::SetPivot>>(state, "pivot");
    RegRW<ValueVarByValue<RectTransform, Vec2, &RectTransform::sizeDelta, &RectTransform::SetSizeDelta>>(state,
                                                                                                       "sizeDelta");
    RegRW<ValueVarByValue<RectTransform, Vec2, &RectTransform::anchoredPosition,
                          &RectTransform::SetAnchoredPosition>>(state, "anchoredPosition");
    RegRW<ValueVar<RectTransform, Vec3, &RectTransform::anchoredPosition3D, &RectTransform::SetAnchoredPosition3D>>(
        state, "anchoredPosition3D");
    RegRW<ValueVarByValue<RectTransform, Vec2, &RectTransform::offsetMin, &RectTransform::SetOffsetMin>>(state,
                                                                                                       "offsetMin");
    RegRW<ValueVarByValue<RectTransform, Vec2, &RectTransform::offsetMax, &RectTransform::SetOffsetMax>>(state,
                                                                                                       "offsetMax");
    RegRO<ReadVar<RectTransform, torvex::Rect, &RectTransform::rect>>(state, "rect");
    state.RegFunction("SetSizeWithCurrentAnchors", RtSetSizeWithCurrentAnchors);
    state.RegFunction("GetLocalCorners", RtGetLocalCorners);
    state.RegFunction("GetWorldCorners", RtGetWorldCorners);
    state.EndClass();

    state.BeginStaticLibs("RectTransformUtility");
    state.RegFunction("ScreenPointToLocalPointInRectangle", RtuScreenPointToLocalPointInRectangle);
    state.RegFunction("ScreenPointToWorldPointInRectangle", RtuScreenPointToWorldPointInRectangle);
    state.RegFunction("RectangleContainsScreenPoint", RtuRectangleContainsScreenPoint);
    state.EndStaticLibs();
}

}  // namespace vask::bind
