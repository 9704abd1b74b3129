// The Lua class "LuaServer": twelve functions and twenty-two variables, each with the argument
// checks and error texts the scripts rely on.

#include <string>

#include "core/CoreLog.h"
#include "lua_host/bindings/BindSupport.h"
#include "net/LuaServer.h"
#include "net/ZqvUtil.h"
#include "platform/lua/Guard.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/LuaTable.h"
#include "platform/lua/NativeTypes.h"
#include "platform/lua/Stack.h"
#include "platform/lua/StateContext.h"

namespace vask {

using netclient::TypedArray;
using netclient::TypedObject;

namespace {
namespace fn {

// The functions and variables below throw from inside luart::Protect, which wraps each of them at
// registration, so no caller has to clean up after a refusal.
[[noreturn]] void Raise(const std::string& text) { throw luart::LuaException(text); }

// Argument 1 as a live LuaServer, else `text`.
LuaServer& Self(lua_State* L, const std::string& text) {
    // ToObjectAs yields null for a value that is not a LuaServer. Each caller passes its own text
    // because the refusals are worded differently from one entry to the next.
    auto* s = luart::ToObjectAs<LuaServer>(L, 1);
    if (!s) Raise(text);
    return *s;
}

// An absent string becomes an empty one, so callers cannot tell the two apart. Send and SendCom
// therefore test only for an empty command.
std::string Text(lua_State* L, int pos) { return luart::CheckString(L, pos).value_or(std::string()); }

// CountText("Stop", 0) gives "LuaServer.Stop arg count [0] not match". The number counts the
// server itself as an argument.
std::string CountText(const char* fn, int n) {
    return std::string("LuaServer.") + fn + " arg count [" + std::to_string(n) + "] not match";
}

// The typed object at pos (nil gives none).
std::shared_ptr<TypedObject> TypedAt(lua_State* L, int pos) {
    // shared_from_this makes the caller a co-owner, so the object stays alive even if Lua lets go
    // of it during the call. It needs an object that is already held by a shared_ptr.
    TypedObject* o = luart::CheckObject<TypedObject>(L, pos);
    return o ? std::static_pointer_cast<TypedObject>(o->shared_from_this()) : nullptr;
}

// Pushes a serial above 0 as the result.
int SerialResult(lua_State* L, std::optional<int32_t> serial) {
    // Returning 0 tells Lua that the call has no results. A request without a callback keeps
    // serial 0, so a script that assigns the result of such a Send gets nil.
    if (!serial || *serial <= 0) return 0;
    lua_pushnumber(L, *serial);
    return 1;
}

// ---- functions ------------------------------------------------------------------------------

int Configure(lua_State* L) {
    const int n = lua_gettop(L);
    // The count includes the server, so scripts give three to six values after it.
    // server:Configure(host, port, zone) arrives as n = 4 and leaves compress at 0 and both flags
    // false.
    if (n < 4 || n > 7) Raise(CountText("Configure", n));
    LuaServer& s = Self(L, "LuaServer.Configure first arg must be LuaServer");
    const std::string host = Text(L, 2);
    const int32_t port = luart::CheckInt32(L, 3);
    const std::string zone = Text(L, 4);
    const int32_t compress = n >= 5 ? luart::CheckInt32(L, 5) : 0;
    const bool encrypt = n >= 6 ? luart::CheckBoolean(L, 6) : false;
    const bool debug = n >= 7 ? luart::CheckBoolean(L, 7) : false;
    s.Configure(host, port, zone, compress, encrypt, debug);
    return 0;
}

int Stop(lua_State* L) {
    const int n = lua_gettop(L);
    if (n == 0) Raise(CountText("Stop", 0));
    LuaServer& s = Self(L, "LuaServer.Stop first arg must be LuaServer");
    // The flag is false when left out. Arguments after the second are ignored, since only an empty
    // stack is refused above.
    s.Stop(n >= 2 ? luart::CheckBoolean(L, 2) : false);
    return 0;
}

// server:M() with nothing after the instance; `Text` is the refusal of another first argument.
template <luart::Name Text, auto M>
int NoArgs(lua_State* L) {
    // Exactly one argument is accepted, and the count is tested before the type, so a surplus
    // argument is reported even when the first one is wrong too.
    luart::CheckArgsCount(L, 1);
    (Self(L, Text.text).*M)();
    return 0;
}

// The request data of the third argument by its Lua type; `callback` is set for a function.
std::shared_ptr<TypedObject> SendData(lua_State* L, int pos, int& callback) {
    // lua_type reports the stored type without conversion, so a number is not taken for a string
    // here: it falls to the default and sends no data.
    switch (lua_type(L, pos)) {
        case LUA_TSTRING: return ZqvUtil::JsonToZqvObject(*luart::CheckString(L, pos));
        case LUA_TTABLE: return LuaServer::LuaTableToZqvObject(L, pos);
        // The stack position itself marks the callback, so Send(cmd, f) works without a
        // placeholder for the data.
        case LUA_TFUNCTION: callback = pos; return nullptr;
        case LUA_TUSERDATA: {
            // If the userdata holds no native object, o is null, all three casts give null and the
            // request goes out without data.
            corelib::Object* o = luart::ToObject(L, pos);
            if (auto* obj = dynamic_cast<TypedObject*>(o))
                return std::static_pointer_cast<TypedObject>(obj->shared_from_this());
            if (auto* arr = dynamic_cast<TypedArray*>(o)) {
                auto wrap = TypedObject::Create();
                // The caller needs an object at the root, so a bare array is placed under the key
                // "dat" of a new one.
                wrap->PutArray("dat", std::static_pointer_cast<TypedArray>(arr->shared_from_this()));
                return wrap;
            }
            if (auto* str = dynamic_cast<luart::NativeString*>(o)) return ZqvUtil::JsonToZqvObject(str->Value());
            return nullptr;
        }
        default: return nullptr;
    }
}

void LogSend(const LuaServer& s, const std::string& cmd, int32_t serial, const TypedObject* data) {
    // The dump is built inside the condition, so its cost is paid only while debug is on. The
    // configuration may be null, for which nothing is logged.
    if (s.config() && s.config()->debug)
        corelog::Info(s.debugTag + " -> send [" + cmd + "] tsn:" + std::to_string(serial) +
                      " data:" + Server::DebugDump(data));
}

int Send(lua_State* L) {
    const int n = lua_gettop(L);
    if (n < 2) Raise(CountText("Send", n));
    LuaServer& s = Self(L, "LuaServer.Send first arg must be LuaServer");
    // A server that is not ready ends the call without an error or a result. This comes before the
    // data is read, so no JSON or table is converted in vain.
    if (s.NotReady()) return 0;
    const std::string cmd = Text(L, 2);
    if (cmd.empty()) {
        corelog::Error("LuaServer.Send cmd can not be null or empty");
        return 0;
    }
    // Lua stack positions start at 1, which leaves 0 free to mean that there is no callback.
    int callback = 0;
    std::shared_ptr<TypedObject> data;
    if (n >= 3) data = SendData(L, 3, callback);
    // A function in fourth place wins over one in third place: Send(cmd, f, g) first sets callback
    // to 3 and then to 4, and has no data. Anything else in fourth place is ignored.
    if (n >= 4 && lua_isfunction(L, 4)) callback = 4;
    int32_t serial = 0;
    if (callback) {
        // The task has to be added before the request goes out, because its serial is part of what
        // is sent. When no serial comes back, nothing is sent.
        auto sn = s.AddTask(L, cmd, nullptr, callback);
        if (!sn) return 0;
        serial = *sn;
    }
    // Logging must stay ahead of the send, which moves data away and leaves the pointer empty.
    LogSend(s, cmd, serial, data.get());
    s.InternalSend(cmd, std::move(data), serial);
    return SerialResult(L, serial);
}

int SendCom(lua_State* L) {
    const int n = lua_gettop(L);
    // Six or more arguments name nothing that could be sent.
    if (n < 2 || n > 5) Raise("LuaServer.Function arg count [" + std::to_string(n) + "] not match");
    LuaServer& s = Self(L, "LuaServer.Function first arg must be LuaServer");
    if (s.NotReady()) return 0;
    // The server's own command is the default. It is replaced only by the forms that name a
    // command: five arguments, or four whose last is neither nil nor a function.
    std::string cmd = s.cmdCom;
    std::string func;
    std::string args;
    int callback = 0;
    switch (n) {
        case 2: func = Text(L, 2); break;
        case 3:
            func = Text(L, 2);
            args = Text(L, 3);
            break;
        case 4:
            // Four arguments are ambiguous, and the last one decides. With ("f", "1", cb) after
            // the server, func is "f", args is "1" and the default command stays. With ("c", "f",
            // "1") the command is "c". A nil in last place counts as an omitted callback, so a
            // script may pass an optional function variable straight through.
            if (lua_isnil(L, 4) || lua_isfunction(L, 4)) {
                func = Text(L, 2);
                args = Text(L, 3);
                if (lua_isfunction(L, 4)) callback = 4;
            } else {
                cmd = Text(L, 2);
                func = Text(L, 3);
                args = Text(L, 4);
            }
            break;
        default:
            cmd = Text(L, 2);
            func = Text(L, 3);
            args = Text(L, 4);
            // The command form is already settled by the count, so a fifth argument that is no
            // function just means no callback, and the serial stays 0.
            if (lua_isfunction(L, 5)) callback = 5;
            break;
    }
    // This also catches the short forms when cmdCom on the server is empty.
    if (cmd.empty()) {
        corelog::Error("LuaServer.Function cmd can not be null or empty");
        return 0;
    }
    // Reading the version once keeps the logged call and the sent request on the same number.
    const std::string ver = std::to_string(s.Version());
    const bool debug = s.config() && s.config()->debug;
    if (debug) corelog::Info(s.debugTag + " -> call " + func + "(" + args + "," + ver + ",@out);");
    int32_t serial = 0;
    if (callback) {
        // Unlike Send, this passes the function name along with the task.
        auto sn = s.AddTask(L, cmd, &func, callback);
        if (!sn) return 0;
        serial = *sn;
    }
    // The version and "@out" are appended to the script's arguments. With version 7, "1,2" becomes
    // "1,2,7,@out", and empty arguments become "7,@out" so that no leading comma appears.
    auto obj = Server::CreateZqvObject(func, args.empty() ? ver + ",@out" : args + "," + ver + ",@out");
    LogSend(s, cmd, serial, obj.get());
    s.InternalSend(cmd, std::move(obj), serial);
    return SerialResult(L, serial);
}

int ZqvGetDat(lua_State* L) {
    if (lua_gettop(L) != 1) Raise("LuaServer.GetJsonDat(IZqvObject) arg not match");
    // This and the four functions after it take no server: the value to convert is argument 1, so
    // scripts call them with a dot and not a colon.
    auto obj = TypedAt(L, 1);
    if (!obj) {
        lua_pushnil(L);
        return 1;
    }
    luart::Push(L, Server::ZqvObjectGetData(*obj));
    return 1;
}

int ZqvPutDat(lua_State* L) {
    const int n = lua_gettop(L);
    if (n < 2 || n > 4) Raise("LuaServer.ZqvPutDat(IZqvObject, string) arg not match");
    auto obj = TypedAt(L, 1);
    const std::string text = Text(L, 2);
    // Compression is given as a number, where any value but 0 turns it on, while encryption is a
    // boolean. The count test comes first so that an omitted argument is not type-checked.
    const bool compress = n >= 3 && luart::CheckInt32(L, 3) != 0;
    const bool encrypt = n >= 4 && luart::CheckBoolean(L, 4);
    // The object is tested only after the other arguments were read, so a wrong type among those
    // is reported first.
    if (!obj) throw corelib::ArgumentNullException("LuaServer.ZqvPutDat: the typed object is nil");
    Server::ZqvObjectPutData(*obj, text, compress, encrypt);
    return 0;
}

int Json2So(lua_State* L) {
    if (lua_gettop(L) != 1) Raise("LuaServer.Json2So(string) arg not match");
    const auto text = luart::CheckString(L, 1);
    // Without a string the parser is not called, and an empty pointer is pushed in place of an
    // object.
    luart::Push(L, text ? ZqvUtil::JsonToZqvObject(*text) : nullptr);
    return 1;
}

int So2Json(lua_State* L) {
    if (lua_gettop(L) != 1) Raise("LuaServer.So2Json(IZqvObject) arg not match");
    auto obj = TypedAt(L, 1);
    // obj may be empty here, and the null pointer is passed on to the converter instead of being
    // refused, unlike in ZqvPutDat.
    luart::Push(L, ZqvUtil::ZqvObjectToJson(obj.get()));
    return 1;
}

int Table2So(lua_State* L) {
    // The type is tested together with the count, so a value that is no table gets this text and
    // not a conversion error.
    if (lua_gettop(L) != 1 || !lua_istable(L, 1)) Raise("LuaServer.Table2So(table) arg not match");
    luart::Push(L, LuaServer::LuaTableToZqvObject(L, 1));
    return 1;
}

// ---- variables ------------------------------------------------------------------------------

// The calling state's link, or null when it cannot be resolved (a closed state).
const luart::StateLink* CallingLink(lua_State* L) {
    // Callers use the result only to compare identities or to test for null, so a raw pointer is
    // enough. They do not keep it.
    luart::StateContext* ctx = luart::StateContext::Of(L);
    return ctx ? ctx->Link().get() : nullptr;
}

int GetLuaTable(lua_State* L) {
    if (lua_gettop(L) < 1) Raise("LuaServer.get_luaTable need arg 1");
    LuaServer& s = Self(L, "LuaServer.get_luaTable first arg must be LuaServer");
    auto table = s.luaTable();
    // A table belongs to the Lua state that made it and cannot be pushed onto an unrelated one. A
    // caller from another state therefore reads nil, just as when no table is bound.
    if (table && table->Link().get() == CallingLink(L)) table->PushValue(L);
    else lua_pushnil(L);
    return 1;
}

int SetLuaTable(lua_State* L) {
    if (lua_gettop(L) < 2) Raise("LuaServer.set_luaTable need arg 2");
    // Nothing of a closed state can be bound (nor even checked).
    if (lua_istable(L, 2) && !CallingLink(L))
        Raise("LuaServer.set_luaTable(LuaTable table = null), the State was Disposed");
    LuaServer& s = Self(L, "LuaServer.set_luaTable first arg must be LuaServer");
    // Assigning nil releases the binding by running OnDispose on the server, so it does more than
    // clear a field.
    if (lua_isnil(L, 2)) {
        s.OnDispose();
        return 0;
    }
    if (!lua_istable(L, 2)) Raise("LuaServer.set_luaTable(LuaTable table = null), the arg 2 must be LuaTable or nil");
    s.SetLuaTable(luart::CheckLuaTable(L, 2));
    return 0;
}

// Only bool and int32_t have their own branch; any other V is read as text. A new value type needs
// a branch here and perhaps one in PushValue.
template <class V>
V ReadValue(lua_State* L, int pos) {
    if constexpr (std::is_same_v<V, bool>) return luart::CheckBoolean(L, pos);
    else if constexpr (std::is_same_v<V, int32_t>) return luart::CheckInt32(L, pos);
    else return Text(L, pos);
}

// int32_t goes out through lua_pushinteger. The other types, such as the double of
// offlineSleepTime, rely on the overloads of luart::Push.
template <class V>
void PushValue(lua_State* L, const V& v) {
    if constexpr (std::is_same_v<V, int32_t>) lua_pushinteger(L, v);
    else luart::Push(L, v);
}

// obj.<name>: the getter Get(server); a destroyed or foreign object raises the accessor text.
template <luart::Name N, auto Get>
int GetVar(lua_State* L) {
    luart::CheckArgsCount(L, 1);
    // N serves only the error text here. It can differ from the name scripts use: a failed read of
    // "ver" reports get_version.
    LuaServer& s = Self(L, std::string("LuaServer.get_") + N.text + " first arg must LuaServer");
    PushValue(L, Get(s));
    return 1;
}

// V is the type read from Lua and need not match what the getter returns. offlineSleepTime is
// written as int32_t and read as double.
template <luart::Name N, class V, auto Set>
int SetVar(lua_State* L) {
    luart::CheckArgsCount(L, 2);
    LuaServer& s = Self(L, std::string("LuaServer.set_") + N.text + " first arg must LuaServer");
    Set(s, ReadValue<V>(L, 2));
    return 0;
}

// Each accessor is a free function so that its address can be a template argument of GetVar or
// SetVar. A setter that calls a method on the server must keep doing so, since a direct field
// write would skip whatever that method does.
int32_t GetVer(LuaServer& s) { return s.Version(); }
void SetVer(LuaServer& s, int32_t v) { s.SetVersion(v); }
std::string GetDebugTag(LuaServer& s) { return s.debugTag; }
void SetDebugTag(LuaServer& s, std::string v) { s.debugTag = std::move(v); }
bool GetUseUdp(LuaServer& s) { return s.UseUdp(); }
void SetUseUdp(LuaServer& s, bool v) { s.SetUseUdp(v); }
int32_t GetStopKeepTime(LuaServer& s) { return s.stopKeepTime; }
void SetStopKeepTime(LuaServer& s, int32_t v) { s.stopKeepTime = v; }
int32_t GetHeartBeatInterval(LuaServer& s) { return s.heartBeatInterval; }
void SetHeartBeatInterval(LuaServer& s, int32_t v) { s.heartBeatInterval = v; }
int32_t GetReconnectCount(LuaServer& s) { return s.ReconnectCount(); }
void SetReconnectCount(LuaServer& s, int32_t v) { s.SetReconnectCount(v); }
int32_t GetConnectDeltaTime(LuaServer& s) { return s.ConnectDeltaTime(); }
void SetConnectDeltaTime(LuaServer& s, int32_t v) { s.SetConnectDeltaTime(v); }
int32_t GetRequestTimeout(LuaServer& s) { return s.RequestTimeout(); }
void SetRequestTimeout(LuaServer& s, int32_t v) { s.SetRequestTimeout(v); }
int32_t GetEmergencyInterval(LuaServer& s) { return s.EmergencyInterval(); }
void SetEmergencyInterval(LuaServer& s, int32_t v) { s.SetEmergencyInterval(v); }
int32_t GetEmergencyCount(LuaServer& s) { return s.EmergencyCount(); }
void SetEmergencyCount(LuaServer& s, int32_t v) { s.SetEmergencyCount(v); }
std::string GetCmdHeartBeat(LuaServer& s) { return s.CmdHeartBeat(); }
void SetCmdHeartBeat(LuaServer& s, std::string v) { s.SetCmdHeartBeat(v); }
std::string GetCmdCom(LuaServer& s) { return s.cmdCom; }
void SetCmdCom(LuaServer& s, std::string v) { s.cmdCom = std::move(v); }
// The stored float is widened for Lua, so after a script assigns 2 it reads back 2.0.
double GetOfflineSleepTime(LuaServer& s) { return s.offlineSleepTime; }
// Whole seconds, by the integer rule.
void SetOfflineSleepTime(LuaServer& s, int32_t v) { s.offlineSleepTime = static_cast<float>(v); }
bool GetIsStop(LuaServer& s) { return s.IsStop(); }
// The status must equal Logined exactly; any other state reads as false.
bool GetIsLogined(LuaServer& s) { return s.Stat() == Server::Status::Logined; }
bool GetIsBackground(LuaServer& s) { return s.IsBackground(); }
// Scripts receive the bare number of the enumerator, so renumbering Server::Status changes what
// they compare against.
int32_t GetStatus(LuaServer& s) { return static_cast<int32_t>(s.Stat()); }
int32_t GetCompress(LuaServer& s) { return s.Compress(); }
void SetCompress(LuaServer& s, int32_t v) { s.SetCompress(v); }
bool GetEncrypt(LuaServer& s) { return s.Encrypt(); }
void SetEncrypt(LuaServer& s, bool v) { s.SetEncrypt(v); }
bool GetDebug(LuaServer& s) { return s.debug(); }
void SetDebug(LuaServer& s, bool v) { s.SetDebug(v); }
bool GetHasTask(LuaServer& s) { return s.mHasTask; }
void SetHasTask(LuaServer& s, bool v) { s.mHasTask = v; }

// Getter and setter are fixed at compile time, which gives every variable its own pair of plain
// functions. N goes into the error texts and luaName is what scripts see.
template <luart::Name N, class V, auto Get, auto Set, class Binder>
void Var(Binder& cls, const char* luaName) {
    cls.RawVar(luaName, &luart::Protect<&GetVar<N, Get>>, &luart::Protect<&SetVar<N, V, Set>>);
}
// With no setter there is also no separate script name: N serves as both.
template <luart::Name N, auto Get, class Binder>
void ReadOnlyVar(Binder& cls) {
    cls.RawVar(N.text, &luart::Protect<&GetVar<N, Get>>, nullptr);
}

}  // namespace fn
}  // namespace

// The chain adds the functions and luaTable first, then the simple variables one by one to the
// same binder. Method names are case-sensitive and must match what scripts call.
void LuaServer::Register(luart::LuaState& state) {
    auto cls = bind::BindClass<"LuaServer", LuaServer, torvex::ScriptComponent>(state);
    cls.Raw("Configure", &luart::Protect<&fn::Configure>)
        .Raw("Startup", &luart::Protect<&fn::NoArgs<"LuaServer.Startup first arg must be LuaServer", &LuaServer::Startup>>)
        .Raw("Stop", &luart::Protect<&fn::Stop>)
        .Raw("HeartBeat", &luart::Protect<&fn::NoArgs<"LuaServer.HeartBeat first arg must LuaServer", &LuaServer::SendHeartBeat>>)
        .Raw("Logout", &luart::Protect<&fn::NoArgs<"LuaServer.Logout first arg must LuaServer", &LuaServer::Logout>>)
        .Raw("Send", &luart::Protect<&fn::Send>)
        .Raw("SendCom", &luart::Protect<&fn::SendCom>)
        .Raw("ZqvGetDat", &luart::Protect<&fn::ZqvGetDat>)
        .Raw("ZqvPutDat", &luart::Protect<&fn::ZqvPutDat>)
        .Raw("Json2So", &luart::Protect<&fn::Json2So>)
        .Raw("So2Json", &luart::Protect<&fn::So2Json>)
        .Raw("Table2So", &luart::Protect<&fn::Table2So>)
        .Raw("__eq", luart::ObjectEquals)
        .Raw("__tostring", luart::ObjectToString)
        .RawVar("luaTable", &luart::Protect<&fn::GetLuaTable>, &luart::Protect<&fn::SetLuaTable>);
    // This is the one variable whose script name, "ver", differs from the name in its error texts,
    // "version".
    fn::Var<"version", int32_t, &fn::GetVer, &fn::SetVer>(cls, "ver");
    fn::Var<"debugTag", std::string, &fn::GetDebugTag, &fn::SetDebugTag>(cls, "debugTag");
    fn::Var<"useUdp", bool, &fn::GetUseUdp, &fn::SetUseUdp>(cls, "useUdp");
    fn::Var<"stopKeepTime", int32_t, &fn::GetStopKeepTime, &fn::SetStopKeepTime>(cls, "stopKeepTime");
    fn::Var<"heartBeatInterval", int32_t, &fn::GetHeartBeatInterval, &fn::SetHeartBeatInterval>(cls, "heartBeatInterval");
    fn::Var<"reconnectCount", int32_t, &fn::GetReconnectCount, &fn::SetReconnectCount>(cls, "reconnectCount");
    fn::Var<"connectDeltaTime", int32_t, &fn::GetConnectDeltaTime, &fn::SetConnectDeltaTime>(cls, "connectDeltaTime");
    fn::Var<"requestTimeout", int32_t, &fn::GetRequestTimeout, &fn::SetRequestTimeout>(cls, "requestTimeout");
    fn::Var<"emergencyInterval", int32_t, &fn::GetEmergencyInterval, &fn::SetEmergencyInterval>(cls, "emergencyInterval");
    fn::Var<"emergencyCount", int32_t, &fn::GetEmergencyCount, &fn::SetEmergencyCount>(cls, "emergencyCount");
    fn::Var<"cmdHeartBeat", std::string, &fn::GetCmdHeartBeat, &fn::SetCmdHeartBeat>(cls, "cmdHeartBeat");
    fn::Var<"cmdCom", std::string, &fn::GetCmdCom, &fn::SetCmdCom>(cls, "cmdCom");
    fn::Var<"offlineSleepTime", int32_t, &fn::GetOfflineSleepTime, &fn::SetOfflineSleepTime>(cls, "offlineSleepTime");
    // These four report state that the server itself controls, so they are bound without a setter.
    fn::ReadOnlyVar<"isStop", &fn::GetIsStop>(cls);
    fn::ReadOnlyVar<"isLogined", &fn::GetIsLogined>(cls);
    fn::ReadOnlyVar<"isBackground", &fn::GetIsBackground>(cls);
    fn::ReadOnlyVar<"status", &fn::GetStatus>(cls);
    fn::Var<"compress", int32_t, &fn::GetCompress, &fn::SetCompress>(cls, "compress");
    fn::Var<"encrypt", bool, &fn::GetEncrypt, &fn::SetEncrypt>(cls, "encrypt");
    fn::Var<"debug", bool, &fn::GetDebug, &fn::SetDebug>(cls, "debug");
    fn::Var<"hasTask", bool, &fn::GetHasTask, &fn::SetHasTask>(cls, "hasTask");
    // End closes the binding that BindClass opened, so new entries belong above it.
    cls.End();
}

}  // namespace vask
