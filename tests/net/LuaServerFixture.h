#pragma once
// The Lua server class in a started Lua host on a stepped clock: a component "server" on its own
// object, bound to a recording server table T whose calls collect in CALLS; clients come from a
// factory of scripted fakes unless a test puts the real one back.

#include <memory>
#include <string>
#include <vector>

#include "FakeClient.h"
#include "SdkFixture.h"
#include "net/LuaServer.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/Stack.h"

namespace vask::test {

// The recording table; OnTaskAdd hands out serials 1, 2, ... and keeps the callbacks in CBS.
inline constexpr const char* kServerTable = R"lua(
CALLS, CBS, NEXT_SN = {}, {}, 0
local function rec(s) CALLS[#CALLS + 1] = s end
function R1(...) if select("#", ...) == 0 then return "none" end return tostring((...)) end
function Calls() local s = table.concat(CALLS, "|") CALLS = {} return s end
LOGIN = {user = "u1", password = "p4ss", token = "tk"}
T = {}
function T:GetLoginData() rec("GetLoginData") return LuaServer.Table2So(LOGIN) end
function T:OnLogin(o) rec("OnLogin " .. tostring(o)) end
function T:OnError(code, msg) rec("OnError " .. code .. " " .. msg) end
function T:OnDisconnect(r) rec("OnDisconnect " .. r) end
function T:OnGameEvent(tsn, ret, cmd, text, obj)
    rec(table.concat({"OnGameEvent", tsn, ret, cmd, tostring(text), tostring(obj ~= nil)}, " "))
    local cb = CBS[tsn]
    if cb then CBS[tsn] = nil cb(ret, text) end
end
function T:OnTaskAdd(cmd, func, cb)
    NEXT_SN = NEXT_SN + 1
    CBS[NEXT_SN] = cb
    rec("OnTaskAdd " .. cmd .. " " .. tostring(func) .. " " .. type(cb))
    return NEXT_SN
end
function T:OnTaskStart(tsn) rec("OnTaskStart " .. tsn) end
function T:OnCheckTask() rec("OnCheckTask") end
function T:OnClearTask() rec("OnClearTask") end
function T:Dispose() rec("Dispose") end
)lua";

class LuaServerTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        Server::SetClientFactory([this] {
            auto c = std::make_shared<FakeClient>();
            c->self = c;
            made.push_back(c);
            return c;
        });
        Server::RestartRunTime();
        Start();
        obj = torvex::SceneObject::Create("server");
        srv = obj->AddComponent<LuaServer>().Get();
        srv->debugTag = "[svr]";
        SetGlobal("server", srv);
        Run(kServerTable);
    }
    void TearDown() override {
        Server::SetClientFactory(nullptr);
        SdkTest::TearDown();
    }
    void SetGlobal(const char* name, LuaServer* s) {
        lua_State* L = S().L();
        luart::Push(L, s);
        lua_setglobal(L, name);
    }
    // The error text of `chunk` run protected ("no error" when it ran).
    std::string ErrorOf(const std::string& chunk) {
        Run("local ok, e = pcall(function() " + chunk + " end) ERR = ok and 'no error' or tostring(e)");
        return Eval("ERR");
    }
    std::string Calls() { return Eval("Calls()"); }
    FakeClient& fake() { return *made.back(); }
    bool RunUntil(const std::function<bool()>& done, float limit = 30) {
        for (float t = 0; t < limit; t += kDt) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    // Configured, bound, started, connected and logged in; the calls so far are dropped.
    void LoggedIn() {
        Run("server:Configure('127.0.0.1', 4000, 'game') server.luaTable = T server:Startup()");
        ASSERT_TRUE(RunUntil([&] { return !made.empty() && srv->Stat() == Server::Status::Connecting; }));
        fake().Answer(true);
        ASSERT_TRUE(RunUntil([&] { return !fake().logins.empty(); }));
        fake().LoginOk();
        ASSERT_TRUE(RunUntil([&] { return srv->Stat() == Server::Status::Logined; }));
        Calls();
    }

    std::vector<std::shared_ptr<FakeClient>> made;
    torvex::Ref<torvex::SceneObject> obj;
    LuaServer* srv = nullptr;
};

}  // namespace vask::test
