// The Lua server class against scripted fake clients: argument errors, the table binding, the
// hooks forwarded to the server table, requests from Lua and the debug logs.

#include "LuaServerFixture.h"
#include "platform/engine/Object.h"
#include "platform/lua/ClassInfo.h"
#include "platform/lua/ObjectTranslator.h"

namespace vask::test {
namespace {

using St = Server::Status;

// The chunks run under pcall and the message is searched for a part, so a source position that Lua
// puts in front does no harm.
TEST_F(LuaServerTest, EveryArgumentErrorText) {
    // A component whose object is gone: its variables refuse it.
    auto other = torvex::SceneObject::Create("gone");
    // The Lua global outlives the component: after the destroy below it still holds the wrapper,
    // which is what the "dead" cases pass as first argument.
    SetGlobal("dead", other->AddComponent<LuaServer>().Get());
    torvex::DestroyImmediate(other.Get());
    struct Case {
        const char* chunk;
        const char* text;
    };
    // Counts include the object itself, so server:SendCom with five values reports 6. Configure
    // takes 4 to 7, hence the cases with 3 and 8. The texts are matched as they stand even where
    // they differ from the Lua name: SendCom reports "LuaServer.Function" and ver reports
    // "get_version". The last three cases rely on the fixture leaving the server unconfigured, so
    // a Configure added to SetUp would break them.
    const Case cases[] = {
        {"LuaServer.Configure(server, 'h', 300)", "LuaServer.Configure arg count [3] not match"},
        {"LuaServer.Configure(server, 'h', 300, 'z', 0, false, false, 1)", "LuaServer.Configure arg count [8] not match"},
        {"LuaServer.Configure(5, 'h', 300, 'z')", "LuaServer.Configure first arg must be LuaServer"},
        {"LuaServer.Configure(server, 'h', 'port', 'z')", "bad argument #3"},
        {"LuaServer.Startup(5)", "LuaServer.Startup first arg must be LuaServer"},
        {"LuaServer.Startup(server, 1)", "no overload for method takes '2' arguments"},
        {"LuaServer.Stop()", "LuaServer.Stop arg count [0] not match"},
        {"LuaServer.Stop(dead)", "LuaServer.Stop first arg must be LuaServer"},
        {"LuaServer.HeartBeat({})", "LuaServer.HeartBeat first arg must LuaServer"},
        {"LuaServer.Logout(5)", "LuaServer.Logout first arg must LuaServer"},
        {"LuaServer.Send(server)", "LuaServer.Send arg count [1] not match"},
        {"LuaServer.Send(5, 'cmd')", "LuaServer.Send first arg must be LuaServer"},
        {"LuaServer.SendCom(server)", "LuaServer.Function arg count [1] not match"},
        {"server:SendCom('a', 'b', 'c', 'd', 'e')", "LuaServer.Function arg count [6] not match"},
        {"LuaServer.SendCom(dead, 'f')", "LuaServer.Function first arg must be LuaServer"},
        {"LuaServer.ZqvGetDat()", "LuaServer.GetJsonDat(IZqvObject) arg not match"},
        {"LuaServer.ZqvGetDat({})", "IZqvObject expected, got table"},
        {"LuaServer.ZqvPutDat(LuaServer.Json2So('{\"a\":1}'))", "LuaServer.ZqvPutDat(IZqvObject, string) arg not match"},
        {"LuaServer.Json2So()", "LuaServer.Json2So(string) arg not match"},
        {"LuaServer.So2Json(1, 2)", "LuaServer.So2Json(IZqvObject) arg not match"},
        {"LuaServer.Table2So('x')", "LuaServer.Table2So(table) arg not match"},
        {"LuaServer.Table2So({}, {})", "LuaServer.Table2So(table) arg not match"},
        {"local v = dead.ver", "LuaServer.get_version first arg must LuaServer"},
        {"dead.ver = 2", "LuaServer.set_version first arg must LuaServer"},
        {"dead.cmdCom = 'x'", "LuaServer.set_cmdCom first arg must LuaServer"},
        {"local v = dead.status", "LuaServer.get_status first arg must LuaServer"},
        {"local v = dead.luaTable", "LuaServer.get_luaTable first arg must be LuaServer"},
        {"dead.luaTable = {}", "LuaServer.set_luaTable first arg must be LuaServer"},
        {"server.luaTable = 5", "LuaServer.set_luaTable(LuaTable table = null), the arg 2 must be LuaTable or nil"},
        {"server.isStop = true", "the variable 'LuaServer.isStop' is read-only"},
        {"server.useUdp = 1", "bad argument #2"},
        {"local v = server.compress", "call Configure first"},
        {"server.encrypt = true", "call Configure first"},
        {"local v = server.debug", "call Configure first"},
    };
    // The part after << is evaluated only on a failure, so the chunk runs a second time just to
    // show its error.
    for (const Case& c : cases) EXPECT_NE(ErrorOf(c.chunk).find(c.text), std::string::npos) << c.chunk << " -> " << ErrorOf(c.chunk);
}

TEST_F(LuaServerTest, VariablesReadAndWrite) {
    // Configure passes 300, true and false for the settings that the later lines overwrite through
    // compress, encrypt and debug, so the values read back must come from the setters.
    Run("server:Configure('127.0.0.1', 4000, 'game', 300, true, false)"
        "server.ver = 10203 server.debugTag = '[t]' server.stopKeepTime = -5 server.heartBeatInterval = 0 "
        "server.reconnectCount = 0 server.connectDeltaTime = 0 server.requestTimeout = 1 server.emergencyInterval = 1 "
        "server.emergencyCount = 0 server.cmdHeartBeat = '' server.cmdCom = 'rpc' server.offlineSleepTime = 2.7 "
        "server.compress = 64 server.encrypt = false server.debug = true server.hasTask = true");
    // Several setters lift low values to a minimum: reconnectCount 0 reads 1, connectDeltaTime 0
    // reads 1, requestTimeout and emergencyInterval 1 read 3, and emergencyCount 0 reads 2.
    // stopKeepTime -5 and heartBeatInterval 0 are kept. An empty cmdHeartBeat reads "hb", and 2.7
    // loses its fraction and reads 2.
    const char* expected =
        "10203 [t] false -5 0 1 1 3 3 2 hb rpc 2 true false false 0 64 false true true";
    // Booleans go through tostring because table.concat accepts only strings and numbers.
    EXPECT_EQ(Eval("table.concat({server.ver, server.debugTag, tostring(server.useUdp), server.stopKeepTime, "
                   "server.heartBeatInterval, server.reconnectCount, server.connectDeltaTime, server.requestTimeout, "
                   "server.emergencyInterval, server.emergencyCount, server.cmdHeartBeat, server.cmdCom, "
                   "server.offlineSleepTime, tostring(server.isStop), tostring(server.isLogined), "
                   "tostring(server.isBackground), server.status, server.compress, tostring(server.encrypt), "
                   "tostring(server.debug), tostring(server.hasTask)}, ' ')"),
              expected);
    // The integer rule: NaN reads 0, beyond the range clamps.
    Run("server.offlineSleepTime = 0/0 server.stopKeepTime = 1e300");
    // 0/0 is NaN in Lua, and 2147483647 is the largest 32-bit signed integer. A plain C++ cast of
    // either value to int would be undefined, so the setter has to treat both apart.
    EXPECT_EQ(Eval("server.offlineSleepTime .. ' ' .. server.stopKeepTime"), "0 2147483647");
}

TEST_F(LuaServerTest, TheTableBinding) {
    EXPECT_EQ(Eval("server.luaTable"), "nil");
    Run("server.luaTable = T");
    // Lua compares tables by identity, so this holds only if the getter returns the bound table
    // itself and not a copy.
    EXPECT_EQ(Eval("server.luaTable == T"), "true");
    // The same table again: "Dispose", then bound again.
    Run("server.luaTable = T");
    // Calls() empties the record as it reads it, so each check here sees just the releases since
    // the one before.
    EXPECT_EQ(Calls(), "Dispose");
    EXPECT_EQ(Eval("server.luaTable == T"), "true");
    // Another table: the old one is let go.
    Run("U = {Dispose = function() CALLS[#CALLS + 1] = 'U.Dispose' end} server.luaTable = U");
    EXPECT_EQ(Calls(), "Dispose");
    Run("server.luaTable = nil");
    // Setting nil releases the table as a change of table does; the name shows that it was U and
    // not T.
    EXPECT_EQ(Calls(), "U.Dispose");
    EXPECT_EQ(Eval("server.luaTable"), "nil");
    // A table without "Dispose" is let go with a warning.
    Run("server.luaTable = {} server.luaTable = nil");
    EXPECT_EQ(log->CountContaining("LuaServer.Dispose can not call"), 1u);
    // A Dispose that fails: raised to the setter, and the table is let go all the same.
    Run("server.luaTable = {Dispose = function() error('dispose broke') end}");
    // The old table's Dispose runs before the new one is taken, so its error stops the assignment
    // and T isn't bound either.
    EXPECT_NE(ErrorOf("server.luaTable = T").find("dispose broke"), std::string::npos);
    EXPECT_EQ(Eval("server.luaTable"), "nil");
    // An error raised halfway through a setter must not leave values on the Lua stack, where they
    // would pile up with further calls.
    EXPECT_EQ(lua_gettop(S().L()), 0);
}

// Lua code in the running host can't reach this case, so the setter's C function is fetched from
// the class and called by hand.
TEST_F(LuaServerTest, ATableOfAClosedStateIsRefused) {
    // The setter itself, called from a state the runtime does not know (as a closed one).
    lua_State* L = S().L();
    luart::Push(L, srv);
    // The class record of the pushed object holds a registry reference to its table of setters,
    // which is where the next lines look up "luaTable".
    const luart::ClassInfo* cls = luart::ObjectTranslator::ClassAt(L, -1);
    ASSERT_TRUE(cls);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->setRef);
    lua_getfield(L, -1, "luaTable");
    lua_CFunction setter = lua_tocfunction(L, -1);
    // Clearing the stack is fine here, because setter is a plain function pointer and doesn't
    // depend on the Lua value it was read from.
    lua_settop(L, 0);
    ASSERT_TRUE(setter);
    lua_State* bare = luaL_newstate();
    lua_pushcfunction(bare, setter);
    // Nil stands in for the server object. The error expected below is about the state, so that
    // check has to come before the one on the first argument.
    lua_pushnil(bare);
    lua_newtable(bare);
    ASSERT_NE(lua_pcall(bare, 2, 0, 0), 0);
    // The text is copied into a std::string first, since lua_close frees the memory behind the
    // pointer that lua_tostring returns.
    const std::string err = lua_tostring(bare, -1);
    lua_close(bare);
    EXPECT_NE(err.find("LuaServer.set_luaTable(LuaTable table = null), the State was Disposed"), std::string::npos)
        << err;
    // The refused call must not have touched the binding of the real server.
    EXPECT_EQ(Eval("server.luaTable"), "nil");
}

TEST_F(LuaServerTest, MissingTableAndMissingMethodsWarn) {
    Run("server:Configure('127.0.0.1', 4000, 'game') server:Startup()");
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Connecting; }));
    fake().Answer(true);
    Frame();
    Frame();
    // At least one, not exactly one: login data may be asked for again in later frames, and the
    // warning then repeats.
    EXPECT_GE(log->CountContaining("LuaServer.luaTable not set"), 1u);
    EXPECT_TRUE(fake().logins.empty());
    Run("server.luaTable = {}");
    // The component is still connected and waiting for login data, so one frame with the new table
    // is enough to reach the next warning.
    Frame();
    EXPECT_GE(log->CountContaining("LuaServer.GetLoginData can not call"), 1u);
    EXPECT_TRUE(fake().logins.empty());
    // A request with a callback but no "OnTaskAdd": an error, nothing sent.
    EXPECT_EQ(Eval("R1(server:Send('c', function() end))"), "none");
    EXPECT_EQ(log->CountContaining("LuaServer.OnTaskAdd can not call"), 1u);
    // An empty queue shows that the request was dropped and not kept for sending after a login.
    EXPECT_TRUE(srv->QueuedCommands().empty());
}

TEST_F(LuaServerTest, LoginThroughTheTableAndHooks) {
    LoggedIn();
    ASSERT_EQ(fake().logins.size(), 1u);
    // The pushed event, a reply without "tid": tsn -1.
    auto push = netclient::TypedObject::Create();
    // The text under "dat" is what reaches the table as its fourth value.
    push->PutUtfString("dat", "news");
    fake().Reply("notice", push);
    Frame();
    // The fields are serial, result, command, text and whether an object came along. This reply
    // has no "ret" either, and the result reads 0.
    EXPECT_EQ(Calls(), "OnGameEvent -1 0 notice news true");
    // A payload that does not unpack: logged, and the table gets the object without a text.
    auto broken = netclient::TypedObject::Create();
    broken->PutInt("p", 1);
    // Three bytes that are no valid packed text. The object still has to arrive, so the expected
    // line ends in "nil true": no text, but an object.
    broken->PutByteArray("dat", {1, 2, 3});
    fake().Reply("broken", broken);
    Frame();
    EXPECT_EQ(Calls(), "OnGameEvent -1 0 broken nil true");
    // A kick: "OnDisconnect" 1.
    fake().Lost(netclient::LostReason::KICK);
    Frame();
    // Looks for a part only, as the loss may make the component call other hooks in the same
    // frame.
    EXPECT_NE(Calls().find("OnDisconnect 1"), std::string::npos);
}

TEST_F(LuaServerTest, RequestsFromLua) {
    LoggedIn();
    // Data by Lua type; a callback makes a task whose serial travels as "tid".
    Run("local obj = LuaServer.Json2So('{\"k\":1}') local arr = LuaServer.Json2So('[\"a\",1]')"
        "R = table.concat({R1(server:Send('json', '{\"a\":1}')), R1(server:Send('tbl', {b = 2})),"
        " R1(server:Send('obj', obj)), R1(server:Send('arr', LuaServer.Table2So({5, 'x'}))),"
        " R1(server:Send('fn', function() end)), R1(server:Send('both', {c = 3}, function() end)),"
        " R1(server:Send('empty', '{}')), R1(server:Send('', {}))}, ' ')");
    // R1 turns a call without results into "none". Only the two requests with a callback return
    // something, the serials 1 and 2 that OnTaskAdd handed out. The last call has an empty
    // command, so it returns nothing and logs the error checked next.
    EXPECT_EQ(Eval("R"), "none none none none 1 2 none none");
    EXPECT_EQ(log->CountContaining("LuaServer.Send cmd can not be null or empty"), 1u);
    std::vector<std::string> sent;
    for (const auto& s : fake().sent) sent.push_back(s.cmd + " " + s.params->Dump());
    // Eight calls give seven sends, because the empty command was refused. JSON text, a plain
    // table and a typed object end up as the object's own fields, while the array is put under
    // "dat".
    const std::vector<std::string> expected = {
        R"(json {"a": INT 1})",
        R"(tbl {"b": INT 2})",
        R"(obj {"k": INT 1})",
        R"(arr {"dat": ARRAY [INT 5, UTF_STRING "x"]})",
        R"(fn {"tid": INT 1})",
        R"(both {"c": INT 3, "tid": INT 2})",
        R"(empty {})",
    };
    EXPECT_EQ(sent, expected);
    // The serial must exist before the send, since it travels in the params as "tid"; OnTaskStart
    // then follows with the same number. Send passes no function name, hence the "nil".
    EXPECT_EQ(Calls(), "OnTaskAdd fn nil function|OnTaskStart 1|OnTaskAdd both nil function|OnTaskStart 2");
    // A typed array as data is wrapped as {"dat": array}.
    lua_State* L = S().L();
    // Pushed from C++ so that Lua holds a bare typed array. Table2So isn't used for this case, as
    // the "arr" request above already covers it.
    auto arr = netclient::TypedArray::Create();
    arr->Add(netclient::TypedValue::Bool(true));
    luart::Push(L, arr);
    lua_setglobal(L, "ARR");
    Run("server:Send('wrapped', ARR)");
    EXPECT_EQ(fake().sent.back().params->Dump(), R"({"dat": ARRAY [BOOL true]})");
    // The reply to serial 2 comes back through "OnGameEvent" and the script's callback.
    Run("CBS[2] = function(ret, text) CALLS[#CALLS + 1] = 'callback ' .. ret .. ' ' .. text end");
    auto reply = netclient::TypedObject::Create();
    // This number links the reply to its request: the table looks up CBS[2] with it.
    reply->PutInt("tid", 2);
    reply->PutInt("ret", 7);
    reply->PutUtfString("dat", "done");
    fake().Reply("both", reply);
    Frame();
    // The table records the event before it runs the callback, which fixes the order of the two
    // entries. The result 7 and the text "done" reach both.
    EXPECT_EQ(Calls(), "OnGameEvent 2 7 both done true|callback 7 done");
}

TEST_F(LuaServerTest, RemoteCallsByCount) {
    LoggedIn();
    // The argument count and the type of the last value decide the meaning. With three values, a
    // nil or a function at the end means function, arguments and callback, sent under cmdCom; a
    // string there makes the first value the command. With four values the command comes first and
    // the callback last.
    Run("server.ver = 5 R = table.concat({R1(server:SendCom('f')), R1(server:SendCom('f', 'a1')),"
        " R1(server:SendCom('f', 'a1', nil)), R1(server:SendCom('f', 'a1', function() end)),"
        " R1(server:SendCom('cmd4', 'f', 'a1')), R1(server:SendCom('cmd5', 'f', 'a1', function() end)),"
        " R1(server:SendCom('cmd5', 'f', 'a1', 'x'))}, ' ')");
    // Only the two calls that end in a function make a task. In the last call the fourth value is
    // a string, which is ignored and not refused.
    EXPECT_EQ(Eval("R"), "none none none 1 none 2 none");
    std::vector<std::string> sent;
    for (const auto& s : fake().sent) sent.push_back(s.cmd + " " + s.params->Dump());
    // The text lists the arguments, then the version, then "@out". With ver 5, 'f' alone gives
    // "(5,@out);" and with 'a1' it gives "(a1,5,@out);".
    const std::vector<std::string> expected = {
        R"(com {"func": UTF_STRING "f", "dat": UTF_STRING "(5,@out);"})",
        R"(com {"func": UTF_STRING "f", "dat": UTF_STRING "(a1,5,@out);"})",
        R"(com {"func": UTF_STRING "f", "dat": UTF_STRING "(a1,5,@out);"})",
        R"(com {"func": UTF_STRING "f", "dat": UTF_STRING "(a1,5,@out);", "tid": INT 1})",
        R"(cmd4 {"func": UTF_STRING "f", "dat": UTF_STRING "(a1,5,@out);"})",
        R"(cmd5 {"func": UTF_STRING "f", "dat": UTF_STRING "(a1,5,@out);", "tid": INT 2})",
        R"(cmd5 {"func": UTF_STRING "f", "dat": UTF_STRING "(a1,5,@out);"})",
    };
    EXPECT_EQ(sent, expected);
    // Here the second value is the remote function's name, where Send passes nil.
    EXPECT_NE(Calls().find("OnTaskAdd com f function"), std::string::npos);
    // Unlike cmdHeartBeat, which goes back to "hb" when emptied, cmdCom stays empty, and a call
    // that relies on it is refused with an error.
    Run("server.cmdCom = ''");
    EXPECT_EQ(Eval("R1(server:SendCom('f'))"), "none");
    EXPECT_EQ(log->CountContaining("LuaServer.Function cmd can not be null or empty"), 1u);
}

TEST_F(LuaServerTest, RefusedRequestsMakeNoTask) {
    // Stopped: refused with the status warning, "OnTaskAdd" never asked.
    Run("server.luaTable = T");
    EXPECT_EQ(Eval("R1(server:Send('c', function() end))"), "none");
    EXPECT_EQ(Eval("R1(server:SendCom('f', 'a', function() end))"), "none");
    // The record is empty, so binding the table calls no hook either.
    EXPECT_EQ(Calls(), "");
    // One warning for each of the two refused requests.
    EXPECT_EQ(log->CountContaining("want send data, but not started"), 2u);
    // Connect attempts exhausted: "OnError" 1001, then ConnectFailed refuses too.
    Run("server:Configure('127.0.0.1', 4000, 'game') server.reconnectCount = 1 server:Startup()");
    // With reconnectCount at 1, a single refused connect uses up the attempts and leads to
    // ConnectFailed.
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Connecting; }));
    fake().Answer(false, "refused");
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::ConnectFailed; }));
    EXPECT_NE(Calls().find("OnError 1001"), std::string::npos);
    EXPECT_EQ(Eval("R1(server:Send('c', function() end))"), "none");
    // Reading Calls() for the 1001 check emptied the record, so this one sees only what the later
    // Send caused.
    EXPECT_EQ(Calls().find("OnTaskAdd"), std::string::npos);
    EXPECT_EQ(log->CountContaining("want send data, but status is [ConnectFailed]"), 1u);
}

TEST_F(LuaServerTest, LoginFailureTaskChecksAndClears) {
    LoggedIn();
    // "OnCheckTask" about once a second while the scripts say they have tasks.
    Run("server.hasTask = true");
    // Roughly thirty frames of 0.1 seconds. The bounds of 2 and 4 leave room for where the first
    // check falls within its second.
    Wait(3.05f);
    const std::string calls = Calls();
    size_t checks = 0;
    // The search goes on one character past the last hit; starting at the hit itself would find it
    // again without end.
    for (size_t at = calls.find("OnCheckTask"); at != std::string::npos; at = calls.find("OnCheckTask", at + 1)) ++checks;
    EXPECT_GE(checks, 2u);
    EXPECT_LE(checks, 4u);
    // Logout voids the tasks: "OnClearTask".
    Run("server.hasTask = false server:Logout()");
    // 11 is the length of "OnClearTask", so this asks that it be the first hook called and lets
    // others follow.
    EXPECT_EQ(Calls().substr(0, 11), "OnClearTask");
    // A rejected login: "OnError" 1002.
    Run("server:Startup()");
    // LoggedIn made the first login, so 2 means the second one went out on the same fake; a new
    // client would start again at zero. No Answer is needed, since SendLogout in the fake leaves
    // connected as it was.
    ASSERT_TRUE(RunUntil([&] { return fake().logins.size() == 2; })) << Server::StatusName(srv->Stat());
    netclient::Event e;
    // Filled in by hand because the fake has no helper for a rejected login.
    e.kind = netclient::EventKind::LoginError;
    e.errorMessage = "bad ticket";
    fake().Raise(e);
    Frame();
    EXPECT_NE(Calls().find("OnError 1002 bad ticket"), std::string::npos);
}

TEST_F(LuaServerTest, ALuaErrorInAHookReachesWhoTriggeredIt) {
    LoggedIn();
    Run("T.OnTaskAdd = function() error('no serials today') end");
    // The error has to pass from the hook through the C++ Send and back to the pcall around the
    // script that called it.
    EXPECT_NE(ErrorOf("server:Send('c', function() end)").find("no serials today"), std::string::npos);
    Run("T.OnTaskAdd = function() return 'one' end");
    // A string is no serial. It is refused with an error instead of being turned into some number
    // that a reply could not match.
    EXPECT_NE(ErrorOf("server:Send('c', function() end)").find("OnTaskAdd must return an integer"),
              std::string::npos);
    // Both failures come before the send, so the other side can't answer a request for which no
    // task exists.
    EXPECT_TRUE(fake().sent.empty());
    // From the frame: the reply's hook fails, the frame goes on and the stack is as it was.
    Run("T.OnGameEvent = function() error('event broke') end");
    fake().Reply("x");
    Frame();
    // In a frame there is no Lua caller to take the error, so it ends up in the log.
    EXPECT_GE(log->CountContaining("event broke"), 1u);
    EXPECT_EQ(lua_gettop(S().L()), 0);
    // A login data hook that returns no typed object.
    Run("T.GetLoginData = function() return 5 end");
    EXPECT_EQ(srv->Stat(), St::Logined);
}

TEST_F(LuaServerTest, DestructionClosesBeforeDispose) {
    LoggedIn();
    torvex::DestroyImmediate(obj.Get());
    // The tasks are voided while the table is still bound, so the scripts hear of it, and only
    // then is the table released. In the reverse order OnClearTask would have nobody to call. The
    // whole record is compared, so no other hook may run here.
    EXPECT_EQ(Calls(), "OnClearTask|Dispose");
    // The global still holds the wrapper of the destroyed component, which prints as "null"; a
    // variable that was really empty would print "nil".
    EXPECT_EQ(Eval("server"), "null");
    EXPECT_NE(ErrorOf("server:Startup()").find("LuaServer.Startup first arg must be LuaServer"), std::string::npos);
}

TEST_F(LuaServerTest, DebugLogsHideSecrets) {
    // The last argument turns on the debug lines that this test reads.
    Run("server:Configure('127.0.0.1', 4000, 'game', 0, false, true) server.luaTable = T server:Startup()");
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Connecting; }));
    fake().Answer(true);
    ASSERT_TRUE(RunUntil([&] { return !fake().logins.empty(); }));
    fake().LoginOk();
    ASSERT_TRUE(RunUntil([&] { return srv->Stat() == St::Logined; }));
    // The names mix case, put the telling word at different places and include a nested table, so
    // masking that looked only for exact top-level names would fail.
    Run("server:Send('buy', {item = 7, Session_Key = 'sk', nested = {authToken = 'at', n = 1}})");
    size_t loginLines = 0;
    size_t sendLines = 0;
    for (const auto& m : log->Messages(torvex::LogType::Log)) {
        // These four checks cover every line of this log type, not just the login and send lines.
        // The short values are searched with their quotes, since bare letters such as "at" occur
        // in ordinary words.
        EXPECT_EQ(m.find("p4ss"), std::string::npos) << m;
        EXPECT_EQ(m.find("\"tk\""), std::string::npos) << m;
        EXPECT_EQ(m.find("\"sk\""), std::string::npos) << m;
        EXPECT_EQ(m.find("\"at\""), std::string::npos) << m;
        if (m.find("[svr] login : ") != std::string::npos) {
            ++loginLines;
            EXPECT_NE(m.find(R"("user": UTF_STRING "u1")"), std::string::npos) << m;
            // The mask stands without quotes or a type name, so neither the value nor its kind is
            // shown, while "user" stays readable.
            EXPECT_NE(m.find(R"("password": ***)"), std::string::npos) << m;
            EXPECT_NE(m.find(R"("token": ***)"), std::string::npos) << m;
        }
        // A request without a callback has no task and is logged with serial 0.
        if (m.find("[svr] -> send [buy] tsn:0 data:") != std::string::npos) {
            ++sendLines;
            EXPECT_NE(m.find(R"("item": INT 7)"), std::string::npos) << m;
            EXPECT_NE(m.find(R"("Session_Key": ***)"), std::string::npos) << m;
            EXPECT_NE(m.find(R"("authToken": ***)"), std::string::npos) << m;
        }
    }
    // The counts also prove that the checks inside the loop ran; had no line matched, they would
    // have passed unseen.
    EXPECT_EQ(loginLines, 1u);
    EXPECT_EQ(sendLines, 1u);
    // What was sent is whole.
    EXPECT_EQ(*fake().sent.back().params->GetText("Session_Key"), "sk");
}

}  // namespace
}  // namespace vask::test
