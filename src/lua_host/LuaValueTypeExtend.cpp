/*
 * Moves rectangles between native code and Lua by calling the Lua functions Rect.New and Rect.Get,
 * whose registry references are kept per state in its StateContext. Register has to run first for
 * a state: it looks both functions up, stores the references, then installs the push, check and
 * read routines and the boxed conversions, which go through the same two calls. A missing function
 * or a failed Lua call surfaces as an exception, not as a default rectangle.
 */
#include "lua_host/LuaValueTypeExtend.h"

#include "platform/corelib/Exceptions.h"
#include "platform/lua/Convert.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/Stack.h"
#include "platform/lua/ValueTypes.h"
#include "platform/engine/EngineModule.h"

namespace vask {

// These handles are static and so shared by all states, while the conversions use the references
// in each StateContext. A later Register for another state replaces the handles without touching
// the references of the first.
std::shared_ptr<luart::LuaFunction> LuaValueTypeExtend::NewRect;
std::shared_ptr<luart::LuaFunction> LuaValueTypeExtend::GetRect;

namespace {

constexpr int kRect = static_cast<int>(luart::ValueType::Rect);

// The state's own reference to the handle's function (none when the handle is empty).
void Adopt(lua_State* L, const std::shared_ptr<luart::LuaFunction>& handle, int& slot) {
    // The old reference is released first, so that registering again does not leak a registry
    // slot. Resetting the slot to LUA_NOREF before the early return leaves a value that RequireRef
    // rejects.
    if (slot != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, slot);
    slot = LUA_NOREF;
    if (!handle || !handle->IsAlive()) return;
    handle->PushValue(L);
    slot = luaL_ref(L, LUA_REGISTRYINDEX);
}

// The registry ref of the state's Rect.New / Rect.Get, or a failure naming it.
int RequireRef(lua_State* L, bool isNew) {
    luart::StateContext* ctx = luart::StateContext::Of(L);
    int ref = ctx ? (isNew ? ctx->rectNewRef : ctx->rectGetRef) : LUA_NOREF;
    if (ref == LUA_NOREF || ref == LUA_REFNIL)
        throw corelib::InvalidOperationException(isNew ? "Rect.New is missing" : "Rect.Get is missing");
    return ref;
}

// Pops the error value of a failed call and throws it.
[[noreturn]] void ThrowPoppedError(lua_State* L) {
    // The text is copied before the pop, because Lua may collect the string once it is off the
    // stack. Numbers also pass lua_isstring and are converted.
    std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "error object is not a string";
    lua_pop(L, 1);
    throw luart::LuaException(std::move(message));
}

// The rectangle's run-time type (the engine registers it with its value types).
const corelib::Type& RectType() {
    static const corelib::Type& t = []() -> const corelib::Type& {
        // A type that is already registered is reused, so the fields and constructor are described
        // at most once.
        if (const corelib::Type* known = corelib::Type::TryOf<torvex::Rect>()) return *known;
        return corelib::Type::Register<torvex::Rect>("Torvex.Rect", torvex::kEngineModule)
            .Field("x", &torvex::Rect::x)
            .Field("y", &torvex::Rect::y)
            .Field("width", &torvex::Rect::width)
            .Field("height", &torvex::Rect::height)
            .Constructor<float, float, float, float>()
            .Done();
    }();
    return t;
}

corelib::Value ReadBoxedRect(lua_State* L, int pos) {
    return corelib::Value::FromStruct(RectType(), LuaValueTypeExtend::ReadRect(L, pos));
}

void PushUnboxedRect(lua_State* L, const corelib::Value& v) {
    LuaValueTypeExtend::PushRect(L, v.AsStruct<torvex::Rect>(RectType()));
}

}  // namespace

void LuaValueTypeExtend::PushRect(lua_State* L, const torvex::Rect& r) {
    // lua_pcall expects the function below its arguments. It consumes all five values and leaves
    // the new rectangle as the single result.
    lua_rawgeti(L, LUA_REGISTRYINDEX, RequireRef(L, true));
    lua_pushnumber(L, r.x);
    lua_pushnumber(L, r.y);
    lua_pushnumber(L, r.width);
    lua_pushnumber(L, r.height);
    if (lua_pcall(L, 4, 1, 0) != 0) ThrowPoppedError(L);
}

torvex::Rect LuaValueTypeExtend::ReadRect(lua_State* L, int pos) {
    // A relative index would shift once the function is pushed, so it is made absolute first: with
    // 5 values on the stack, -1 becomes 5 + -1 + 1 = 5. Pseudo-indices are left as they are.
    if (pos < 0 && pos > LUA_REGISTRYINDEX) pos = lua_gettop(L) + pos + 1;
    lua_rawgeti(L, LUA_REGISTRYINDEX, RequireRef(L, false));
    lua_pushvalue(L, pos);
    if (lua_pcall(L, 1, 4, 0) != 0) ThrowPoppedError(L);
    float f[4];
    // The four results lie at -4 to -1, so i = 0 reads x and i = 3 reads height. A result that is
    // not numeric counts as 0.
    for (int i = 0; i < 4; ++i) f[i] = lua_isnumber(L, i - 4) ? static_cast<float>(lua_tonumber(L, i - 4)) : 0.0f;
    lua_pop(L, 4);
    return {f[0], f[1], f[2], f[3]};
}

torvex::Rect LuaValueTypeExtend::CheckRect(lua_State* L, int pos) {
    // ReadRect does not test the value's type itself, so the tag is compared here before Rect.Get
    // is called.
    if (luart::GetValueType(L, pos) != kRect) luart::ThrowTypeError(L, pos, "Rect");
    return ReadRect(L, pos);
}

void LuaValueTypeExtend::Register(luart::LuaState& state) {
    lua_State* L = state.CheckedL();
    NewRect.reset();  // drop the handles of an earlier registration so the lookup is fresh
    GetRect.reset();
    NewRect = state.GetFunction("Rect.New");
    GetRect = state.GetFunction("Rect.Get");
    luart::StateContext& ctx = luart::StateContext::Require(L);
    Adopt(L, NewRect, ctx.rectNewRef);
    Adopt(L, GetRect, ctx.rectGetRef);

    // These hooks are static, not per state; each routine finds the right function through the
    // lua_State it is given.
    luart::StackTraits<torvex::Rect>::push = &PushRect;
    luart::StackTraits<torvex::Rect>::check = &CheckRect;
    luart::StackTraits<torvex::Rect>::read = &ReadRect;

    ctx.SetValueTypeName(kRect, "Rect");
    const corelib::Type& rectType = RectType();
    luart::ValueTypeTable& table = luart::ValueTypes();
    table.nativeTypes[kRect] = &rectType;
    table.toNative[kRect] = &ReadBoxedRect;
    table.pushByType[&rectType] = &PushUnboxedRect;
}

void LuaValueTypeExtend::GetPackRect(luart::LuaState& state) {
    lua_State* L = state.CheckedL();
    luart::StateContext* ctx = luart::StateContext::Of(L);
    // Pushes exactly one value in either case: where PushRect would throw for a missing function,
    // the caller gets nil here.
    if (ctx && ctx->rectNewRef != LUA_NOREF) lua_rawgeti(L, LUA_REGISTRYINDEX, ctx->rectNewRef);
    else lua_pushnil(L);
}

}  // namespace vask
