#pragma once
// Typed pushes, checks and reads of Lua stack values, the runtime's error texts and the names
// of Lua types and statuses.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "platform/corelib/Object.h"
#include "platform/corelib/Value.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/LuaRef.h"
#include "platform/lua/NativeTypes.h"
#include "platform/lua/StateContext.h"
#include "platform/lua/ValueTypes.h"

namespace luart {

// ---- names ----------------------------------------------------------------------------------

// "LUA_TNIL", "LUA_TBOOLEAN", … for a lua_type() value ("LUA_TNONE" for none).
const char* LuaTypeConstName(int type) noexcept;
// "0" for OK, else "LUA_YIELD", "LUA_ERRRUN", "LUA_ERRSYNTAX", "LUA_ERRMEM", "LUA_ERRERR".
const char* StatusName(int status) noexcept;
// The name a type error gives for the value at idx: the class of our userdata, the value type
// of a value-type table, else the Lua type name.
std::string TypeNameAt(lua_State* L, int idx);

// ---- numbers --------------------------------------------------------------------------------

// The integer rule for Lua numbers: truncation toward zero, NaN gives 0, values beyond the
// range clamp to its limits.
int32_t TruncateToInt32(double d) noexcept;
// Truncation toward zero; NaN and out-of-range values give the minimum value.
int64_t TruncateToInt64(double d) noexcept;
// General-format text of a double with up to 15 significant digits ("1E+21", "0.5").
std::string NumberText(double d);

// ---- errors ---------------------------------------------------------------------------------

// "no overload for method takes '<count>' arguments".
[[noreturn]] void ThrowCountError(lua_State* L);
// Raises the count error unless exactly `count` arguments are on the stack.
void CheckArgsCount(lua_State* L, int count);
// "invalid arguments to method: <method>", e.g. ThrowArgError(L, "LuaStateThread.Run").
[[noreturn]] void ThrowArgError(lua_State* L, const std::string& method);
// "bad argument #<pos> to '<fn>' (<expected> expected, got <found>)".
[[noreturn]] void ThrowTypeError(lua_State* L, int pos, const std::string& expected);
// "bad argument #pos to '<function>' (<detail>)", raised with a traceback.
[[noreturn]] void ThrowArgumentError(lua_State* L, int pos, const std::string& detail);

// ---- checks and reads -----------------------------------------------------------------------

// lua_isnumber (numeric strings pass) or a type error.
double CheckNumberSlow(lua_State* L, int pos);
inline double CheckNumber(lua_State* L, int pos) {
    if (lua_type(L, pos) == LUA_TNUMBER) return lua_tonumber(L, pos);
    return CheckNumberSlow(L, pos);
}
float CheckFloat(lua_State* L, int pos);
// The number at pos (a type error otherwise) under TruncateToInt32's rule.
int32_t CheckInt32(lua_State* L, int pos);
// A number, or a boxed number (64-bit values stay exact).
int64_t CheckInt64(lua_State* L, int pos);
uint64_t CheckUInt64(lua_State* L, int pos);
// Only a Lua boolean.
bool CheckBoolean(lua_State* L, int pos);
// A Lua string, a native string object or a number (its text); nil or none gives null.
std::optional<std::string> CheckString(lua_State* L, int pos);
// As CheckString without the error: anything else gives null.
std::optional<std::string> ToStringValue(lua_State* L, int pos);
// A Lua table, else a type error.
void CheckTable(lua_State* L, int pos);

// The run-time type tag of the userdata at pos: its class id (> 0), 0 when it is not ours.
inline int UserdataTypeTag(lua_State* L, int pos) {
    const ClassInfo* cls = ObjectTranslator::ClassAt(L, pos);
    return cls ? cls->id : 0;
}

// The live native object of our userdata at pos; nullptr otherwise (no type check).
corelib::Object* ToObject(lua_State* L, int pos);
std::shared_ptr<corelib::Object> ToSharedObject(lua_State* L, int pos);

// A T (or subclass) at pos: nil, none or a destroyed engine object give nullptr; anything
// else is a type error naming `expected` (the Lua class of T when registered).
corelib::Object* CheckObjectOf(lua_State* L, int pos, const std::type_info& type, bool (*isA)(corelib::Object*));
template <class T>
T* CheckObject(lua_State* L, int pos) {
    static_assert(std::is_base_of_v<corelib::Object, T>);
    return static_cast<T*>(CheckObjectOf(L, pos, typeid(T), [](corelib::Object* o) {
        return dynamic_cast<T*>(o) != nullptr;
    }));
}
template <class T>
T* ToObjectAs(lua_State* L, int pos) {
    return dynamic_cast<T*>(ToObject(L, pos));
}
// True when the value at pos is nil or carries a T.
template <class T>
bool IsObject(lua_State* L, int pos) {
    return lua_isnil(L, pos) || ToObjectAs<T>(L, pos) != nullptr;
}

// ---- pushes ---------------------------------------------------------------------------------

inline void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
inline void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
inline void Push(lua_State* L, const char* s) {
    if (s) lua_pushstring(L, s);
    else lua_pushnil(L);
}
inline void Push(lua_State* L, std::string_view s) { lua_pushlstring(L, s.data(), s.size()); }
inline void Push(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }
inline void Push(lua_State* L, const std::optional<std::string>& s) {
    if (s) lua_pushlstring(L, s->data(), s->size());
    else lua_pushnil(L);
}
void PushInt64(lua_State* L, int64_t v);
void PushUInt64(lua_State* L, uint64_t v);
template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
inline void Push(lua_State* L, T v) {
    if constexpr (std::is_integral_v<T> && sizeof(T) == 8) {
        if constexpr (std::is_signed_v<T>) PushInt64(L, static_cast<int64_t>(v));
        else PushUInt64(L, static_cast<uint64_t>(v));
    } else {
        lua_pushnumber(L, static_cast<lua_Number>(v));
    }
}

// The general push of a boxed value (see Convert.h).
void PushValue(lua_State* L, const corelib::Value& v);
inline void Push(lua_State* L, const corelib::Value& v) { PushValue(L, v); }

// A native object as userdata of its class (nil for null and destroyed engine objects).
void PushObject(lua_State* L, corelib::Object* obj, std::type_index staticType = typeid(corelib::Object));
void PushObject(lua_State* L, const std::shared_ptr<corelib::Object>& obj,
                std::type_index staticType = typeid(corelib::Object));
// A Lua reference handle pushes the value it refers to.
void PushRef(lua_State* L, const LuaRef* ref);

template <class T>
    requires std::is_base_of_v<corelib::Object, T>
inline void Push(lua_State* L, T* obj) {
    if constexpr (std::is_base_of_v<LuaRef, T>) PushRef(L, obj);
    else PushObject(L, obj, typeid(T));
}
template <class T>
    requires std::is_base_of_v<corelib::Object, T>
inline void Push(lua_State* L, const std::shared_ptr<T>& obj) {
    if constexpr (std::is_base_of_v<LuaRef, T>) PushRef(L, obj.get());
    else PushObject(L, std::static_pointer_cast<corelib::Object>(obj), typeid(T));
}
// A number kept as its exact native type (a boxed number userdata).
template <class T>
    requires std::is_arithmetic_v<T>
void PushBoxed(lua_State* L, T v) {
    PushObject(L, BoxedNumber::Make(v), typeid(BoxedNumber));
}
// A native string object.
void PushNativeString(lua_State* L, std::string s);

// Pushes each item as a new Lua table 1..n.
template <class Seq>
void PushList(lua_State* L, const Seq& items) {
    lua_createtable(L, static_cast<int>(items.size()), 0);
    int i = 1;
    for (const auto& item : items) {
        Push(L, item);
        lua_rawseti(L, -2, i++);
    }
}

// Restores the top of a stack when it goes out of scope.
class StackGuard {
public:
    explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
    ~StackGuard() { lua_settop(L_, top_); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;
    int Top() const noexcept { return top_; }

private:
    lua_State* L_;
    int top_;
};

}  // namespace luart
