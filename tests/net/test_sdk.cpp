// The device SDK bridge against the SDK class model: switched off, the blocking window on the
// stepped clock, the answers through the ext table, the Lua errors, the handle and the logs.

#include <algorithm>
#include <thread>

#include "SdkFixture.h"
#include "platform/lua/LuaApi.h"

namespace vask::test {
namespace {

using device::JavaValue;
using device::Sdk;

// An ext table that records every call as "Name(text)" in CALLS and answers RESULTS[name].
constexpr const char* kRecordingExt = R"lua(
    Game = { OnCatchLuaException = function(msg) CAUGHT = (CAUGHT or "") .. msg end }
    CALLS, RESULTS, EXT = {}, {}, {}
    for _, n in ipairs({ "OnSdkInit", "OnSdkExit", "OnSdkLogin", "OnSdkLogout", "OnSdkRelogin", "OnSdkPay",
                         "OnSdkVerified", "OnSdkPermissionRequest", "OnSdkMessage", "OnEnabledChange" }) do
        EXT[n] = function(self, text)
            assert(self == EXT, "the table comes first")
            CALLS[#CALLS + 1] = n .. "(" .. tostring(text) .. ")"
            return RESULTS[n]
        end
    end
    SDK.SetExt(EXT)
)lua";

class SdkBridge : public SdkTest {
protected:
    // Gives the recorded calls in the order they were made, joined by blanks. An empty string
    // means that Lua was not called.
    std::string Calls() { return Eval("table.concat(CALLS, ' ')"); }
    void ClearCalls() { Run("CALLS = {}"); }
    // Sends an answer as the class would and then runs a frame, because answers are delivered on
    // the next frame and not inside the call that sends them.
    void Answer(const std::string& method, const std::string& text) {
        Sdk::Answer("LuaSDK", method, text);
        Frame();
    }
};

TEST_F(SdkBridge, TheGameRootStartsTheBridgeSwitchedOffOnTheObjectLuaSDK) {
    Start();
    auto module = SDK::Instance();
    ASSERT_TRUE(module);
    EXPECT_TRUE(dynamic_cast<LuaSDK*>(module.Get()));
    EXPECT_EQ(module->sceneObject()->name(), "LuaSDK");
    EXPECT_FALSE(SDK::isEnabled());
    // The class is not opened until the bridge is switched on, so a build without it can still
    // start.
    EXPECT_FALSE(SDK::hasJavaClass());
    EXPECT_EQ(Eval("SDK.isEnabled"), "false");
    EXPECT_EQ(Eval("SDK.Instance == CoreModule_SDK.Instance"), "true");
    EXPECT_EQ(Eval("type(SDK.GetExt)"), "function");
}

TEST_F(SdkBridge, SwitchedOffCallsGiveTheirOffResultsWithoutTheClass) {
    Start(kRecordingExt);
    struct {
        const char* call;
        const char* result;
    } cases[] = {
        {"SDK.Login(1, 'a')", "false"},          {"SDK.Logout(1, 'a')", "false"},
        {"SDK.Pay(1, 'a')", "false"},            {"SDK.GetSdkId('linux')", "0"},
        {"SDK.GetPermissions()", "nil"},         {"SDK.CheckPermission('p')", "false"},
        {"SDK.GetConfig(1)", "nil"},             {"SDK.SetConfig(1, 'c')", "false"},
        {"SDK.GetChannel(1, 'a')", "nil"},       {"SDK.ShowAccountCenter(1, 'a')", "false"},
        {"SDK.ShowExitView(1, 'a')", "false"},   {"SDK.Invoke(1, 'f', 'a')", "nil"},
        {"SDK.Share(1, 'a')", "nil"},            {"SDK.Invite(1, 'a')", "nil"},
        {"SDK.RequestPermissions('p')", "nil"},
    };
    // The extra brackets cut the call to exactly one value. In Lua a call that returns nothing
    // then reads as nil instead of leaving the expression without a value.
    for (const auto& c : cases) EXPECT_EQ(Eval(std::string("(") + c.call + ")"), c.result) << c.call;
    EXPECT_TRUE(Sdk::Calls().empty());
    Run("SDK.SdkInit('x')");
    EXPECT_EQ(SDK::status(), 1) << "start-up counts as done without a call";
    EXPECT_TRUE(Sdk::Calls().empty());
    // The class list is read even while off, through a handle of its own.
    EXPECT_EQ(Eval("SDK.GetAllSdk()"), "[{\"id\":1,\"name\":\"linux\"}]");
    EXPECT_EQ(CallsOf("GetAllSdk"), 1u);
    EXPECT_EQ(Sdk::openHandles(), 0);
    // The start-up that counted as done while off did not go through OnSdkInit either, so scripts
    // cannot wait for that answer when the bridge is off.
    EXPECT_EQ(Calls(), "");
}

TEST_F(SdkBridge, SwitchingTellsTheExtTableOnlyWhenTheFlagChanges) {
    Start(kRecordingExt);
    // The second assignment repeats the value and must neither open another handle nor tell the
    // table again. Switching on passes 1 to the table, switching off passes nil.
    Run("SDK.isEnabled = true; SDK.isEnabled = true");
    EXPECT_TRUE(SDK::isEnabled());
    EXPECT_EQ(Sdk::openHandles(), 1);
    Run("SDK.isEnabled = false; SDK.isEnabled = false");
    EXPECT_EQ(Sdk::openHandles(), 0);
    EXPECT_EQ(Calls(), "OnEnabledChange(1) OnEnabledChange(nil)");
}

TEST_F(SdkBridge, AFailingOpenIsLoggedAndLeavesTheBridgeOff) {
    Start(kRecordingExt);
    // The failure has to be set up before the switch, since setting the flag is what opens the
    // class. The error stays in the log and does not reach the script.
    device::JavaBridge::FailOpen(Sdk::kClassName, "java.lang.UnsatisfiedLinkError: no sdk in this build");
    Run("SDK.isEnabled = true");
    EXPECT_FALSE(SDK::isEnabled());
    EXPECT_EQ(log->CountContaining("java.lang.UnsatisfiedLinkError: no sdk in this build"), 1u);
    EXPECT_EQ(Calls(), "") << "the flag never changed";
    EXPECT_EQ(Sdk::openHandles(), 0);
    EXPECT_EQ(Eval("SDK.Login(1, 'a')"), "false");
}

TEST_F(SdkBridge, LoginLogoutAndPaymentShareOneBlockingDeadline) {
    Start(kRecordingExt);
    // The model would otherwise answer by itself after a few frames and lift the block. With that
    // turned off, the test decides when each answer comes.
    Sdk::SetAnswers(false);
    Run("SDK.isEnabled = true");

    // A login blocks the next guarded call for 5 s; the blocked call is taken as in progress.
    EXPECT_TRUE(SDK::Login(1, "a"));
    Wait(1.0f);
    // A blocked call returns true without reaching the class, so a true result does not prove that
    // a new login was sent. The count of calls below is what tells.
    EXPECT_TRUE(SDK::Login(1, "b"));
    EXPECT_TRUE(SDK::Logout(1, "b"));
    EXPECT_EQ(CallsOf("Login") + CallsOf("Logout"), 1u);
    // The blocked calls at 1 s do not extend the deadline: 1.0 + 3.8 = 4.8 s is still inside the 5
    // s and another 0.4 s is past them. If they did, the block would last until 6 s.
    Wait(3.8f);
    EXPECT_TRUE(SDK::isBlocked()) << "4.8 s after the login";
    Wait(0.4f);
    EXPECT_FALSE(SDK::isBlocked()) << "5.2 s after the login";
    EXPECT_TRUE(SDK::Login(1, "c"));
    EXPECT_EQ(CallsOf("Login"), 2u);

    // The answer lifts the block at once.
    Answer("OnSdkLogin", "t");
    EXPECT_FALSE(SDK::isBlocked());
    EXPECT_TRUE(SDK::Logout(1, "d"));
    EXPECT_EQ(CallsOf("Logout"), 1u);
    // Ends the logout's own block, so the payments below start from a free bridge.
    Answer("OnSdkLogout", "0");

    // A refused payment blocks nothing.
    Sdk::ScriptAnswer("Pay", false);
    EXPECT_FALSE(SDK::Pay(1, "p"));
    EXPECT_FALSE(SDK::Pay(1, "p"));
    // Both payments reached the class, which shows that the first refusal set no deadline. A false
    // result thus lets the user try again at once.
    EXPECT_EQ(CallsOf("Pay"), 2u);
    Sdk::ClearScripts();

    // A payment blocks a login and a start-up for shortTimeOut seconds.
    Run("SDK.shortTimeOut = 2");
    EXPECT_TRUE(SDK::Pay(1, "p"));
    // Still inside the payment's 2 s, so the login reports true and is not sent; the count stays
    // at the two logins made earlier. The blocked start-up has no result to give and logs a line
    // instead.
    EXPECT_TRUE(SDK::Login(1, "e"));
    Run("SDK.SdkInit('i')");
    EXPECT_EQ(CallsOf("Login"), 2u);
    EXPECT_EQ(CallsOf("Init"), 0u);
    EXPECT_EQ(log->CountContaining("invoke to fast!!"), 1u);
    Wait(2.1f);
    EXPECT_TRUE(SDK::Login(1, "f"));
    EXPECT_EQ(CallsOf("Login"), 3u);
    Answer("OnSdkLogin", "t");

    // Start-up blocks too, until its answer; once started it refuses to start again.
    Run("RESULTS.OnSdkInit = '0'; SDK.SdkInit('i')");
    // Status 0 means that start-up is under way, 1 that it is done and -1 that it failed. The move
    // away from 0 comes with the answer, not with the call.
    EXPECT_EQ(SDK::status(), 0);
    EXPECT_TRUE(SDK::Login(1, "g"));
    EXPECT_EQ(CallsOf("Login"), 3u);
    Answer("OnSdkInit", "0");
    EXPECT_EQ(SDK::status(), 1);
    EXPECT_FALSE(SDK::isBlocked());
    // With status 1 this is refused for having been started already and not for being blocked,
    // hence the different text.
    Run("SDK.SdkInit('i')");
    EXPECT_EQ(CallsOf("Init"), 1u);
    EXPECT_EQ(log->CountContaining("SDK was inited!!"), 1u);
}

TEST_F(SdkBridge, StartUpStatusComesFromTheExtTablesResult) {
    Start(kRecordingExt);
    Sdk::SetAnswers(false);
    Run("SDK.isEnabled = true");
    struct {
        const char* result;  // what the ext function returns
        // Only the string '0' means success. The number 0 is refused although it looks the same,
        // so the table's function has to return text.
        int status;
    } cases[] = {{"nil", -1}, {"'0'", 1}, {"0", -1}, {"'1'", -1}};
    for (const auto& c : cases) {
        // Without the reset the row that succeeds would leave the bridge started, and the start-up
        // of the next row would be refused.
        SDK::ResetForTest();
        Run(std::string("RESULTS.OnSdkInit = ") + c.result + "; SDK.SdkInit('i')");
        Answer("OnSdkInit", "0");
        EXPECT_EQ(SDK::status(), c.status) << c.result;
    }
    // A start-up that failed may be tried again.
    Run("RESULTS.OnSdkInit = nil");
    Answer("OnSdkInit", "0");
    ASSERT_EQ(SDK::status(), -1);
    Run("SDK.SdkInit('again')");
    EXPECT_EQ(SDK::status(), 0);
    // Four answers came from the rows and the fifth from the failed start-up above. The retry has
    // had no answer yet and adds no line.
    EXPECT_EQ(log->CountContaining("OnSdkInit = "), 5u);
}

TEST_F(SdkBridge, ExitQuitsOnlyOnZeroFromTheExtTable) {
    Start(kRecordingExt);
    // The answer's own text is '0' in each of these rows and still does not quit: the decision
    // belongs to the table's result, which has to be the string '0'.
    for (const char* result : {"nil", "'1'", "0"}) {
        Run(std::string("RESULTS.OnSdkExit = ") + result);
        Answer("OnSdkExit", "0");
        EXPECT_FALSE(torvex::Application::quitRequested()) << result;
    }
    Run("RESULTS.OnSdkExit = '0'");
    // The reverse of the rows above: the answer says '1' and the table returns '0', and the
    // application is asked to quit.
    Answer("OnSdkExit", "1");
    EXPECT_TRUE(torvex::Application::quitRequested());
    EXPECT_EQ(Calls(), "OnSdkExit(0) OnSdkExit(0) OnSdkExit(0) OnSdkExit(1)");
}

TEST_F(SdkBridge, WithoutAnExtTableAnswersCallNoLuaButStillLog) {
    Start(kRecordingExt);
    Run("SDK.SetExt(nil)");
    EXPECT_EQ(Eval("SDK.GetExt()"), "nil");
    const char* answers[] = {"OnSdkInit", "OnSdkExit", "OnSdkLogin", "OnSdkLogout", "OnSdkRelogin",
                             "OnSdkPay", "OnSdkVerified", "OnSdkPermissionRequest", "OnSdkMessage"};
    // All the answers are sent before the one frame that follows, so the frame also has to deliver
    // several waiting answers at once.
    for (const char* a : answers) Sdk::Answer("LuaSDK", a, "x");
    Frame();
    EXPECT_EQ(Calls(), "");
    // Start-up and exit log the table's result, here none.
    auto infos = log->Messages(torvex::LogType::Log);
    // These are whole lines, each expected exactly once. Login, relogin, payment and verification
    // show just a length, and the one-letter text x gives 1.
    for (const char* line : {"OnSdkInit = ", "OnSdkExit = ", "OnSdkLogin : [1 chars]", "OnSdkLogout : x",
                             "OnSdkRelogin : [1 chars]", "OnSdkPay : [1 chars]", "OnSdkVerified : [1 chars]",
                             "OnSdkPermissionRequest = x", "OnSdkMessage : x"})
        EXPECT_EQ(std::count(infos.begin(), infos.end(), line), 1) << line;
    EXPECT_EQ(SDK::status(), -1) << "no table gives no result";
    EXPECT_FALSE(torvex::Application::quitRequested());
    // Every answer found its method: none went unanswered.
    EXPECT_EQ(log->CountContaining("has no receiver"), 0u);
}

TEST_F(SdkBridge, SetExtRefusesWhatIsNotATableOrNil) {
    Start(kRecordingExt);
    struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"SDK.SetExt(1)", "SDK.SetLuaExt(LuaTable table = null), the arg 1 must be LuaTable or nil"},
        {"SDK.SetExt('t')", "SDK.SetLuaExt(LuaTable table = null), the arg 1 must be LuaTable or nil"},
        {"SDK.SetExt()", "invalid arguments to method: SDK.SetLuaExt"},
        {"SDK.SetExt({}, {})", "invalid arguments to method: SDK.SetLuaExt"},
    };
    // An explicit nil is a valid way to remove the table, but leaving the argument out is an
    // error, so the check has to count arguments and not just look for nil.
    for (const auto& c : cases) {
        // The outcome goes into globals because each Eval below runs as a chunk of its own and
        // would not see locals.
        Run(std::string("OK, ERR = pcall(") + "function() " + c.call + " end)");
        EXPECT_EQ(Eval("OK"), "false") << c.call;
        // Looks for the text inside the message, since Lua may put the position of the error in
        // front of it.
        EXPECT_NE(Eval("ERR").find(c.error), std::string::npos) << c.call << ": " << Eval("ERR");
    }
    EXPECT_EQ(Eval("SDK.GetExt() == EXT"), "true") << "a refused call keeps the table";
}

TEST_F(SdkBridge, SetExtFromAStateThatCannotBeResolvedRaises) {
    Start(kRecordingExt);
    // The function itself, called from a bare state the runtime does not know.
    lua_State* L = S().L();
    lua_getglobal(L, "SDK");
    lua_getfield(L, -1, "SetExt");
    lua_CFunction fn = lua_tocfunction(L, -1);
    // The wrapper finds the real function in its first upvalue, and a bare state would not have
    // that value. The test therefore takes out the inner function. A C function without upvalues
    // pushes nothing here, so the pop belongs inside the branch.
    if (lua_getupvalue(L, -1, 1)) {  // the main-thread check wraps the member
        if (lua_iscfunction(L, -1)) fn = lua_tocfunction(L, -1);
        lua_pop(L, 1);
    }
    // Drops what the lookup left behind, so that the shared state goes on with an empty stack. The
    // function pointer stays valid without it.
    lua_settop(L, 0);
    ASSERT_TRUE(fn);
    lua_State* bare = luaL_newstate();
    lua_pushcfunction(bare, fn);
    lua_newtable(bare);
    ASSERT_NE(lua_pcall(bare, 1, 0, 0), 0);
    // The text belongs to the Lua state, so it is copied into a string before the state is closed.
    std::string err = lua_tostring(bare, -1);
    lua_close(bare);
    EXPECT_NE(err.find("SDK.SetLuaExt(LuaTable table = null), the State was Disposed"), std::string::npos) << err;
    EXPECT_EQ(Eval("SDK.GetExt() == EXT"), "true");
}

TEST_F(SdkBridge, ALuaErrorInTheExtTableSkipsTheHandlingAndIsReported) {
    Start(kRecordingExt);
    Sdk::SetAnswers(false);
    // The table's function is replaced by one that raises, after the flag is set and before
    // start-up, so the error strikes exactly when the answer is delivered.
    Run("SDK.isEnabled = true; EXT.OnSdkInit = function() error('ext broke') end; SDK.SdkInit('i')");
    Answer("OnSdkInit", "0");
    EXPECT_EQ(SDK::status(), 0) << "the status is left as it was";
    // The handling after the Lua call is skipped as a whole: no status, no lifting of the block
    // and no result line. The block still ends at its deadline.
    EXPECT_TRUE(SDK::isBlocked()) << "and so is the block";
    EXPECT_NE(Eval("CAUGHT").find("ext broke"), std::string::npos);
    EXPECT_GE(log->CountContaining("ext broke"), 1u) << "the engine logs the exception";
    EXPECT_EQ(log->CountContaining("OnSdkInit = "), 0u);
    // The error path has to remove its own values too, or each failing answer would leave the
    // shared stack a little higher.
    EXPECT_EQ(lua_gettop(S().L()), 0) << "the stack is restored";
}

TEST_F(SdkBridge, AFailingInvokeIsAWarningAndGivesNil) {
    Start();
    Run("SDK.isEnabled = true");
    Sdk::ScriptFailure("Invoke", "java.lang.RuntimeException: boom");
    EXPECT_EQ(Eval("SDK.Invoke(3, 'Rate', 'x')"), "nil");
    // The whole list is compared, so this must be the only warning. It names the SDK id and the
    // function, here 3 and Rate, followed by the failure.
    EXPECT_EQ(log->Messages(torvex::LogType::Warning),
              std::vector<std::string>{"Invoke 3.Rate failed!java.lang.RuntimeException: boom"});
    // The other calls let the failure through to the script.
    Sdk::ScriptFailure("GetChannel", "java.lang.RuntimeException: no channel");
    // Only Invoke turns a failure into nil. A script that calls GetChannel has to protect the call
    // itself, as this pcall does.
    Run("OK, ERR = pcall(SDK.GetChannel, 1, 'a')");
    EXPECT_EQ(Eval("OK"), "false");
    EXPECT_NE(Eval("ERR").find("no channel"), std::string::npos);
}

TEST_F(SdkBridge, AnswersSentFromAnotherThreadArriveOnTheMainThreadNextFrame) {
    Start(kRecordingExt);
    std::thread other([] { Sdk::Answer("LuaSDK", "OnSdkMessage", "from elsewhere"); });
    // After the join the answer has surely been sent, so the empty list below shows that it is
    // waiting for the frame and not that the thread was slow.
    other.join();
    EXPECT_EQ(Calls(), "");
    Frame();
    EXPECT_EQ(Calls(), "OnSdkMessage(from elsewhere)");
}

TEST_F(SdkBridge, EveryCallPassesItsArgumentsInTheClassesOrder) {
    Start();
    Sdk::SetAnswers(false);
    Run("SDK.isEnabled = true");
    // A Lua nil must arrive at the class as a null argument in its place and not be left out.
    // GetConfig relies on this: it is the same SdkConfig call as SetConfig, with null where the
    // new text would be.
    const JavaValue null = nullptr;
    auto s = [](const char* t) { return JavaValue(std::string(t)); };
    auto i = [](int32_t v) { return JavaValue(v); };
    struct {
        const char* call;
        const char* method;
        std::vector<JavaValue> args;
    } cases[] = {
        {"SDK.SdkInit('i')", "Init", {s("LuaSDK"), s("i")}},
        {"SDK.GetAllSdk()", "GetAllSdk", {}},
        {"SDK.GetSdkId('n')", "getSdkId", {s("n")}},
        {"SDK.GetPermissions()", "GetPermissions", {}},
        {"SDK.CheckPermission('p')", "CheckPermission", {s("p")}},
        {"SDK.RequestPermissions(nil)", "RequestPermissions", {null}},
        {"SDK.GetConfig(7)", "SdkConfig", {i(7), null}},
        {"SDK.SetConfig(7, 'c')", "SdkConfig", {i(7), s("c")}},
        {"SDK.GetChannel(7, nil)", "GetChannel", {i(7), null}},
        {"SDK.Login(7, 'l')", "Login", {i(7), s("l")}},
        {"SDK.Logout(7, 'o')", "Logout", {i(7), s("o")}},
        {"SDK.Pay(7, 'p')", "Pay", {i(7), s("p")}},
        {"SDK.ShowAccountCenter(7, 'a')", "ShowAccountCenter", {i(7), s("a")}},
        {"SDK.ShowExitView(7, 'e')", "ShowExitView", {i(7), s("e")}},
        {"SDK.Share(7, 's')", "Share", {i(7), s("s")}},
        {"SDK.Invite(7, nil)", "Invite", {i(7), null}},
        {"SDK.Invoke(7, 'f', 'a')", "Invoke", {i(7), s("f"), s("a")}},
    };
    for (const auto& c : cases) {
        device::JavaBridge::ClearCalls();
        // Each row needs a free bridge. Without the reset, the block left by the first row would
        // swallow the login, and the call would never show up in the list.
        SDK::ResetForTest();  // no block, not started
        Run("SDK.isEnabled = true");
        Run(std::string("local _ = ") + c.call);
        auto calls = Sdk::Calls();
        // Stops the test when the count is wrong, because the checks below read the first entry.
        // The count also shows that switching on makes no recorded call.
        ASSERT_EQ(calls.size(), 1u) << c.call;
        EXPECT_EQ(calls[0].method, c.method) << c.call;
        EXPECT_EQ(calls[0].args, c.args) << c.call;
    }
    // A null configuration is refused before the class.
    device::JavaBridge::ClearCalls();
    EXPECT_EQ(Eval("SDK.SetConfig(1, nil)"), "false");
    EXPECT_TRUE(Sdk::Calls().empty());
}

TEST_F(SdkBridge, OneHandleServesTheBridgeAndOffCallsCloseTheirOwn) {
    Start();
    Sdk::SetAnswers(false);
    // The most handles open while the class runs a call.
    int most = 0;
    const std::pair<const char*, JavaValue> answers[] = {
        {"GetAllSdk", std::string("[]")}, {"SdkConfig", std::string("c")}, {"getSdkId", int32_t{1}},
        {"CheckPermission", true}};
    for (const auto& [method, answer] : answers) {
        // Counts the open handles while the class is running the call. A handle opened for a
        // single call is closed again by the time the call returns, so a count taken afterwards
        // would miss it.
        Sdk::Script(method, [&most, answer](const std::vector<JavaValue>&) {
            most = std::max(most, Sdk::openHandles());
            return answer;
        });
    }
    auto calls = [] {
        // Each of the four kinds runs 25 times, so a handle that is not closed would show up in
        // the peak.
        for (int n = 0; n < 100; ++n) {
            switch (n % 4) {
                case 0: SDK::GetAllSdk(); break;
                case 1: SDK::SetConfig(1, std::string("c")); break;
                case 2: SDK::GetSdkId(std::string("linux")); break;
                default: SDK::CheckPermission(std::string("p")); break;
            }
        }
    };
    SDK::SetIsEnabled(true);
    calls();
    // Even GetAllSdk, which can open a handle of its own, uses the shared one while the bridge is
    // on. A second handle would make the peak 2.
    EXPECT_EQ(most, 1);
    EXPECT_EQ(Sdk::openHandles(), 1);
    SDK::SetIsEnabled(false);
    EXPECT_EQ(Sdk::openHandles(), 0);
    most = 0;
    // While off, only GetAllSdk reaches the class; the other three return their off results first.
    // The peak comes from its short-lived handle, and none is left afterwards.
    calls();
    EXPECT_EQ(most, 1) << "GetAllSdk opens one for its call";
    EXPECT_EQ(Sdk::openHandles(), 0);
    // A module that goes closes its handle.
    SDK::SetIsEnabled(true);
    // Destroying the scene object has to do the same as switching off: the handle is closed and
    // the flag no longer says enabled.
    torvex::DestroyImmediate(SDK::Instance()->sceneObject());
    EXPECT_EQ(Sdk::openHandles(), 0);
    EXPECT_FALSE(SDK::isEnabled());
}

TEST_F(SdkBridge, TokenAnswersAreLoggedByLengthOnly) {
    Start(kRecordingExt);
    const std::string token = "{\"token\":\"SECRET-7f3a9c\"}";
    for (const char* answer : {"OnSdkLogin", "OnSdkRelogin", "OnSdkPay", "OnSdkVerified"}) {
        Answer(answer, token);
        // These four answers can carry credentials or receipts, so the log gets just their name
        // and length.
        EXPECT_EQ(log->CountContaining(std::string(answer) + " : [" + std::to_string(token.size()) + " chars]"), 1u)
            << answer;
    }
    EXPECT_EQ(log->CountContaining("SECRET"), 0u);
    // The ext table still gets the whole text.
    EXPECT_EQ(Eval("select(2, table.concat(CALLS, ' '):gsub('SECRET%-7f3a9c', ''))"), "4");
}

TEST_F(SdkBridge, TheModelAnswersStartUpAndLoginAFewFramesLater) {
    Start(kRecordingExt);
    Run("RESULTS.OnSdkInit = '0'; SDK.isEnabled = true; SDK.SdkInit('demo')");
    EXPECT_EQ(Sdk::answerObject(), "LuaSDK");
    // Stops one frame short of the answer: the status must still be 0 here and turn to 1 with the
    // next frame.
    for (int n = 1; n < Sdk::kAnswerFrames; ++n) Frame();
    EXPECT_EQ(SDK::status(), 0);
    Frame();
    EXPECT_EQ(SDK::status(), 1);
    ClearCalls();
    // The id looked up by name goes straight into the login, the way a script would use it, which
    // is why the answer below carries sdkId 1.
    EXPECT_EQ(Eval("SDK.Login(SDK.GetSdkId('linux'), 'demo')"), "true");
    for (int n = 0; n < Sdk::kAnswerFrames; ++n) Frame();
    EXPECT_FALSE(SDK::isBlocked());
    const std::string calls = Calls();
    // Searching backwards from position 0 can only match at the start, so this checks the
    // beginning and leaves the rest of the token open.
    EXPECT_EQ(calls.rfind("OnSdkLogin({\"code\":0,\"sdkId\":1,\"uid\":\"player\",\"token\":\"", 0), 0u) << calls;
    // A logout, a payment and a permission request are answered too.
    ClearCalls();
    // The payment follows at once and falls into the logout's block. It is made again after the
    // frames that bring the logout's answer, and that second one gets the receipt.
    Run("SDK.Logout(1, ''); TEST_PAY = SDK.Pay(1, 'gems')");
    for (int n = 0; n < Sdk::kAnswerFrames; ++n) Frame();
    Run("SDK.Pay(1, 'gems'); SDK.RequestPermissions('camera, mic')");
    for (int n = 0; n < Sdk::kAnswerFrames; ++n) Frame();
    EXPECT_EQ(Eval("SDK.CheckPermission('mic')"), "true");
    // The request had a blank after the comma, but the names are kept without it. Otherwise the
    // check for mic would look for a name with a blank in front and fail.
    EXPECT_EQ(Eval("SDK.GetPermissions()"), "camera,mic");
    EXPECT_NE(Calls().find("OnSdkLogout(0)"), std::string::npos) << Calls();
    EXPECT_NE(Calls().find("OnSdkPay({\"code\":0,\"sdkId\":1,\"receipt\":\""), std::string::npos) << Calls();
    EXPECT_NE(Calls().find("OnSdkPermissionRequest(camera,mic)"), std::string::npos) << Calls();
}

}  // namespace
}  // namespace vask::test
