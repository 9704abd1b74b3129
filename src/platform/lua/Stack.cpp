/*
 * Moves values between the Lua stack and C++. The Check functions read an argument or raise an
 * error naming its position, the To functions return an empty result on a mismatch, and the Push
 * functions write values. Native objects pass through the ObjectTranslator of the state's context,
 * so a destroyed one reads as null and is pushed as nil. Argument errors end in RaiseMessage,
 * which must not return: several checks have no return statement after raising.
 */
#include "platform/lua/Stack.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/corelib/Exceptions.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/ValueType.h"

namespace luart {

const char* LuaTypeConstName(int type) noexcept {
    switch (type) {
        case LUA_TNIL: return "LUA_TNIL";
        case LUA_TBOOLEAN: return "LUA_TBOOLEAN";
        case LUA_TLIGHTUSERDATA: return "LUA_TLIGHTUSERDATA";
        case LUA_TNUMBER: return "LUA_TNUMBER";
        case LUA_TSTRING: return "LUA_TSTRING";
        case LUA_TTABLE: return "LUA_TTABLE";
        case LUA_TFUNCTION: return "LUA_TFUNCTION";
        case LUA_TUSERDATA: return "LUA_TUSERDATA";
        case LUA_TTHREAD: return "LUA_TTHREAD";
        default: return "LUA_TNONE";
    }
}

const char* StatusName(int status) noexcept {
    switch (status) {
        case 0: return "0";
        case LUA_YIELD: return "LUA_YIELD";
        case LUA_ERRRUN: return "LUA_ERRRUN";
        case LUA_ERRSYNTAX: return "LUA_ERRSYNTAX";
        case LUA_ERRMEM: return "LUA_ERRMEM";
        case LUA_ERRERR: return "LUA_ERRERR";
        // A status outside the list is reported as a runtime error.
        default: return "LUA_ERRRUN";
    }
}

// Goes from the most specific name to the least: the native class, then the value type, then the
// plain Lua type. A value type with no registered name falls through to the last.
std::string TypeNameAt(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TUSERDATA) {
        if (const ClassInfo* cls = ObjectTranslator::ClassAt(L, idx)) return cls->name;
    }
    int vt = GetValueType(L, idx);
    if (vt > 0) {
        if (StateContext* ctx = StateContext::Of(L)) {
            const std::string& name = ctx->ValueTypeName(vt);
            if (!name.empty()) return name;
        }
    }
    return luaL_typename(L, idx);
}

// Saturates at the limits: 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647. The tests precede
// the cast because converting an out-of-range double is undefined behaviour.
int32_t TruncateToInt32(double d) noexcept {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}

int64_t TruncateToInt64(double d) noexcept {
    // Unlike the 32-bit version, both directions of overflow give the minimum, so 1e19 does too.
    // NaN fails both comparisons and is caught by the negation. The upper bound is strict because
    // it is 2^63, one more than the largest int64_t.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

std::string NumberText(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    char buf[40];
    // Fifteen significant digits hide binary rounding noise: 0.1 prints as "0.1" and 1e20 as
    // "1E+20".
    std::snprintf(buf, sizeof buf, "%.15G", d);
    return buf;
}

// ---- errors ---------------------------------------------------------------------------------

void ThrowCountError(lua_State* L) {
    RaiseMessage(L, "no overload for method takes '" + std::to_string(lua_gettop(L)) + "' arguments");
}

void CheckArgsCount(lua_State* L, int count) {
    if (lua_gettop(L) != count) ThrowCountError(L);
}

void ThrowArgError(lua_State* L, const std::string& method) {
    RaiseMessage(L, "invalid arguments to method: " + method);
}

void ThrowArgumentError(lua_State* L, int pos, const std::string& detail) {
    std::string fn = "?";
    lua_Debug ar;
    // Level 0 is the running function, and "n" asks for the name it was called by. Lua may know
    // none, and then the message shows "?".
    if (lua_getstack(L, 0, &ar)) {
        lua_getinfo(L, "n", &ar);
        if (ar.name) fn = ar.name;
    }
    RaiseMessage(L, "bad argument #" + std::to_string(pos) + " to '" + fn + "' (" + detail + ")");
}

void ThrowTypeError(lua_State* L, int pos, const std::string& expected) {
    ThrowArgumentError(L, pos, expected + " expected, got " + TypeNameAt(L, pos));
}

// ---- checks ---------------------------------------------------------------------------------

double CheckNumberSlow(lua_State* L, int pos) {
    // lua_isnumber accepts numeric strings too, so "12" passes and reads as 12.
    if (!lua_isnumber(L, pos)) ThrowTypeError(L, pos, "number");
    return lua_tonumber(L, pos);
}

float CheckFloat(lua_State* L, int pos) { return static_cast<float>(CheckNumber(L, pos)); }

int32_t CheckInt32(lua_State* L, int pos) { return TruncateToInt32(CheckNumber(L, pos)); }

namespace {

const BoxedNumber* BoxAt(lua_State* L, int pos) {
    if (lua_type(L, pos) != LUA_TUSERDATA) return nullptr;
    // ToObject may return null, which dynamic_cast passes through, so an empty userdata and one of
    // another class both give nullptr.
    return dynamic_cast<const BoxedNumber*>(ToObject(L, pos));
}

}  // namespace

int64_t CheckInt64(lua_State* L, int pos) {
    if (lua_type(L, pos) == LUA_TNUMBER) return TruncateToInt64(lua_tonumber(L, pos));
    // A boxed value is read without passing through a double, which is exact only up to 2^53:
    // 9007199254740993 would become 9007199254740992. Numeric strings come last and do take that
    // route.
    if (const BoxedNumber* b = BoxAt(L, pos)) return b->ToInt64();
    if (lua_isnumber(L, pos)) return TruncateToInt64(lua_tonumber(L, pos));
    ThrowTypeError(L, pos, "Int64");
}

uint64_t CheckUInt64(lua_State* L, int pos) {
    // Goes through the signed conversion, so -1 wraps to 18446744073709551615 and negative input
    // raises no error.
    if (lua_type(L, pos) == LUA_TNUMBER) return static_cast<uint64_t>(TruncateToInt64(lua_tonumber(L, pos)));
    if (const BoxedNumber* b = BoxAt(L, pos)) return b->ToUInt64();
    if (lua_isnumber(L, pos)) return static_cast<uint64_t>(TruncateToInt64(lua_tonumber(L, pos)));
    ThrowTypeError(L, pos, "UInt64");
}

bool CheckBoolean(lua_State* L, int pos) {
    // Strict on purpose of type: nil and numbers raise an error and are not judged by Lua
    // truthiness.
    if (lua_type(L, pos) != LUA_TBOOLEAN) ThrowTypeError(L, pos, "boolean");
    return lua_toboolean(L, pos) != 0;
}

std::optional<std::string> ToStringValue(lua_State* L, int pos) {
    switch (lua_type(L, pos)) {
        case LUA_TSTRING:
        case LUA_TNUMBER: {
            size_t len = 0;
            // For a number, lua_tolstring changes the stack value itself into a string, so this
            // must not be used on a key during lua_next.
            const char* s = lua_tolstring(L, pos, &len);
            return std::string(s, len);
        }
        case LUA_TUSERDATA:
            if (auto* ns = dynamic_cast<NativeString*>(ToObject(L, pos))) return ns->Value();
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Nil and an absent argument give nullopt, while any other unsuitable value raises; ToStringValue
// answers nullopt for both cases.
std::optional<std::string> CheckString(lua_State* L, int pos) {
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return std::nullopt;
    if (t == LUA_TSTRING || t == LUA_TNUMBER) {
        size_t len = 0;
        const char* s = lua_tolstring(L, pos, &len);
        return std::string(s, len);
    }
    if (t == LUA_TUSERDATA) {
        if (auto* ns = dynamic_cast<NativeString*>(ToObject(L, pos))) return ns->Value();
    }
    ThrowTypeError(L, pos, "string");
}

void CheckTable(lua_State* L, int pos) {
    if (!lua_istable(L, pos)) ThrowTypeError(L, pos, "table");
}

corelib::Object* ToObject(lua_State* L, int pos) {
    if (lua_type(L, pos) != LUA_TUSERDATA) return nullptr;
    StateContext* ctx = StateContext::Of(L);
    return ctx ? ctx->Translator().Get(L, pos) : nullptr;
}

std::shared_ptr<corelib::Object> ToSharedObject(lua_State* L, int pos) {
    if (lua_type(L, pos) != LUA_TUSERDATA) return nullptr;
    StateContext* ctx = StateContext::Of(L);
    return ctx ? ctx->Translator().GetShared(L, pos) : nullptr;
}

// Returns null for nil, an absent argument or a userdata without an object, and raises for a value
// of the wrong type. The class is tested before IsAlive, so a destroyed object still reachable
// through GetRaw gives null if its class fits and a type error if it does not.
corelib::Object* CheckObjectOf(lua_State* L, int pos, const std::type_info& type, bool (*isA)(corelib::Object*)) {
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
    if (t == LUA_TUSERDATA) {
        StateContext& ctx = StateContext::Require(L);
        if (ObjectTranslator::ClassAt(L, pos)) {
            corelib::Object* raw = ctx.Translator().GetRaw(L, pos);
            if (!raw) return nullptr;  // destroyed engine object or none
            if (isA(raw)) return raw->IsAlive() ? raw : nullptr;
        }
        const ClassInfo* cls = ctx.FindClass(type);
        ThrowTypeError(L, pos, cls ? cls->name : std::string(type.name()));
    }
    // Uses Of rather than Require, so a state without a context still gets the type error, with
    // the name taken from type_info.
    StateContext* ctx = StateContext::Of(L);
    const ClassInfo* cls = ctx ? ctx->FindClass(type) : nullptr;
    ThrowTypeError(L, pos, cls ? cls->name : std::string(type.name()));
}

// ---- pushes ---------------------------------------------------------------------------------

void PushObject(lua_State* L, corelib::Object* obj, std::type_index staticType) {
    if (!obj || !obj->IsAlive()) {
        lua_pushnil(L);
        return;
    }
    StateContext& ctx = StateContext::Require(L);
    // Tried before ClassFor so that an object already known to Lua needs no class lookup; it keeps
    // the class it was first pushed with.
    if (ctx.Translator().PushCached(L, obj)) return;
    ctx.Translator().Push(L, obj, ctx.ClassFor(*obj, staticType));
}

void PushObject(lua_State* L, const std::shared_ptr<corelib::Object>& obj, std::type_index staticType) {
    if (!obj || !obj->IsAlive()) {
        lua_pushnil(L);
        return;
    }
    StateContext& ctx = StateContext::Require(L);
    if (ctx.Translator().PushCached(L, obj.get())) return;
    ctx.Translator().Push(L, obj, ctx.ClassFor(*obj, staticType));
}

void PushRef(lua_State* L, const LuaRef* ref) {
    StateContext* ctx = ref ? StateContext::Of(L) : nullptr;
    // A handle has meaning only inside its own state, so the links are compared before its value
    // is pushed.
    if (ctx && ctx->Link() == ref->Link()) ref->PushValue(L);
    else lua_pushnil(L);  // no handle, or one of another state
}

void PushInt64(lua_State* L, int64_t v) { PushBoxed(L, v); }
void PushUInt64(lua_State* L, uint64_t v) { PushBoxed(L, v); }

void PushNativeString(lua_State* L, std::string s) {
    // Each call wraps the text in a new object, so pushing equal strings twice gives two different
    // userdata.
    PushObject(L, std::make_shared<NativeString>(std::move(s)), typeid(NativeString));
}

}  // namespace luart
