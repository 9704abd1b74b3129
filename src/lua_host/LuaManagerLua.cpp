// The Lua side of the host: the class LuaManager, the shared equality, the globals and the
// logging functions.

#include <cinttypes>
#include <cstdio>
#include <string>

#include "lua_host/LuaManager.h"
#include "platform/engine/Log.h"
#include "platform/lua/Convert.h"
#include "platform/lua/Guard.h"
#include "platform/lua/Stack.h"
#include "util/Encryption.h"

namespace vask {

namespace {

// The longest prefix passed in this file, "lightuserdata", gives 13 + 3 + 16 = 32 characters for a
// 64-bit pointer, so the text and its terminator fit in 48 bytes. A longer prefix would be cut by
// snprintf, not written past the end.
std::string Address(const char* prefix, const void* p) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s:0x%" PRIxPTR, prefix, reinterpret_cast<uintptr_t>(p));
    return buf;
}

// ---- logging -------------------------------------------------------------------------------

template <torvex::LogType Type>
int TLogFn(lua_State* L) {
    // PushGlobl registers this function without luart::Protect, so no C++ exception may leave it.
    // A failure while building or writing the text is logged as an exception, and a failure of
    // that logging is dropped.
    try {
        std::string text = LuaManager::Log(L);
        torvex::EngineLog::Write(Type, std::move(text));
    } catch (...) {
        try {
            torvex::EngineLog::Exception(std::current_exception());
        } catch (...) {
        }
    }
    return 0;
}

// ---- class members -------------------------------------------------------------------------

std::string SetterName(LuaManager::Slot slot) {
    std::string name = LuaManager::SlotName(slot);
    // Lowers only the first letter: "OnFocus" gives "set_onFocus" and "DoString" gives
    // "set_doString". The arithmetic holds only for an upper-case ASCII letter, so slot names must
    // start with one.
    if (!name.empty()) name[0] = static_cast<char>(name[0] - 'A' + 'a');
    return "set_" + name;
}

template <int I>
int SlotGetBody(lua_State* L) {
    auto* host = luart::CheckObject<LuaManager>(L, 1);
    // The slots start at 0, so 0 stands for an empty slot and only positive values are looked up
    // in the registry. A null host takes the same path and reads as nil.
    const int32_t ref = host ? host->slotRef(static_cast<LuaManager::Slot>(I)) : 0;
    if (ref > 0) lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    else lua_pushnil(L);
    return 1;
}

template <int I>
int SlotSetBody(lua_State* L) {
    const auto slot = static_cast<LuaManager::Slot>(I);
    luart::CheckArgsCount(L, 2);
    auto* host = luart::CheckObject<LuaManager>(L, 1);
    // The argument error has to end the call here, since the host is dereferenced right after.
    if (!host) luart::ThrowArgError(L, "LuaManager." + SetterName(slot));
    // SetSlot checks the value itself: a function fills the slot, nil empties it, and its false
    // result for other types becomes the Lua error.
    if (!host->SetSlot(L, slot, 2))
        luart::RaiseMessage(L, "LuaMain." + SetterName(slot) +
                                   "(LuaMain main, LuaFunction func = nil), the arg 2 must be LuaFunction or nil");
    return 0;
}

// The fold over the comma operator registers the slots in ascending order of I, which is the order
// of the enum. Each slot gets its own getter and setter instance because the slot number is a
// template argument, not something passed from Lua.
template <int... I>
void RegSlots(luart::LuaState& state, std::integer_sequence<int, I...>) {
    (state.RegVar(LuaManager::SlotName(static_cast<LuaManager::Slot>(I)), &luart::Protect<SlotGetBody<I>>,
                  &luart::Protect<SlotSetBody<I>>),
     ...);
}

int IsGetBody(lua_State* L) {
    lua_pushboolean(L, 1);
    return 1;
}
// Serves as a setter that accepts an assignment and drops it, so writing isGet changes nothing.
int IgnoreBody(lua_State*) { return 0; }

template <bool* Flag>
int FlagGetBody(lua_State* L) {
    lua_pushboolean(L, *Flag ? 1 : 0);
    return 1;
}

// The flag's address is a template argument, so one body serves both static flags and needs no
// live host.
template <bool* Flag>
int FlagSetBody(lua_State* L) {
    // Takes the value from position 2 when an instance comes first, and from position 1 when the
    // value is passed alone.
    const int idx = lua_gettop(L) >= 2 ? 2 : 1;
    *Flag = luart::CheckBoolean(L, idx);
    return 0;
}

int AssetLoaderBody(lua_State* L) {
    // An empty stack means there was not even an instance argument, so it is reported before
    // position 1 is read. A null host yields an empty reference, not an error.
    if (lua_gettop(L) == 0) luart::RaiseMessage(L, "LuaMain.GetAssetLoader is a instance function");
    auto* host = luart::CheckObject<LuaManager>(L, 1);
    torvex::Ref<torvex::Component> loader = host ? host->assetLoader() : torvex::Ref<torvex::Component>();
    luart::PushObject(L, loader.Get());
    return 1;
}

// The engine classes under the script component, which the later bindings extend.
void OpenScriptComponentChain(luart::LuaState& state) {
    // Each class names the one before it as its base, so the order must stay from base to derived.
    // The classes are closed without members; here they only provide the chain that LuaManager
    // hangs on.
    state.BeginClass<torvex::Object, corelib::Object>("EngineObject");
    state.EndClass();
    state.BeginClass<torvex::Component, torvex::Object>("Component");
    state.EndClass();
    state.BeginClass<torvex::Behaviour, torvex::Component>("Behaviour");
    state.EndClass();
    state.BeginClass<torvex::ScriptComponent, torvex::Behaviour>("ScriptComponent");
    state.EndClass();
}

}  // namespace

// Joins the arguments with four spaces, so ("a", nil, true) gives "a    nil    True", and no
// arguments give an empty text. Switching on the real type first means lua_tolstring sees only
// strings; on a number it would change the stack slot in place.
std::string LuaManager::Log(lua_State* L) {
    const int n = lua_gettop(L);
    std::string out;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) out += "    ";
        switch (lua_type(L, i)) {
            case LUA_TNIL: out += "nil"; break;
            case LUA_TBOOLEAN: out += lua_toboolean(L, i) ? "True" : "False"; break;
            case LUA_TLIGHTUSERDATA: out += Address("lightuserdata", lua_touserdata(L, i)); break;
            case LUA_TNUMBER: out += luart::NumberText(lua_tonumber(L, i)); break;
            case LUA_TSTRING: {
                size_t len = 0;
                const char* s = lua_tolstring(L, i, &len);
                // Appending by length keeps zero bytes inside a Lua string.
                out.append(s, len);
                break;
            }
            case LUA_TTABLE: out += Address("table", lua_topointer(L, i)); break;
            case LUA_TFUNCTION: out += Address("function", lua_topointer(L, i)); break;
            case LUA_TUSERDATA:
                // A userdata without a native object adds no text, but its separator stays.
                if (corelib::Object* obj = luart::ToObject(L, i)) out += obj->ToString();
                break;
            case LUA_TTHREAD: out += Address("thread", lua_topointer(L, i)); break;
            default: break;
        }
    }
    return out;
}

// Uses only plain Lua calls on L, so it needs no LuaState wrapper. Each lua_setglobal pops the
// value pushed before it, which leaves the stack as it was.
void LuaManager::PushGlobl(lua_State* L) {
    lua_pushinteger(L, util::Encryption::EN_SKIP);
    lua_setglobal(L, "EN_SKIP");
    lua_pushboolean(L, 0);
    lua_setglobal(L, "DEBUG");
    lua_pushboolean(L, 0);
    lua_setglobal(L, "TORVEX_EDITOR");
    lua_pushboolean(L, 1);
    lua_setglobal(L, "ADR");
    lua_pushboolean(L, 0);
    lua_setglobal(L, "IOS");
    lua_pushcfunction(L, &TLogFn<torvex::LogType::Log>);
    lua_setglobal(L, "TLog");
    lua_pushcfunction(L, &TLogFn<torvex::LogType::Warning>);
    lua_setglobal(L, "TLogWarning");
    lua_pushcfunction(L, &TLogFn<torvex::LogType::Error>);
    lua_setglobal(L, "TLogError");
}

int LuaManager::op_Equality(lua_State* L) { return luart::ObjectEquals(L); }

// The base chain must be opened first, because the LuaManager class names ScriptComponent as its
// base.
void LuaManager::Register(luart::LuaState& state) {
    OpenScriptComponentChain(state);
    // __eq and __tostring of the instances are the runtime's shared closures (op_Equality and
    // the object text), set on every class's metatable.
    state.BeginClass<LuaManager, torvex::ScriptComponent>("LuaManager");
    state.RegVar("isGet", &luart::Protect<IsGetBody>, &luart::Protect<IgnoreBody>);
    state.RegVar("isReboot", &luart::Protect<FlagGetBody<&LuaManager::IsReboot>>,
                 &luart::Protect<FlagSetBody<&LuaManager::IsReboot>>);
    state.RegVar("isEmgReboot", &luart::Protect<FlagGetBody<&LuaManager::IsEmgReboot>>,
                 &luart::Protect<FlagSetBody<&LuaManager::IsEmgReboot>>);
    // The sequence runs from 0 to kSlotCount - 1, so a slot added to the enum before kSlotCount
    // gets its property without a change here.
    RegSlots(state, std::make_integer_sequence<int, kSlotCount>{});
    state.RegVar("assetLoader", &luart::Protect<AssetLoaderBody>, nullptr);
    state.EndClass();
}

const corelib::Type& LuaManager::StaticType() {
    // The local static makes the registration run once, on the first call; later calls return the
    // same type.
    static const corelib::Type& t = RegisterModuleType("LuaManager");
    return t;
}

}  // namespace vask
