// The Lua class "LuaFuncBridge" (every bridge is pushed as it): Clear, SetFunction,
// CheckFuncCount and the variables transferSelf, luaCmp and param, each with the texts scripts
// match on.

#include <string>

#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Convert.h"
#include "platform/lua/StateContext.h"
#include "platform/lua/Stack.h"
#include "ui_input/LuaFuncBridge.h"

namespace vask {

namespace {

// The count includes the object itself, so a getter expects 1 and a setter 2. Extra arguments are
// refused as well as missing ones.
void Count(lua_State* L, int count, const char* text) {
    if (lua_gettop(L) != count) luart::ThrowArgError(L, text);
}

// Argument 1 as a live bridge, else the member's text.
LuaFuncBridge& BridgeOr(lua_State* L, const char* text) {
    auto* b = luart::ToObjectAs<LuaFuncBridge>(L, 1);
    if (!b || !torvex::Alive(b)) luart::ThrowArgError(L, text);
    return *b;
}

int ClearFn(lua_State* L) {
    // The error texts say LuaEventBridge although the class is registered as LuaFuncBridge.
    // Scripts match on them, so they must not be adapted to the class name.
    Count(L, 1, "LuaEventBridge.Clear");
    BridgeOr(L, "LuaEventBridge.Clear").Clear();
    return 0;
}

int CheckFuncCountFn(lua_State* L) {
    Count(L, 1, "LuaEventBridge.CheckFuncCount");
    // Takes no count from the script: it sets the name array to the bridge's full slot number, and
    // returns nothing.
    BridgeOr(L, "LuaEventBridge.CheckFuncCount").FitFuncCount();
    return 0;
}

// (bridge, slot, name or nil); a nil or empty name changes nothing.
int SetFunctionFn(lua_State* L) {
    constexpr const char* text = "LuaEventBridge.SetFunction";
    Count(L, 3, text);
    LuaFuncBridge& b = BridgeOr(L, text);
    // The exact type is tested, so a numeric string such as "2" is refused as a slot; likewise a
    // number is refused as a name.
    if (lua_type(L, 2) != LUA_TNUMBER) luart::ThrowArgError(L, text);
    const int t3 = lua_type(L, 3);
    if (t3 != LUA_TSTRING && t3 != LUA_TNIL) luart::ThrowArgError(L, text);
    // Nil is accepted only after the slot has been checked, so a wrong slot type raises the error
    // even when there is no name to set.
    if (t3 == LUA_TNIL) return 0;
    size_t n = 0;
    const char* s = lua_tolstring(L, 3, &n);
    if (n == 0) return 0;
    // Slots count from 0. An index of 1.9 gives slot 1 and -0.5 gives slot 0, while 300 becomes
    // 256 and -3 becomes -1, both of which OnSetFunction ignores.
    const double index = lua_tonumber(L, 2);
    // Truncated toward zero; values beyond the slot range can never fit.
    const int slot = index >= 256.0 ? 256 : index <= -1.0 ? -1 : static_cast<int>(index);
    b.OnSetFunction(slot, std::string(s, n));
    return 0;
}

int LuaGetTransferSelf(lua_State* L) {
    Count(L, 1, "LuaEventBridge.GetTransferSelf");
    lua_pushboolean(L, BridgeOr(L, "LuaEventBridge.GetTransferSelf").mTransferSelf ? 1 : 0);
    return 1;
}
int LuaSetTransferSelf(lua_State* L) {
    Count(L, 2, "LuaEventBridge.SetTransferSelf");
    LuaFuncBridge& b = BridgeOr(L, "LuaEventBridge.SetTransferSelf");
    if (!lua_isboolean(L, 2)) luart::ThrowArgError(L, "LuaEventBridge.SetTransferSelf");
    b.mTransferSelf = lua_toboolean(L, 2) != 0;
    return 0;
}

int LuaGetLuaCmp(lua_State* L) {
    Count(L, 1, "LuaEventBridge.GetLuaContainer");
    // Goes through luaCmp() instead of the stored reference, so a destroyed component is not
    // handed to the script.
    luart::Push(L, BridgeOr(L, "LuaEventBridge.GetLuaContainer").luaCmp());
    return 1;
}
int LuaSetLuaCmp(lua_State* L) {
    Count(L, 2, "LuaEventBridge.SetLuaContainer");
    LuaFuncBridge& b = BridgeOr(L, "LuaEventBridge.SetLuaContainer");
    // Nil unbinds the component and has to be handled before the type test, which is there for
    // real objects.
    if (lua_isnil(L, 2)) {
        b.SetLuaCmp(nullptr);
        return 0;
    }
    if (!luart::IsObject<LuaCmp>(L, 2)) luart::ThrowArgError(L, "LuaEventBridge.SetLuaContainer");
    b.SetLuaCmp(luart::ToObjectAs<LuaCmp>(L, 2));
    return 0;
}

int LuaGetParam(lua_State* L) {
    Count(L, 1, "LuaEventBridge.GetParam");
    luart::PushValue(L, BridgeOr(L, "LuaEventBridge.GetParam").mParam);
    return 1;
}
int LuaSetParam(lua_State* L) {
    Count(L, 2, "LuaEventBridge.SetParam");
    // SetParam disposes a function or table handle stored earlier, so each assignment from a
    // script ends the previous one's hold.
    BridgeOr(L, "LuaEventBridge.SetParam").SetParam(luart::ToValue(L, 2));
    return 0;
}

// The function is a template argument, so each one gets its own plain C function pointer with the
// protection built in.
template <int (*F)(lua_State*)>
constexpr lua_CFunction P = &luart::Protect<F>;

}  // namespace

void LuaFuncBridge::Register(luart::LuaState& state) {
    auto cls = bind::BindClass<"LuaFuncBridge", LuaFuncBridge, torvex::ScriptComponent>(state);
    cls.Raw("__eq", luart::ObjectEquals)
        .Raw("__tostring", luart::ObjectToString)
        .Raw("Clear", P<&ClearFn>)
        .Raw("SetFunction", P<&SetFunctionFn>)
        .Raw("CheckFuncCount", P<&CheckFuncCountFn>)
        .RawVar("transferSelf", P<&LuaGetTransferSelf>, P<&LuaSetTransferSelf>)
        .RawVar("luaCmp", P<&LuaGetLuaCmp>, P<&LuaSetLuaCmp>)
        .RawVar("param", P<&LuaGetParam>, P<&LuaSetParam>);
    // The class info is fetched while the class is still open and kept for the fallback rule,
    // which matches by dynamic_cast and so covers classes derived from LuaFuncBridge too.
    const luart::ClassInfo* info = cls.Info();
    cls.End();
    // The bridges have no Lua class of their own.
    state.Context()->AddFallbackClass(
        [](const corelib::Object& o) { return dynamic_cast<const LuaFuncBridge*>(&o) != nullptr; }, info);
}

}  // namespace vask
