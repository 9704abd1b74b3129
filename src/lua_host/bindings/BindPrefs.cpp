// PreferenceStore: small persistent settings by key.

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/PreferenceStore.h"

namespace vask::bind {

namespace {

using torvex::PreferenceStore;

std::string Key(lua_State* L) {
    auto key = luart::CheckString(L, 1);
    if (!key) throw corelib::ArgumentNullException("key");
    return *key;
}

// GetInt(key) / GetInt(key, default)
VASK_LUA_FN(GetInt) {
    const int n = lua_gettop(L);
    if (n == 1 && luart::MatchArgs<std::string>(L, 1)) {
        lua_pushnumber(L, PreferenceStore::GetInt(Key(L)));
    } else if (n == 2 && luart::MatchArgs<std::string, int32_t>(L, 1)) {
        lua_pushnumber(L, PreferenceStore::GetInt(Key(L), luart::CheckInt32(L, 2)));
    } else {
        luart::ThrowArgError(L, "PreferenceStore.GetInt");
    }
    return 1;
}
VASK_LUA_FN(GetFloat) {
    const int n = lua_gettop(L);
    if (n == 1 && luart::MatchArgs<std::string>(L, 1)) {
        lua_pushnumber(L, PreferenceStore::GetFloat(Key(L)));
    } else if (n == 2 && luart::MatchArgs<std::string, float>(L, 1)) {
        lua_pushnumber(L, PreferenceStore::GetFloat(Key(L), luart::CheckFloat(L, 2)));
    } else {
        luart::ThrowArgError(L, "PreferenceStore.GetFloat");
    }
    return 1;
}
VASK_LUA_FN(GetString) {
    const int n = lua_gettop(L);
    if (n == 1 && luart::MatchArgs<std::string>(L, 1)) {
        luart::Push(L, PreferenceStore::GetString(Key(L)));
    } else if (n == 2 && luart::MatchArgs<std::string, std::string>(L, 1)) {
        luart::Push(L, PreferenceStore::GetString(Key(L), luart::CheckString(L, 2).value_or("")));
    } else {
        luart::ThrowArgError(L, "PreferenceStore.GetString");
    }
    return 1;
}
VASK_LUA_FN(SetInt) {
    luart::CheckArgsCount(L, 2);
    PreferenceStore::SetInt(Key(L), luart::CheckInt32(L, 2));
    return 0;
}
VASK_LUA_FN(SetFloat) {
    luart::CheckArgsCount(L, 2);
    PreferenceStore::SetFloat(Key(L), luart::CheckFloat(L, 2));
    return 0;
}
VASK_LUA_FN(SetString) {
    luart::CheckArgsCount(L, 2);
    PreferenceStore::SetString(Key(L), luart::CheckString(L, 2).value_or(""));
    return 0;
}
VASK_LUA_FN(HasKey) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, PreferenceStore::HasKey(Key(L)));
    return 1;
}
VASK_LUA_FN(DeleteKey) {
    luart::CheckArgsCount(L, 1);
    PreferenceStore::DeleteKey(Key(L));
    return 0;
}
VASK_LUA_FN(DeleteAll) {
    luart::CheckArgsCount(L, 0);
    PreferenceStore::DeleteAll();
    return 0;
}
VASK_LUA_FN(Save) {
    luart::CheckArgsCount(L, 0);
    PreferenceStore::Save();
    return 0;
}

}  // namespace

void BindPrefs(luart::LuaState& state) {
    state.BeginStaticLibs("PreferenceStore");
    state.RegFunction("GetInt", GetInt);
    state.RegFunction("GetFloat", GetFloat);
    state.RegFunction("GetString", GetString);
    state.RegFunction("SetInt", SetInt);
    state.RegFunction("SetFloat", SetFloat);
    state.RegFunction("SetString", SetString);
    state.RegFunction("HasKey", HasKey);
    state.RegFunction("DeleteKey", DeleteKey);
    state.RegFunction("DeleteAll", DeleteAll);
    state.RegFunction("Save", Save);
    state.EndStaticLibs();
}

}  // namespace vask::bind
