#pragma once
// Typed push, check and read of the engine's value types (Vec2, Vec3, Vec4, Quat, Color,
// Bounds, Rect). They cross by value as the bootstrap's Lua value-type tables. Each type's
// routines sit in StackTraits<T> so that the host can replace them (the Rect entries are
// patched that way).

#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Quat.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/ValueType.h"

namespace luart {

template <class T>
struct ValueTypeOf;
#define LUART_VALUE_TYPE(T, N)                                      \
    template <>                                                     \
    struct ValueTypeOf<T> {                                         \
        static constexpr ValueType value = ValueType::N;            \
    };
LUART_VALUE_TYPE(torvex::Vec3, Vec3)
LUART_VALUE_TYPE(torvex::Quat, Quat)
LUART_VALUE_TYPE(torvex::Vec2, Vec2)
LUART_VALUE_TYPE(torvex::Color, Color)
LUART_VALUE_TYPE(torvex::Vec4, Vec4)
LUART_VALUE_TYPE(torvex::Bounds, Bounds)
LUART_VALUE_TYPE(torvex::Rect, Rect)
#undef LUART_VALUE_TYPE

// Default routines, defined for the value types above.
template <class T>
void DefaultPush(lua_State* L, const T& v);
template <class T>
T DefaultCheck(lua_State* L, int pos);  // type error naming the type unless it is one
template <class T>
T DefaultRead(lua_State* L, int pos);   // no check
#define LUART_DECLARE_DEFAULTS(T)                                   \
    template <>                                                     \
    void DefaultPush<T>(lua_State * L, const T& v);                 \
    template <>                                                     \
    T DefaultCheck<T>(lua_State * L, int pos);                      \
    template <>                                                     \
    T DefaultRead<T>(lua_State * L, int pos);
LUART_DECLARE_DEFAULTS(torvex::Vec2)
LUART_DECLARE_DEFAULTS(torvex::Vec3)
LUART_DECLARE_DEFAULTS(torvex::Vec4)
LUART_DECLARE_DEFAULTS(torvex::Quat)
LUART_DECLARE_DEFAULTS(torvex::Color)
LUART_DECLARE_DEFAULTS(torvex::Bounds)
LUART_DECLARE_DEFAULTS(torvex::Rect)
#undef LUART_DECLARE_DEFAULTS

template <class T>
struct StackTraits {
    static inline void (*push)(lua_State*, const T&) = &DefaultPush<T>;
    static inline T (*check)(lua_State*, int) = &DefaultCheck<T>;
    static inline T (*read)(lua_State*, int) = &DefaultRead<T>;
};

// The value at pos is a value of T (its value-type number matches).
template <class T>
bool IsValueType(lua_State* L, int pos) {
    return GetValueType(L, pos) == static_cast<int>(ValueTypeOf<T>::value);
}
// Nil, or a value of T.
template <class T>
bool IsOptionalValueType(lua_State* L, int pos) {
    return lua_isnil(L, pos) || IsValueType<T>(L, pos);
}
template <class T>
T CheckValue(lua_State* L, int pos) {
    return StackTraits<T>::check(L, pos);
}
template <class T>
T ReadValue(lua_State* L, int pos) {
    return StackTraits<T>::read(L, pos);
}

inline void Push(lua_State* L, const torvex::Vec2& v) { StackTraits<torvex::Vec2>::push(L, v); }
inline void Push(lua_State* L, const torvex::Vec3& v) { StackTraits<torvex::Vec3>::push(L, v); }
inline void Push(lua_State* L, const torvex::Vec4& v) { StackTraits<torvex::Vec4>::push(L, v); }
inline void Push(lua_State* L, const torvex::Quat& v) { StackTraits<torvex::Quat>::push(L, v); }
inline void Push(lua_State* L, const torvex::Color& v) { StackTraits<torvex::Color>::push(L, v); }
inline void Push(lua_State* L, const torvex::Bounds& v) { StackTraits<torvex::Bounds>::push(L, v); }
inline void Push(lua_State* L, const torvex::Rect& v) { StackTraits<torvex::Rect>::push(L, v); }

// Vec3 from a Vec3 or Vec2 value (z = 0), no error: anything else gives zero.
torvex::Vec3 ToVec3Loose(lua_State* L, int pos);

// Pushes the bootstrap's Rect.New function (nil when missing).
void PushRectConstructor(lua_State* L);

}  // namespace luart
