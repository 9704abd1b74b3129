// The Lua server class with the real client against the loopback game server, driven by a Lua
// script: two logins (a table, then a JSON text), requests of every data kind, remote calls of
// every count form, replies in every pack style back through the task serials, and a push.

#include "GameServer.h"
#include "LuaServerFixture.h"

namespace vask::test {
namespace {

using namespace std::chrono_literals;

// Callbacks are looked up by task serial in CBS, and the entry is cleared before the call, so a
// callback that sends again cannot be run twice for the same serial. Events with the command "hb"
// return before they reach EVENTS, which keeps them out of the checks below.
constexpr const char* kSpec = R"lua(
LOGINS, EVENTS, STARTS = 0, {}, 0
function T:GetLoginData()
    LOGINS = LOGINS + 1
    if LOGINS == 1 then return LuaServer.Table2So({user = "u1", n = 1}) end
    return LuaServer.Json2So('{"user":"u2","n":2}')
end
function T:OnLogin(o) LOGIN_DATA = LuaServer.So2Json(o) end
function T:OnTaskStart(tsn) STARTS = STARTS + 1 end
function T:OnGameEvent(tsn, ret, cmd, text, obj)
    if cmd == "hb" then return end
    EVENTS[#EVENTS + 1] = tsn .. " " .. cmd .. " " .. tostring(text)
    local cb = CBS[tsn]
    if cb then CBS[tsn] = nil cb(text) end
end
GOT = {}
local function keep(name) return function(text) GOT[#GOT + 1] = name .. "=" .. tostring(text) end end

function SendAll()
    server:Send("json", '{"a":1}')
    server:Send("tbl", {b = 2})
    server:Send("obj", LuaServer.Json2So('{"c":3}'))
    server:Send("arr", LuaServer.Table2So({4, "x"}))
    for _, style in ipairs({"text", "bytes", "p0", "p1", "p2", "p3"}) do
        server:Send("pack_" .. style, {s = style}, keep(style))
    end
    server:Send("fnonly", keep("fnonly"))
    server:SendCom("f0")
    server:SendCom("f1", "a1")
    server:SendCom("f2", "a2", keep("f2"))
    server:SendCom("rpc", "f3", "a3")
    server:SendCom("rpc", "f4", "a4", keep("f4"))
end
)lua";

class LuaServerLoopbackTest : public LuaServerTest {
protected:
    void SetUp() override {
        LuaServerTest::SetUp();
        // Comes after the base set-up so that the factory chosen here is the one left in force.
        Server::SetClientFactory(nullptr);  // the Asio client
    }
    // Frames until `done`; while waiting for the network, each frame first blocks on the
    // client's queue so the frame clock never runs ahead of it.
    bool RunNet(const std::function<bool()>& done) {
        // The round limit turns a lost reply into a failed assertion instead of a hang. While the
        // status is Connecting, or without a client, the frame runs without a wait.
        for (int i = 0; i < 3000 && !done(); ++i) {
            if (srv->client() && srv->Stat() != Server::Status::Connecting) srv->client()->WaitForEvents(200ms);
            Frame();
        }
        // Asked once more because the last frame may have met the condition, so `done` must be
        // repeatable.
        return done();
    }
};

TEST_F(LuaServerLoopbackTest, ASpecScriptAgainstTheGameServer) {
    gameserver::Scenario sc;
    // The names from PackName have to match the styles listed in SendAll, since the reply is found
    // by the command "pack_" plus the name.
    for (auto pack : {gameserver::Pack::Text, gameserver::Pack::Bytes, gameserver::Pack::BytesP0, gameserver::Pack::Gzip,
                      gameserver::Pack::Scramble, gameserver::Pack::GzipScramble}) {
        std::string name = gameserver::PackName(pack);
        sc.replies["pack_" + name] = {false, 3, pack, "reply " + name, {}};
    }
    sc.pushEvery = 0.2;
    sc.pushCmd = "news";
    sc.pushDat = "pushed";
    gameserver::GameServer gs(sc);
    gs.Start();
    Run(kSpec);
    // The port is known once the server has started, and the Lua table is set before Startup so
    // that its GetLoginData is there when the login needs it.
    Run("server:Configure('127.0.0.1', " + std::to_string(gs.TcpPort()) + ", 'game') server.luaTable = T server:Startup()");
    ASSERT_TRUE(RunNet([&] { return Eval("server.isLogined") == "true"; }));
    EXPECT_EQ(Eval("LOGINS"), "1");
    EXPECT_NE(Eval("LOGIN_DATA").find("\"uid\":1"), std::string::npos);

    Run("SendAll()");
    // Nine sends carry a function: six pack styles, fnonly, f2 and f4.
    ASSERT_TRUE(RunNet([&] { return Eval("#GOT") == "9"; })) << Eval("table.concat(EVENTS, '|')");
    EXPECT_EQ(Eval("table.concat(GOT, '|')"),
              "text=reply text|bytes=reply bytes|p0=reply p0|p1=reply p1|p2=reply p2|p3=reply p3|"
              "fnonly=ok|f2=(a2,1,@out);|f4=(a4,1,@out);");
    // SendAll makes 16 sends; the seven without a function start no task.
    EXPECT_EQ(Eval("STARTS"), "9");
    // A push belongs to no task, so it arrives with the serial -1.
    ASSERT_TRUE(RunNet([&] { return Eval("(function() for _, e in ipairs(EVENTS) do if e == '-1 news pushed' "
                                         "then return true end end return false end)()") == "true"; }));

    // What the server received, by command.
    std::map<std::string, std::string> got;
    for (const auto& r : gs.Records()) {
        auto params = r.data ? r.data->GetObject("params") : nullptr;
        if (r.kind != netclient::MessageKind::Extension || !params) continue;
        // Remote calls share a command, so the function name is added to the key: "com:f1" and
        // "com:f2" stay apart. A repeated key keeps its latest record.
        got[r.cmd + (params->Contains("func") ? ":" + *params->GetText("func") : "")] = params->Dump();
    }
    EXPECT_EQ(got["json"], R"({"a": INT 1})");
    EXPECT_EQ(got["tbl"], R"({"b": INT 2})");
    EXPECT_EQ(got["obj"], R"({"c": INT 3})");
    // A bare array cannot be the params object, so it travels under "dat".
    EXPECT_EQ(got["arr"], R"({"dat": ARRAY [INT 4, UTF_STRING "x"]})");
    // Serials count sends with a function from 1, so p3, the sixth, has tid 6.
    EXPECT_EQ(got["pack_p3"], R"({"s": UTF_STRING "p3", "tid": INT 6})");
    EXPECT_EQ(got["fnonly"], R"({"tid": INT 7})");
    // Without an argument the text is "(1,@out);", and without a callback there is no tid.
    EXPECT_EQ(got["com:f0"], R"({"func": UTF_STRING "f0", "dat": UTF_STRING "(1,@out);"})");
    EXPECT_EQ(got["com:f1"], R"({"func": UTF_STRING "f1", "dat": UTF_STRING "(a1,1,@out);"})");
    EXPECT_EQ(got["com:f2"], R"({"func": UTF_STRING "f2", "dat": UTF_STRING "(a2,1,@out);", "tid": INT 8})");
    // With three strings the first is the command; in f2 the third argument is a function, so the
    // command stays "com".
    EXPECT_EQ(got["rpc:f3"], R"({"func": UTF_STRING "f3", "dat": UTF_STRING "(a3,1,@out);"})");
    EXPECT_EQ(got["rpc:f4"], R"({"func": UTF_STRING "f4", "dat": UTF_STRING "(a4,1,@out);", "tid": INT 9})");

    // A new connection logs in with the JSON form.
    Run("server:Stop(true) server:Startup()");
    // LOGINS is checked as well, so a flag still set from the first login cannot end the wait.
    ASSERT_TRUE(RunNet([&] { return Eval("LOGINS") == "2" && Eval("server.isLogined") == "true"; }));
    size_t logins = 0;
    std::string last;
    for (const auto& r : gs.Records())
        if (r.kind == netclient::MessageKind::Login && r.data) {
            ++logins;
            last = r.data->GetObject("params") ? r.data->GetObject("params")->Dump() : r.data->Dump();
        }
    EXPECT_EQ(logins, 2u);
    EXPECT_EQ(last, R"({"user": UTF_STRING "u2", "n": INT 2})");
    // The game server is a local of this test, so the client is stopped before it is destroyed.
    Run("server:Stop(true)");
}

}  // namespace
}  // namespace vask::test
