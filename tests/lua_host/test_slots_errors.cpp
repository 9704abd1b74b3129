/*
 * Exercises a running Lua host through its callback slots, static flags, log functions, named
 * calls and error reports. Each test boots a host with an entry chunk that sets up Lua globals,
 * then drives LuaManager from C++ or Lua and reads the outcome back with Eval. Slots hold registry
 * references that are swapped on assignment, and script errors reach C++ as LuaException. Two
 * kinds of work finish only in a later Frame call: a report from a worker thread, and the disposal
 * of a handle from within its own call.
 */
#include "LuaHostTestUtil.h"

#include <thread>

#include "core/L.h"
#include "platform/corelib/ThreadPool.h"
#include "platform/lua/LuaException.h"

namespace vask::test {
namespace {

class SlotTest : public HostTest {
protected:
    // Turns a script error into its message and gives an empty string when the chunk succeeds.
    // Exceptions of other types pass through and fail the test.
    std::string ErrorOf(const std::string& chunk) {
        try {
            Run(chunk);
        } catch (const luart::LuaException& e) {
            return e.Message();
        }
        return "";
    }
};

TEST_F(SlotTest, SetterRejectsOtherValuesAndKeepsTheSlot) {
    // The function is also kept in the global f, so the slot's content can be compared by identity
    // later.
    StartHost("f = function() end\nLUA_M.OnPressEscape = f");
    struct Case {
        const char* chunk;
        const char* setter;
    };
    // The message names the setter, not the property that the script assigned, so each row pairs
    // the two names.
    for (Case c : {Case{"LUA_M.OnPressEscape = 1", "set_onPressEscape"}, Case{"LUA_M.DoString = {}", "set_doString"},
                   Case{"LUA_M.OnQuit = 'x'", "set_onQuit"}}) {
        std::string err = ErrorOf(c.chunk);
        EXPECT_NE(err.find(std::string("LuaMain.") + c.setter +
                           "(LuaMain main, LuaFunction func = nil), the arg 2 must be LuaFunction or nil"),
                  std::string::npos)
            << err;
    }
    // The first row tried to put 1 over f. The value is checked before the old reference is let
    // go, so f is still in place.
    EXPECT_EQ(Eval("LUA_M.OnPressEscape == f"), "true");
    Run("LUA_M.OnPressEscape = nil");
    EXPECT_EQ(Eval("LUA_M.OnPressEscape"), "nil");
    // A reference of 0 marks an empty slot.
    EXPECT_EQ(LuaManager::Instance()->slotRef(LuaManager::kOnPressEscape), 0);
}

TEST_F(SlotTest, SettingTwiceReleasesTheFirstReference) {
    StartHost("");
    lua_State* L = S().L();
    Run("f1 = function() end\nLUA_M.OnFocus = f1");
    // The registry index is noted now because the second assignment replaces it in the slot.
    const int32_t first = LuaManager::Instance()->slotRef(LuaManager::kOnFocus);
    Run("LUA_M.OnFocus = function() end");
    lua_rawgeti(L, LUA_REGISTRYINDEX, first);
    // The released reference no longer holds f1 (it is free or reused by the new function).
    lua_getglobal(L, "f1");
    // The top is f1 and below it is whatever the old index holds now. The global keeps f1 alive,
    // so a difference means that the slot gave the reference up, not that f1 was collected.
    EXPECT_FALSE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
}

TEST_F(SlotTest, RebootFlagsReadAndWriteThroughClassAndInstance) {
    StartHost("");
    // The flags are static and outlive a host, so the test sets its starting value here and clears
    // both flags at the end.
    LuaManager::IsReboot = false;
    Run("LUA_M.isReboot = true");
    EXPECT_TRUE(LuaManager::IsReboot);
    Run("LuaManager.isEmgReboot = true");
    EXPECT_TRUE(LuaManager::IsEmgReboot);
    EXPECT_EQ(Eval("LUA_M.isEmgReboot"), "true");
    // Only a boolean is accepted; the number 1 is not taken as true.
    EXPECT_NE(ErrorOf("LUA_M.isReboot = 1"), "");
    // Writing isGet raises no error but changes nothing, so it still reads true.
    Run("LUA_M.isGet = false");
    EXPECT_EQ(Eval("LUA_M.isGet"), "true");
    LuaManager::IsReboot = LuaManager::IsEmgReboot = false;
}

TEST_F(SlotTest, CountCheckAndAssetLoaderErrors) {
    StartHost("");
    // Assigned through the class, the setter receives only the function and no host instance,
    // hence the count of 1.
    EXPECT_NE(ErrorOf("LuaManager.OnFocus = function() end").find("no overload for method takes '1' arguments"),
              std::string::npos);
    EXPECT_NE(ErrorOf("local x = LuaManager.assetLoader").find("LuaMain.GetAssetLoader is a instance function"),
              std::string::npos);
    EXPECT_EQ(Eval("LUA_M.assetLoader"), "nil") << "no asset loader component kind is known yet";
}

TEST_F(SlotTest, TLogJoinsItsArguments) {
    StartHost(R"(
        TLog(1, nil, true, 'x')
        TLog()
        TLogWarning(0.5, 1e21, false)
        TLogError('bad', {})
    )");
    auto infos = log->Messages(torvex::LogType::Log);
    // Arguments are joined by four spaces. A nil in the middle keeps its place and does not end
    // the list, and booleans are written with a capital letter.
    EXPECT_NE(std::find(infos.begin(), infos.end(), "1    nil    True    x"), infos.end());
    // A call without arguments still logs one message, an empty one.
    EXPECT_NE(std::find(infos.begin(), infos.end(), ""), infos.end());
    EXPECT_EQ(log->Messages(torvex::LogType::Warning).back(), "0.5    1E+21    False");
    auto errors = log->Messages(torvex::LogType::Error);
    // A table prints its address, which differs from run to run, so only the form is checked. The
    // fixed part "bad    table:0x" is 3 + 4 + 8 = 15 characters, so the hexadecimal digits start
    // at index 15 and at least one is required.
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& e) {
                                return e.rfind("bad    table:0x", 0) == 0 && e.size() > 15 &&
                                       e.find_first_not_of("0123456789abcdef", 15) == std::string::npos;
                            }),
              1);
}

TEST_F(SlotTest, DoStringHandleErrorAndLocalReachTheirSlots) {
    StartHost(R"(
        LUA_M.DoString = function(chunk, name) GOT = chunk .. '|' .. name end
        LUA_M.OnHandleError = function(c, code) ERR = c .. '|' .. code end
        LUA_M.OnLocal = function(key) if key == 'n' then return 5 elseif key == 'none' then return end return 'L:' .. key end
    )");
    // The chunk text and its name are handed to the slot as two strings, and the handler joins
    // them.
    LuaManager::DoString("x = 1", "chunk");
    LuaManager::HandleError("content", 7);
    EXPECT_EQ(Eval("GOT"), "x = 1|chunk");
    EXPECT_EQ(Eval("ERR"), "content|7");
    EXPECT_EQ(L::Get("hello"), std::optional<std::string>("L:hello")) << "the fallback reaches the slot";
    // The handler returns the number 5 here and nothing for 'none'. Neither is text, so GetLocal
    // falls back to the key itself.
    EXPECT_EQ(LuaManager::GetLocal("n"), "n");
    EXPECT_EQ(LuaManager::GetLocal("none"), "none");
    Run("LUA_M.OnLocal = function() error('local broke') end");
    // An error inside the handler is different from an unusable result: it reaches the caller
    // instead of giving the key.
    EXPECT_THROW(LuaManager::GetLocal("k"), luart::LuaException);
    // The stack must be empty even after the call that threw.
    EXPECT_EQ(lua_gettop(S().L()), 0);
}

TEST_F(SlotTest, ErrorReportReachesTheHandlerWithMessageAndStackWithoutReentering) {
    StartHost(R"(
        REPORTS = {}
        Game = { OnCatchLuaException = function(msg, stack)
            REPORTS[#REPORTS + 1] = { msg = msg, stack = stack }
            if BREAK_HANDLER then error('handler broke') end
        end }
        LUA_M.OnFocus = function() error('focus broke') end
    )");
    // A slot failure: thrown to the caller, reported once with the error text and a stack.
    try {
        LuaManager::Instance()->CallFunction(LuaManager::kOnFocus, true);
        FAIL() << "expected a LuaException";
    } catch (const luart::LuaException& e) {
        EXPECT_NE(e.Message().find("focus broke"), std::string::npos);
        EXPECT_EQ(Eval("#REPORTS"), "1");
        // The handler gets the same message and stack text that the thrown exception carries.
        EXPECT_EQ(Eval("REPORTS[1].msg"), e.Message());
        EXPECT_EQ(Eval("REPORTS[1].stack"), e.StackTrace());
    }
    EXPECT_EQ(lua_gettop(S().L()), 0);

    // A failing handler: its error is thrown to the code that caused the first report and
    // is not reported again.
    Run("BREAK_HANDLER = true; REPORTS = {}");
    try {
        LuaManager::Instance()->CallFunction(LuaManager::kOnFocus, true);
        FAIL() << "expected a LuaException";
    } catch (const luart::LuaException& e) {
        // The handler's own error replaces "focus broke" as the exception the caller sees.
        EXPECT_NE(e.Message().find("handler broke"), std::string::npos) << e.Message();
    }
    // The handler stores its entry before it fails, so one entry means it ran once. Reporting its
    // own failure would have added a second.
    EXPECT_EQ(Eval("#REPORTS"), "1");
    EXPECT_EQ(lua_gettop(S().L()), 0);
}

TEST_F(SlotTest, WorkerThreadErrorIsReportedOnTheMainThreadInALaterFrame) {
    CoreModule<ThreadManager>::Init();
    StartHost(R"(
        REPORTS = {}
        Game = { OnCatchLuaException = function(msg) REPORTS[#REPORTS + 1] = msg end }
    )");
    // The exception is caught at once inside the thread, so a report cannot depend on its going
    // uncaught.
    std::thread worker([] {
        try {
            throw luart::LuaException("worker broke");
        } catch (const luart::LuaException&) {
        }
    });
    // Joining first means that the worker is finished before this thread reads the Lua state, so
    // the count of 0 is final until a frame runs.
    worker.join();
    EXPECT_EQ(Eval("#REPORTS"), "0") << "never reported from the worker thread";
    Frame();
    EXPECT_EQ(Eval("#REPORTS"), "1");
    EXPECT_EQ(Eval("REPORTS[1]"), "worker broke");
}

TEST_F(SlotTest, NamedCallsDisposeTheirHandleOnEveryPathAndRestoreTheTop) {
    StartHost(R"(
        N = 0
        Game = { Ok = function(x) N = N + (x or 1) end, Bad = function() error('named broke') end }
    )");
    EXPECT_TRUE(LuaManager::CallFunction("Game.Ok"));
    EXPECT_TRUE(LuaManager::CallFunction("Game.Ok", 10));
    EXPECT_TRUE(LuaManager::CallFunction("Game.Ok", std::string("5")));
    // The three calls add 1 for the missing argument, then 10, then the string "5", which Lua
    // arithmetic turns into a number: 16.
    EXPECT_EQ(Eval("N"), "16");
    // A missing function is reported by the return value; an error inside an existing one is
    // thrown.
    EXPECT_FALSE(LuaManager::CallFunction("Game.Missing"));
    EXPECT_THROW(LuaManager::CallFunction("Game.Bad"), luart::LuaException);
    EXPECT_EQ(lua_gettop(S().L()), 0);
    // Both handles were released: a fresh fetch starts from one count.
    for (const char* name : {"Game.Ok", "Game.Bad"}) {
        auto fn = S().GetFunction(name, false);
        ASSERT_TRUE(fn);
        // A handle left over from the calls above would be shared by this fetch and show a count
        // of 2.
        EXPECT_EQ(fn->RefCount(), 1) << name;
        fn->Dispose();
    }
}

TEST_F(SlotTest, GetFunctionKeepsALiveHandle) {
    StartHost("function F() end");
    std::shared_ptr<luart::LuaFunction> fn;
    ASSERT_TRUE(LuaManager::GetFunction("F", fn));
    auto same = fn;
    // No function G exists, so true can only mean that fn was still alive and no lookup took
    // place.
    EXPECT_TRUE(LuaManager::GetFunction("G", fn)) << "a live handle is kept without a lookup";
    EXPECT_EQ(fn, same);
    fn->Dispose();
    // Once fn is disposed the lookup does run, fails, and clears the pointer.
    EXPECT_FALSE(LuaManager::GetFunction("G", fn));
    EXPECT_EQ(fn, nullptr);
}

TEST_F(SlotTest, HandleDisposedInsideItsOwnCallGoesOneFrameLater) {
    StartHost("");
    // Static because a lambda with captures cannot be converted to a lua_CFunction, and this one
    // needs the handle.
    static std::shared_ptr<luart::LuaFunction> handle;
    lua_State* L = S().L();
    lua_pushcfunction(L, [](lua_State*) -> int {
        LuaManager::SafeDisposeFunction(handle);
        return 0;
    });
    lua_setglobal(L, "DisposeMe");
    // DONE is set after the disposal request, which shows that the running function is not cut
    // off.
    Run("function Self() DisposeMe(); DONE = true end");
    handle = S().GetFunction("Self");
    handle->Invoke();
    EXPECT_EQ(Eval("DONE"), "true");
    EXPECT_TRUE(handle->IsAlive()) << "still inside its call when disposal was asked";
    Frame();
    EXPECT_FALSE(handle->IsAlive());
    // The static pointer outlives the test, so it is emptied while the fixture still has its
    // state.
    handle.reset();
}

}  // namespace
}  // namespace vask::test
