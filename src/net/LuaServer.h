#pragma once
// The game-server component driven from Lua: it binds one table of the scripts (the server
// table) and forwards every hook of Server to that table's method of the same purpose, and it
// converts Lua values to typed values for the requests.
//
// Main thread only. Every call into the table enters its state through the state's entry guard
// and restores the Lua stack on every path; a Lua error inside a table method is raised as
// luart::LuaException to whoever triggered the hook.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/Server.h"
#include "platform/lua/LuaApi.h"
#include "platform/netclient/TypedValue.h"

namespace corelib {
class Object;
}
namespace luart {
class LuaState;
class LuaTable;
}  // namespace luart

namespace vask {

class LuaServer : public Server {
public:
    static const corelib::Type& StaticType();

    // The server table's methods.
    static constexpr const char* FN_ON_DISCONNECT = "OnDisconnect";
    static constexpr const char* FN_LOGIN_DATA = "GetLoginData";
    static constexpr const char* FN_HEART_BEAT_DATA = "GetHeartBeatData";
    static constexpr const char* FN_ON_LOGIN = "OnLogin";
    static constexpr const char* FN_ON_ERROR = "OnError";
    static constexpr const char* FN_ON_GAME_EVENT = "OnGameEvent";
    static constexpr const char* FN_ON_TASK_ADD = "OnTaskAdd";
    static constexpr const char* FN_ON_TASK_START = "OnTaskStart";
    static constexpr const char* FN_ON_CLEAR_TASK = "OnClearTask";
    static constexpr const char* FN_ON_CHECK_TASK = "OnCheckTask";
    static constexpr const char* FN_DISPOSE = "Dispose";

    // The Lua class "LuaServer" (a script component).
    static void Register(luart::LuaState& state);

    // Command of remote calls.
    std::string cmdCom = "com";
    // The scripts say they have pending tasks.
    bool mHasTask = false;

    // The bound table, or null when none is bound or its state has closed.
    std::shared_ptr<luart::LuaTable> luaTable() const;
    // Binds `table` (null clears): the old table, if any, gets "Dispose" first.
    void SetLuaTable(std::shared_ptr<luart::LuaTable> table);
    // Lets the bound table go, calling its "Dispose".
    void OnDispose();

    // Asks the table's "OnTaskAdd"(cmd, func, callback) for a task serial; none when it cannot
    // be called (logged as an error).
    std::optional<int32_t> AddTask(lua_State* L, const std::string& cmd, const std::string* func, int callbackIdx);
    // Sends (now, or queued before the login); a serial above 0 travels as "tid".
    using Server::InternalSend;
    using Server::NotReady;
    using Server::SetVersion;
    // A heartbeat now (only while logged in).
    void SendHeartBeat() { HeartBeat(); }

    // One open table of the table walk.
    struct TSB {
        int32_t top = 0;  // stack position of the table
        std::shared_ptr<netclient::TypedObject> obj;
        std::shared_ptr<netclient::TypedArray> arr;
        int32_t index = 0;   // array elements done
        int32_t length = 0;  // length of the array part
    };

    // INT for an integral number inside the 32-bit range, LONG for one outside it, else DOUBLE.
    // Out-of-range numbers saturate at the 64-bit limits and NaN counts as 0, never a cast.
    static netclient::TypedValue LuaNumber(double n);

    // The table at `tpos` as a typed object; none when it is no table. A sequence gives
    // {"dat": ARRAY} of its array part. Walks without recursion; a table met again inside
    // itself is skipped with a warning. Leaves the stack as it was, also when it throws.
    static std::shared_ptr<netclient::TypedObject> LuaTableToZqvObject(lua_State* L, int tpos);

    // The typed value of a native object held by a userdata: boxed numbers by their kind,
    // native strings, enumeration values as INT, dates as UTF_STRING of their text, typed
    // objects and arrays as the same containers; NULL for kinds without one.
    static netclient::TypedValue Object2ZqvData(const corelib::Object* obj);

    void OnDestroy() override;

protected:
    bool HasTask() const override;
    void OnDisconnect(DisconnectReason reason) override;
    void OnError(int32_t code, const std::string& msg) override;
    std::shared_ptr<netclient::TypedObject> GetLoginData() override;
    void OnLoginSuccess(const std::shared_ptr<netclient::TypedObject>& dat) override;
    void OnClearTask() override;
    void OnTaskStart(int32_t tsn) override;
    void OnCheckTask() override;
    std::shared_ptr<netclient::TypedObject> GetHeartBeatData() override;
    corelib::Value OnGameEvent(int32_t tsn, int32_t ret, const std::string& func,
                               const std::shared_ptr<netclient::TypedObject>& obj) override;

private:
    // Calls table[name](table, pushed arguments...) with `results` results, handing them to
    // `read` before the stack is reset. False when the table or the method is missing (with
    // the warning `cantCall`, unless empty, for a missing method).
    template <class PushArgs, class ReadResults>
    bool CallTable(const char* name, const std::string& cantCall, int results, PushArgs push, ReadResults read);

    // CallTable(name, ...) with the hooks' warnings: without a table only "luaTable not set".
    template <class PushArgs, class ReadResults>
    bool Forward(const char* name, int results, PushArgs push, ReadResults read);

    std::shared_ptr<luart::LuaTable> mTable;
};

}  // namespace vask
