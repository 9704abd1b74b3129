// The server component's hooks, forwarded to the bound Lua table.

#include <cmath>
#include <exception>

#include "core/CoreLog.h"
#include "net/LuaServer.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Type.h"
#include "platform/lua/EntryGuard.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/LuaTable.h"
#include "platform/lua/Stack.h"
#include "platform/lua/StateContext.h"

namespace vask {

using netclient::TypedObject;

namespace {

constexpr const char* kNotSet = "LuaServer.luaTable not set";

std::string CantCall(const char* method) { return std::string("LuaServer.") + method + " can not call"; }

// The typed-object result at idx: nil gives none, anything else but a typed object raises.
std::shared_ptr<TypedObject> TypedResult(lua_State* L, int idx) {
    if (lua_isnil(L, idx)) return nullptr;
    auto* obj = luart::CheckObject<TypedObject>(L, idx);
    if (!obj) return nullptr;
    // Shares ownership with the userdata, so the object outlives the stack reset that follows in
    // CallTable.
    return std::static_pointer_cast<TypedObject>(obj->shared_from_this());
}

}  // namespace

const corelib::Type& LuaServer::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaServer>("LuaServer", "Vask")
                                        .Base<Server>()
                                        .Field("cmdCom", &LuaServer::cmdCom)
                                        .Done();
    return t;
}

// Reports a table of a closed state as null but leaves mTable set; CallTable is what clears it.
std::shared_ptr<luart::LuaTable> LuaServer::luaTable() const {
    return mTable && mTable->IsAlive() ? mTable : nullptr;
}

void LuaServer::SetLuaTable(std::shared_ptr<luart::LuaTable> table) {
    // The old table's "Dispose" can throw. In that case the new table is not stored, and none is
    // bound afterwards.
    OnDispose();
    mTable = std::move(table);
}

// Builds the call at fixed positions above `top`: table, traceback handler, function, then the
// table again as self and whatever `push` adds. `push` returns the number of arguments it pushed,
// and `read` gets the index of the first result. An exception from either one passes through here
// with the stack restored.
template <class PushArgs, class ReadResults>
bool LuaServer::CallTable(const char* name, const std::string& cantCall, int results, PushArgs push,
                          ReadResults read) {
    // Our own reference: the method may rebind or clear the table.
    std::shared_ptr<luart::LuaTable> table = mTable;
    if (!table || !table->IsAlive()) {
        if (table) mTable = nullptr;  // its state has closed
        corelog::Warning(kNotSet);
        if (!cantCall.empty()) corelog::Warning(cantCall);
        return false;
    }
    // Held until the function returns, so `push`, the call and `read` all run inside the entered
    // state.
    luart::StateEntry entry(table->Link().get());
    lua_State* L = table->Link()->EntryThread();
    if (!L) {
        corelog::Warning(kNotSet);
        if (!cantCall.empty()) corelog::Warning(cantCall);
        return false;
    }
    const int top = lua_gettop(L);
    try {
        if (!lua_checkstack(L, 8)) throw corelib::InvalidOperationException("LuaServer: the Lua stack is full");
        table->PushValue(L);                                              // top + 1
        lua_rawgeti(L, LUA_REGISTRYINDEX, table->Link()->TracebackRef());  // top + 2
        lua_getfield(L, top + 1, name);                                   // top + 3
        // A missing method is no exception: the caller gets false, and a warning only when it
        // supplied a text.
        if (!lua_isfunction(L, -1)) {
            lua_settop(L, top);
            if (!cantCall.empty()) corelog::Warning(cantCall);
            return false;
        }
        lua_pushvalue(L, top + 1);  // self
        const int args = push(L);
        // The extra argument is self. For OnError, which pushes two values, that makes three.
        if (lua_pcall(L, args + 1, results, top + 2) != 0) luart::ThrowCallError(L, top);
        // lua_pcall puts the results where the function stood, hence top + 3. They must be read
        // before the reset below drops them.
        read(L, top + 3);
        lua_settop(L, top);
        return true;
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
}

template <class PushArgs, class ReadResults>
bool LuaServer::Forward(const char* name, int results, PushArgs push, ReadResults read) {
    // Without this check CallTable would log both messages for an unbound table. A bound table
    // whose state has closed does go on to CallTable and gets both.
    if (!mTable) {
        corelog::Warning(kNotSet);
        return false;
    }
    return CallTable(name, CantCall(name), results, push, read);
}

namespace {
constexpr auto kNoArgs = [](lua_State*) { return 0; };
constexpr auto kNoResults = [](lua_State*, int) {};
}  // namespace

// Detaches the table, calls its "Dispose" with the table as self, releases the reference and only
// then passes on an error. Does nothing when no table is bound, so repeated calls are harmless.
void LuaServer::OnDispose() {
    if (!mTable) return;
    std::shared_ptr<luart::LuaTable> table = std::move(mTable);
    // Cleared before any Lua code runs, so a "Dispose" method that comes back into this component
    // finds no table bound and can't start a second disposal.
    mTable = nullptr;
    if (!table->IsAlive()) return;
    // An error is kept instead of thrown at once, so the stack is reset, the state left and the
    // reference released before it reaches the caller.
    std::exception_ptr pending;
    {
        luart::StateEntry entry(table->Link().get());
        lua_State* L = table->Link()->EntryThread();
        if (!L) return;
        const int top = lua_gettop(L);
        try {
            table->PushValue(L);
            lua_rawgeti(L, LUA_REGISTRYINDEX, table->Link()->TracebackRef());
            lua_getfield(L, top + 1, FN_DISPOSE);
            if (lua_isfunction(L, -1)) {
                // The reference goes before the call: the table is on the stack.
                table->Dispose();
                // Pushes the copy that is still on the stack, as the registry reference is already
                // gone.
                lua_pushvalue(L, top + 1);
                if (lua_pcall(L, 1, 0, top + 2) != 0) luart::ThrowCallError(L, top);
            } else {
                corelog::Warning(CantCall(FN_DISPOSE));
            }
        } catch (...) {
            pending = std::current_exception();
        }
        lua_settop(L, top);
    }
    // Covers the paths that did not release the reference above, such as a table without a
    // "Dispose" function.
    if (table->IsAlive()) table->Dispose();
    if (pending) std::rethrow_exception(pending);
}

void LuaServer::OnDestroy() {
    // The close first (its "OnClearTask" still reaches the table), then "Dispose".
    Server::OnDestroy();
    OnDispose();
}

// Either source is enough: the flag the scripts set, or the base class's own answer.
bool LuaServer::HasTask() const { return mHasTask || Server::HasTask(); }

void LuaServer::OnDisconnect(DisconnectReason reason) {
    Forward(
        FN_ON_DISCONNECT, 0,
        [&](lua_State* L) {
            lua_pushinteger(L, static_cast<lua_Integer>(reason));
            return 1;
        },
        kNoResults);
}

void LuaServer::OnError(int32_t code, const std::string& msg) {
    Forward(
        FN_ON_ERROR, 0,
        [&](lua_State* L) {
            lua_pushinteger(L, code);
            luart::Push(L, msg);
            return 2;
        },
        kNoResults);
}

std::shared_ptr<TypedObject> LuaServer::GetLoginData() {
    std::shared_ptr<TypedObject> data;
    // None comes back for a nil result as well as for a missing table or method. A result of
    // another type raises an error out of TypedResult.
    Forward(FN_LOGIN_DATA, 1, kNoArgs, [&](lua_State* L, int first) { data = TypedResult(L, first); });
    return data;
}

void LuaServer::OnLoginSuccess(const std::shared_ptr<TypedObject>& dat) {
    Forward(
        FN_ON_LOGIN, 0,
        [&](lua_State* L) {
            luart::Push(L, dat);
            return 1;
        },
        kNoResults);
}

void LuaServer::OnClearTask() {
    // The base class does its own part first, so the script's method runs after it; the two task
    // hooks below keep the same order.
    Server::OnClearTask();
    Forward(FN_ON_CLEAR_TASK, 0, kNoArgs, kNoResults);
}

void LuaServer::OnTaskStart(int32_t tsn) {
    Server::OnTaskStart(tsn);
    Forward(
        FN_ON_TASK_START, 0,
        [&](lua_State* L) {
            lua_pushnumber(L, tsn);
            return 1;
        },
        kNoResults);
}

void LuaServer::OnCheckTask() {
    Server::OnCheckTask();
    Forward(FN_ON_CHECK_TASK, 0, kNoArgs, kNoResults);
}

std::shared_ptr<TypedObject> LuaServer::GetHeartBeatData() {
    // Unlike the other hooks, a heartbeat without a bound table stays silent. CallTable is called
    // directly because the warning text differs from the one Forward would build.
    if (!mTable) return nullptr;
    std::shared_ptr<TypedObject> data;
    CallTable(FN_HEART_BEAT_DATA, "LuaServer.mGetHeartBeatData can not call", 1, kNoArgs,
              [&](lua_State* L, int first) { data = TypedResult(L, first); });
    return data;
}

corelib::Value LuaServer::OnGameEvent(int32_t tsn, int32_t ret, const std::string& func,
                                      const std::shared_ptr<TypedObject>& obj) {
    std::optional<std::string> text;
    if (obj) {
        try {
            // Read before the Lua call is set up. On the caught exception `text` stays empty, and
            // the event is still delivered with its codes, name and object.
            text = ZqvObjectGetData(*obj);
        } catch (const corelib::InvalidDataException&) {
            // Logged where it was read; the script gets the object without a text.
        }
    }
    Forward(
        FN_ON_GAME_EVENT, 0,
        [&](lua_State* L) {
            lua_pushinteger(L, tsn);
            lua_pushinteger(L, ret);
            luart::Push(L, func);
            luart::Push(L, text);
            luart::Push(L, obj);
            return 5;
        },
        kNoResults);
    // The script's return values are dropped, as the call asks for zero results, so this is always
    // an empty value.
    return {};
}

// Runs the table's "OnTaskAdd" and returns the number it gives. `callbackIdx` refers to the
// caller's stack and must be absolute, because the values pushed before it may go onto that same
// stack.
std::optional<int32_t> LuaServer::AddTask(lua_State* caller, const std::string& cmd, const std::string* func,
                                          int callbackIdx) {
    std::shared_ptr<luart::LuaTable> table = luaTable();
    if (table) {
        luart::StateContext* ctx = luart::StateContext::Of(caller);
        // lua_xmove below works only between coroutines of one Lua state, so a callback from
        // another state is refused before anything is pushed. Without a live table the check is
        // skipped, and CallTable reports the failure.
        if (!ctx || ctx->Link() != table->Link())
            throw luart::LuaException("LuaServer.OnTaskAdd: the callback belongs to another Lua state");
    }
    std::optional<int32_t> serial;
    // Not callable is an error here, logged below.
    const bool called = CallTable(
        FN_ON_TASK_ADD, std::string(), 1,
        [&](lua_State* L) {
            luart::Push(L, cmd);
            if (func) luart::Push(L, *func);
            else lua_pushnil(L);
            // The call may run on another coroutine of the state than the caller's.
            lua_pushvalue(caller, callbackIdx);
            // Pops the callback from the caller's stack as it moves it, so the caller's stack ends
            // at its old height.
            if (L != caller) lua_xmove(caller, L, 1);
            return 3;
        },
        [&](lua_State* L, int first) {
            // Tests the exact type, so a numeric string such as "7" is refused too.
            if (lua_type(L, first) != LUA_TNUMBER)
                throw luart::LuaException(std::string("LuaServer.OnTaskAdd must return an integer, got ") +
                                          luaL_typename(L, first));
            serial = luart::TruncateToInt32(lua_tonumber(L, first));
        });
    if (!called) {
        corelog::Error(CantCall(FN_ON_TASK_ADD));
        return std::nullopt;
    }
    // Always set at this point: after a successful call the reader has either stored a number or
    // thrown.
    return serial;
}

}  // namespace vask
