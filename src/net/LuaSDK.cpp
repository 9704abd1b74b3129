/*
 * Passes the device SDK's answers on to a Lua table that the scripts set, held in the static _Ext.
 * The handlers end in CallExt, which enters the table's state, calls the function of the given
 * name in protected mode and puts the stack back. The login, relogin, logout and pay answers call
 * Unblock before they forward; the init and exit answers feed the script's string result to
 * HandleInit and HandleExit. With no live table the forwarding does nothing and yields no result.
 */
#include "net/LuaSDK.h"

#include "platform/engine/Log.h"
#include "platform/lua/Guard.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/StateContext.h"

namespace vask {

namespace {

// An answer that can carry a token: logged by its kind and length, never its text; the ext
// table gets the whole text.
void TokenAnswer(const char* kind, const std::string& text) {
    torvex::EngineLog::Info(std::string(kind) + " : [" + std::to_string(text.size()) + " chars]");
    LuaSDK::CallExt(kind, text, false);
}

// Any other answer: logged as "<kind><separator><text>", then forwarded.
void PlainAnswer(const char* kind, const char* separator, const std::string& text) {
    torvex::EngineLog::Info(std::string(kind) + separator + text);
    LuaSDK::CallExt(kind, text, false);
}

// The state a Lua call came from, or null when it cannot be resolved.
const luart::StateLink* CallingLink(lua_State* L) {
    luart::StateContext* ctx = luart::StateContext::Of(L);
    return ctx ? ctx->Link().get() : nullptr;
}

int GetExtBody(lua_State* L) {
    auto table = LuaSDK::ext();
    // A table of another state means nothing here.
    if (table && table->Link().get() == CallingLink(L)) table->PushValue(L);
    else lua_pushnil(L);
    return 1;
}

int SetExtBody(lua_State* L) {
    if (lua_gettop(L) != 1) luart::RaiseMessage(L, "invalid arguments to method: SDK.SetLuaExt");
    if (lua_isnil(L, 1)) {
        LuaSDK::SetExt(nullptr);
        return 0;
    }
    if (!lua_istable(L, 1))
        luart::RaiseMessage(L, "SDK.SetLuaExt(LuaTable table = null), the arg 1 must be LuaTable or nil");
    // Checked before CheckLuaTable, so a call whose state can't be resolved leaves the present ext
    // table as it was.
    if (!CallingLink(L)) luart::RaiseMessage(L, "SDK.SetLuaExt(LuaTable table = null), the State was Disposed");
    LuaSDK::SetExt(luart::CheckLuaTable(L, 1));
    return 0;
}

}  // namespace

const corelib::Type& LuaSDK::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaSDK>("LuaSDK", "Vask").Base<SDK>().Done();
    return t;
}

void LuaSDK::Init() { CoreModule<SDK>::Init<LuaSDK>(); }

void LuaSDK::Register(luart::LuaState& state) {
    state.RegFunction("GetExt", &luart::Protect<GetExtBody>);
    state.RegFunction("SetExt", &luart::Protect<SetExtBody>);
}

// Only hides a table whose state is gone; _Ext itself keeps the dead reference until the next
// SetExt.
std::shared_ptr<luart::LuaTable> LuaSDK::ext() { return _Ext && _Ext->IsAlive() ? _Ext : nullptr; }

void LuaSDK::SetExt(std::shared_ptr<luart::LuaTable> table) {
    // The previous reference goes (at once in a live state; nothing to release in a closed one).
    if (_Ext) _Ext->Dispose();
    _Ext = std::move(table);
}

std::optional<std::string> LuaSDK::CallExt(const char* name, const std::optional<std::string>& text,
                                           bool wantResult) {
    std::shared_ptr<luart::LuaTable> table = ext();
    if (!table) return std::nullopt;
    // The guard lives until the function returns, so it covers the call as well as the reading of
    // the result.
    luart::StateEntry entry(table->Link().get());
    lua_State* L = table->Link()->EntryThread();
    if (!L) return std::nullopt;
    const int top = lua_gettop(L);
    // The stack from here on: traceback handler at top + 1, ext table at top + 2, function at top
    // + 3. The handler has to lie below the function, since lua_pcall removes the function and its
    // arguments but must still find the handler by index.
    lua_rawgeti(L, LUA_REGISTRYINDEX, table->Link()->TracebackRef());
    table->PushValue(L);
    lua_getfield(L, -1, name);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return std::nullopt;
    }
    lua_pushvalue(L, top + 2);
    // Pushed with its length, so zero bytes inside the text survive. A missing text becomes nil,
    // and the function still gets two arguments.
    if (text) lua_pushlstring(L, text->data(), text->size());
    else lua_pushnil(L);
    if (lua_pcall(L, 2, wantResult ? 1 : 0, top + 1) != 0) luart::ThrowCallError(L, top);
    std::optional<std::string> result;
    // Compares the exact type: lua_isstring would also accept a number, which counts as no result
    // here.
    if (wantResult && lua_type(L, -1) == LUA_TSTRING) {
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        // Copied before the stack is reset, as Lua may collect the string once nothing refers to
        // it.
        result.emplace(s, len);
    }
    lua_settop(L, top);
    return result;
}

void LuaSDK::OnEnabledChange() {
    // Enabled is sent as "1" and disabled as nil, so a script can test the argument directly for
    // truth.
    CallExt("OnEnabledChange", isEnabled() ? std::optional<std::string>("1") : std::nullopt, false);
}

void LuaSDK::OnSdkInit(const std::string& ret) { HandleInit(CallExt("OnSdkInit", ret, true)); }

void LuaSDK::OnSdkExit(const std::string& ret) { HandleExit(CallExt("OnSdkExit", ret, true)); }

void LuaSDK::OnSdkLogin(const std::string& ret) {
    // Unblock comes first because the forwarded call can throw on a Lua error, and the unblocking
    // must have happened by then.
    Unblock();
    TokenAnswer("OnSdkLogin", ret);
}

void LuaSDK::OnSdkRelogin(const std::string& ret) {
    Unblock();
    TokenAnswer("OnSdkRelogin", ret);
}

void LuaSDK::OnSdkLogout(const std::string& ret) {
    Unblock();
    PlainAnswer("OnSdkLogout", " : ", ret);
}

void LuaSDK::OnSdkPay(const std::string& ret) {
    Unblock();
    TokenAnswer("OnSdkPay", ret);
}

void LuaSDK::OnSdkVerified(const std::string& ret) { TokenAnswer("OnSdkVerified", ret); }

void LuaSDK::OnSdkPermissionRequest(const std::string& msg) { PlainAnswer("OnSdkPermissionRequest", " = ", msg); }

void LuaSDK::OnSdkMessage(const std::string& msg) { PlainAnswer("OnSdkMessage", " : ", msg); }

void LuaSDK::ResetForTest() {
    SetExt(nullptr);
    SDK::ResetForTest();
}

}  // namespace vask
