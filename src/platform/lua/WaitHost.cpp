/*
 * Gives Lua global functions that start a wait and call a function when it ends. A start function
 * checks its arguments, finds the host in the registry and hands it the kind of wait with a
 * one-shot callback. The id the host returns goes back to Lua, where StopCoroutine accepts it.
 * RegisterWaitFunctions must run on a state first, because the lookup throws when no host is
 * stored.
 */
#include "platform/lua/WaitHost.h"

#include "platform/lua/Guard.h"
#include "platform/lua/LuaState.h"

namespace luart {

namespace {

// Only the address matters: it is a registry key that no other code can pick by accident.
const char kHostKey = 0;

// The host lives in the registry as a plain object userdata of the state.
struct HostBox : corelib::Object {
    explicit HostBox(std::shared_ptr<WaitHost> h) : host(std::move(h)) {}
    std::shared_ptr<WaitHost> host;
};

WaitHost& HostOf(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kHostKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* box = dynamic_cast<HostBox*>(ToObject(L, -1));
    // The registry entry still holds the box, so the host outlives this pop.
    lua_pop(L, 1);
    if (!box || !box->host) throw corelib::InvalidOperationException("no wait host is registered");
    return *box->host;
}

// Calls the function once, then drops its handle.
std::function<void()> Resumer(std::shared_ptr<LuaFunction> fn) {
    return [fn = std::move(fn)] {
        if (!fn->IsAlive()) return;
        // Disposes of the handle in a destructor, so it is released even when Call throws.
        struct Drop {
            LuaFunction* f;
            ~Drop() { f->Dispose(); }
        } drop{fn.get()};
        fn->Call();
    };
}

int StartWith(lua_State* L, WaitKind kind, double seconds, std::shared_ptr<corelib::Object> op, int fnPos) {
    auto fn = CheckLuaFunction(L, fnPos);
    // The function is checked before the host is asked, so a bad argument starts no wait.
    if (!fn) ThrowTypeError(L, fnPos, "function");
    int id = HostOf(L).StartWait(kind, seconds, std::move(op), Resumer(std::move(fn)));
    lua_pushinteger(L, id);
    return 1;
}

int WaitForSeconds(lua_State* L) {
    return Guarded(L, [](lua_State* s) { return StartWith(s, WaitKind::Seconds, CheckNumber(s, 1), nullptr, 2); });
}

int WaitForFixedUpdate(lua_State* L) {
    return Guarded(L, [](lua_State* s) { return StartWith(s, WaitKind::FixedStep, 0, nullptr, 1); });
}

int WaitForEndOfFrame(lua_State* L) {
    return Guarded(L, [](lua_State* s) { return StartWith(s, WaitKind::EndOfFrame, 0, nullptr, 1); });
}

int Yield(lua_State* L) {
    return Guarded(L, [](lua_State* s) {
        // An explicit nil means waiting for the next frame; the function is the second argument in
        // both cases.
        if (lua_isnil(s, 1)) return StartWith(s, WaitKind::NextFrame, 0, nullptr, 2);
        auto op = ToSharedObject(s, 1);
        if (!op) ThrowTypeError(s, 1, "async operation");
        return StartWith(s, WaitKind::Operation, 0, std::move(op), 2);
    });
}

int StopCoroutine(lua_State* L) {
    return Guarded(L, [](lua_State* s) {
        HostOf(s).StopWait(CheckInt32(s, 1));
        return 0;
    });
}

}  // namespace

const char* WaitName(WaitKind kind) noexcept {
    switch (kind) {
        case WaitKind::Seconds: return "coroutine.wait";
        case WaitKind::FixedStep: return "coroutine.waitforfixedupdate";
        case WaitKind::EndOfFrame: return "coroutine.waitforendofframe";
        case WaitKind::NextFrame: return "coroutine.step";
        case WaitKind::Operation: return "coroutine.yieldop";
    }
    return "coroutine wait";
}

void RegisterWaitFunctions(LuaState& state, std::shared_ptr<WaitHost> host) {
    lua_State* L = state.CheckedL();
    lua_pushlightuserdata(L, const_cast<char*>(&kHostKey));
    PushObject(L, std::make_shared<HostBox>(std::move(host)));
    // Registering again under the same key replaces the earlier host.
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_register(L, "WaitForSeconds", WaitForSeconds);
    lua_register(L, "WaitForFixedUpdate", WaitForFixedUpdate);
    lua_register(L, "WaitForEndOfFrame", WaitForEndOfFrame);
    lua_register(L, "Yield", Yield);
    lua_register(L, "StopCoroutine", StopCoroutine);
}

}  // namespace luart
