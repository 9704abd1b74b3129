// The Lua class LuaCmp: the hook installation and the luaTable variable.

#include <string>

#include "lua_components/LuaAssetLoader.h"
#include "lua_components/LuaCmp.h"
#include "lua_components/LuaSrf.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/LuaException.h"

namespace vask {

namespace {

constexpr const char* kInitSignature =
    "LuaCmp.Init(LuaFunction onLuaCmpBind, LuaFunction onLuaCmpDispose, LuaFunction onLuaCmpLoad, LuaFunction "
    "luaIs)";
constexpr const char* kSetSignature = "LuaCmp.set_luaTable(LuaCmp cmp, LuaTable table = nil)";

// Stores the function at idx (nil clears) into a hook field; false for any other value.
bool SetFuncRef(lua_State* L, int idx, int32_t& field) {
    // The type is read before the field is touched, so a rejected value leaves the earlier hook in
    // place.
    const int type = lua_type(L, idx);
    if (type != LUA_TNIL && type != LUA_TFUNCTION) return false;
    // Zero marks an unset hook and luaL_ref gives positive numbers for functions, so only a held
    // reference is released.
    if (field > 0) luaL_unref(L, LUA_REGISTRYINDEX, field);
    // Cleared before the new reference is taken, so an error raised by luaL_ref cannot leave the
    // freed number behind.
    field = 0;
    if (type == LUA_TFUNCTION) {
        // luaL_ref pops the value it stores, so it gets a copy and the argument stays where it
        // was.
        lua_pushvalue(L, idx);
        field = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    return true;
}

VASK_LUA_FN(CmpInit) {
    // The count itself is checked, so a hook that is to be cleared must be passed as an explicit
    // nil.
    if (lua_gettop(L) != 4) luart::RaiseMessage(L, std::string(kInitSignature) + " requires 4 params");
    luart::LuaState* state = LuaCmp::StateOf(L);
    if (!state) luart::RaiseMessage(L, std::string(kInitSignature) + ", the State was Disposed");
    int32_t* fields[] = {&state->onLuaCmpBind, &state->onLuaCmpDispose, &state->onLuaCmpLoad, &state->onLuaIs};
    // Hooks are stored one after the other: if argument 3 is rejected, arguments 1 and 2 have
    // already taken effect.
    for (int i = 1; i <= 4; ++i)
        if (!SetFuncRef(L, i, *fields[i - 1]))
            luart::RaiseMessage(L, std::string(kInitSignature) + " arg " + std::to_string(i) +
                                       " must be a LuaFunction or nil");
    if (lua_gettop(L) != 4) luart::RaiseMessage(L, std::string(kInitSignature) + ", top exception");
    return 0;
}

VASK_LUA_FN(CmpGetTable) {
    if (lua_gettop(L) != 1) luart::ThrowArgError(L, "LuaCmp.get_luaTable");
    auto* cmp = luart::CheckObject<LuaCmp>(L, 1);
    if (!cmp) luart::ThrowArgError(L, "LuaCmp.get_luaTable");
    // A component without a table reads as nil, so the getter has one result in both cases.
    if (!cmp->PushTable(L)) lua_pushnil(L);
    return 1;
}

VASK_LUA_FN(CmpSetTable) {
    if (lua_gettop(L) != 2) luart::ThrowArgError(L, "LuaCmp.set_luaTable");
    LuaCmp& cmp = luart::CheckSelf<LuaCmp>(L, "luaTable");
    // Assigning nil unbinds through Dispose and returns before the state lookup, so it works even
    // when StateOf finds no state.
    if (lua_isnil(L, 2)) {
        cmp.Dispose();
        return 0;
    }
    if (!lua_istable(L, 2))
        luart::RaiseMessage(L, std::string(kSetSignature) + ", the arg 2 must be LuaTable or nil");
    luart::LuaState* state = LuaCmp::StateOf(L);
    if (!state) luart::RaiseMessage(L, std::string(kSetSignature) + ", the State was Disposed");
    cmp.BindTable(L, *state, 2);
    return 0;
}

// cmp.srf and cmp:GetSrf([table]): the values of the component's serialized-field holder.
VASK_LUA_FN(CmpGetSrf) {
    // One function serves both the property and the method, so the argument count has only a lower
    // bound, and a wrong receiver gives nil, not an error.
    auto* cmp = lua_gettop(L) >= 1 ? luart::ToObjectAs<LuaCmp>(L, 1) : nullptr;
    const auto* srf = cmp ? dynamic_cast<const LuaSrf*>(cmp->mSrf.Get()) : nullptr;
    if (!srf) {
        lua_pushnil(L);
        return 1;
    }
    // Decode gets only the Lua stack, so an optional table argument must still be on it here; its
    // return value is the number of results.
    return srf->Decode(L);
}

}  // namespace

void LuaCmp::Register(luart::LuaState& state) {
    auto cls = bind::BindClass<"LuaCmp", LuaCmp, torvex::ScriptComponent>(state);
    cls.Raw("Init", &CmpInit)
        .RawVar("luaTable", &CmpGetTable, &CmpSetTable)
        .Raw("GetSrf", &CmpGetSrf)
        .RawVar("srf", &CmpGetSrf, nullptr);
    // Runs between BindClass and End, while the LuaCmp class is still open for members.
    LuaAssetLoader::RegisterCmpMembers(state);
    const luart::ClassInfo* info = cls.Info();
    cls.End();
    // The subclasses without a Lua class of their own are pushed as LuaCmp.
    state.Context()->AddFallbackClass(
        [](const corelib::Object& o) { return typeid(o) == typeid(LuaCmpApp) || typeid(o) == typeid(LuaCmpItem); },
        info);
}

}  // namespace vask
