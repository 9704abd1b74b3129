#pragma once
// Overload selection by argument count, then by type, in the order the caller tests them:
//
//   if (n == 2 && MatchArgs<Vec3, double>(L, 1)) ...       // Vec3 before an object
//   else if (n == 2 && MatchArgs<Transform, double>(L, 1)) ...
//   else ThrowArgError(L, "Class.Method");

#include <string>
#include <type_traits>

#include "platform/lua/LuaFunction.h"
#include "platform/lua/LuaTable.h"
#include "platform/lua/Stack.h"
#include "platform/lua/ValueTypes.h"

namespace luart {

template <class T>
struct IsValueTypeTag : std::false_type {};
template <>
struct IsValueTypeTag<torvex::Vec2> : std::true_type {};
template <>
struct IsValueTypeTag<torvex::Vec3> : std::true_type {};
template <>
struct IsValueTypeTag<torvex::Vec4> : std::true_type {};
template <>
struct IsValueTypeTag<torvex::Quat> : std::true_type {};
template <>
struct IsValueTypeTag<torvex::Color> : std::true_type {};
template <>
struct IsValueTypeTag<torvex::Bounds> : std::true_type {};
template <>
struct IsValueTypeTag<torvex::Rect> : std::true_type {};

// Whether the value at pos would pass the check for T: numbers (numeric strings pass), a Lua
// boolean, a string (or nil, or a native string), a function or table (or nil), a value type,
// an enum value or number, or a native object of class T (or nil).
template <class T>
bool IsArg(lua_State* L, int pos) {
    if constexpr (std::is_same_v<T, bool>) {
        return lua_type(L, pos) == LUA_TBOOLEAN;
    } else if constexpr (std::is_arithmetic_v<T>) {
        return lua_isnumber(L, pos) != 0;
    } else if constexpr (std::is_enum_v<T>) {
        return lua_type(L, pos) == LUA_TNUMBER || ToObjectAs<EnumValue>(L, pos) != nullptr;
    } else if constexpr (std::is_same_v<T, std::string>) {
        int t = lua_type(L, pos);
        return t == LUA_TSTRING || t == LUA_TNIL || ToObjectAs<NativeString>(L, pos) != nullptr;
    } else if constexpr (std::is_same_v<T, LuaFunction>) {
        return lua_isfunction(L, pos) || lua_isnil(L, pos);
    } else if constexpr (std::is_same_v<T, LuaTable>) {
        return lua_istable(L, pos) || lua_isnil(L, pos);
    } else if constexpr (IsValueTypeTag<T>::value) {
        return IsValueType<T>(L, pos);
    } else {
        static_assert(std::is_base_of_v<corelib::Object, T>, "no Lua argument test for this type");
        return IsObject<T>(L, pos);
    }
}

// True when the arguments from `first` on match T... in order.
template <class... T>
bool MatchArgs(lua_State* L, int first) {
    int pos = first;
    return (IsArg<T>(L, pos++) && ...);
}

}  // namespace luart
