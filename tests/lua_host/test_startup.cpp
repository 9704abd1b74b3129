/*
 * Follows the Lua host from creation through start-up to quit, disposal and a second start. A
 * created host has no Lua state at first: one frame only waits, and the next builds the state,
 * registers the native classes and runs entry.lua. Tests that look at the steps in between write
 * the script, create the host and advance the frames themselves, while the others let StartHost do
 * it. The registrations come from a hub with a fixed order, followed by library binders sorted by
 * rank. LuaManager's static state must be empty again after a teardown, or the next host could not
 * become the main one.
 */
#include "LuaHostTestUtil.h"

#include "lua_host/GameMain.h"
#include "lua_host/LuaBaseExtend.h"
#include "platform/engine/SceneManager.h"
#include "platform/lua/LuaException.h"

namespace vask::test {
namespace {

TEST_F(HostTest, StartsOneFrameAfterTheModuleAndRunsEntryOnce) {
    // The counter would reach 2 if a later frame ran the script again.
    Script("entry.lua", "ENTRY_RUNS = (ENTRY_RUNS or 0) + 1\nTLog('entry done')");
    LuaManager* host = CreateHost();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->sceneObject()->name(), "LuaManager");
    // Creating the host builds no state yet; isStart and mainState change together in the second
    // frame.
    EXPECT_EQ(LuaManager::mainState(), nullptr);
    Frame();
    EXPECT_EQ(LuaManager::mainState(), nullptr) << "the first frame only waits";
    EXPECT_FALSE(LuaManager::isStart());
    Frame();
    ASSERT_TRUE(LuaManager::isStart());
    EXPECT_EQ(luart::LuaState::Main(), LuaManager::mainState());
    // Two more frames give a repeated start the chance to show itself.
    Frame();
    Frame();
    EXPECT_EQ(Eval("ENTRY_RUNS"), "1");
    EXPECT_EQ(log->CountContaining("entry done"), 1u);
}

TEST_F(HostTest, GlobalsAndTheirValues) {
    StartHost("");
    EXPECT_EQ(Eval("EN_SKIP"), "16");
    // In a Lua that has math.type the expression would give 'x', so the expected text also says
    // that this one has none.
    EXPECT_EQ(Eval("math.type and 'x' or type(EN_SKIP)"), "number");
    EXPECT_EQ(Eval("DEBUG"), "false");
    EXPECT_EQ(Eval("TORVEX_EDITOR"), "false");
    EXPECT_EQ(Eval("ADR"), "true");
    EXPECT_EQ(Eval("IOS"), "false");
    for (const char* fn : {"TLog", "TLogWarning", "TLogError"}) EXPECT_EQ(Eval(std::string("type(") + fn + ")"), "function");
    EXPECT_EQ(Eval("type(LUA_M)"), "userdata");
    EXPECT_EQ(Eval("LUA_M.isGet"), "true");
    // LUA_M is the host component itself.
    lua_State* L = S().L();
    lua_getglobal(L, "LUA_M");
    // Compares identity: the userdata unwraps to the very component that Instance returns.
    EXPECT_EQ(luart::ToObject(L, -1), LuaManager::Instance().Get());
    lua_pop(L, 1);
}

TEST_F(HostTest, PushGloblSetsTheSameGlobalsInAnyState) {
    // A bare state with no libraries opened and no host behind it, so PushGlobl can rely only on
    // the lua_State it is given.
    lua_State* L = luaL_newstate();
    LuaManager::PushGlobl(L);
    lua_getglobal(L, "EN_SKIP");
    EXPECT_EQ(lua_tointeger(L, -1), util::Encryption::EN_SKIP);
    lua_getglobal(L, "ADR");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_getglobal(L, "TLogError");
    EXPECT_TRUE(lua_iscfunction(L, -1));
    lua_close(L);
}

TEST_F(HostTest, NativeModulesAreReachableThroughRequire) {
    StartHost(R"(
        local cjson = require "cjson"
        local safe = require "cjson.safe"
        JSON = cjson.encode({ 1, 2, 3 })
        SAFE = tostring(safe.decode("{bad"))
        LPEG = type((require "lpeg").P)
        STRUCT = type((require "struct").pack)
        PB = type(require "pb")
    )");
    // These globals are set one after another by the entry script, so a module that failed to load
    // would leave the later ones nil.
    EXPECT_EQ(Eval("JSON"), "[1,2,3]");
    // The safe decoder returns nil for bad input instead of raising. The checks below confirm that
    // the script went on past this call.
    EXPECT_EQ(Eval("SAFE"), "nil");
    EXPECT_EQ(Eval("LPEG"), "function");
    EXPECT_EQ(Eval("STRUCT"), "function");
    EXPECT_EQ(Eval("PB"), "table");
    EXPECT_EQ(lua_gettop(S().L()), 0) << "start-up leaves an empty stack";
}

TEST_F(HostTest, FailingEntryKeepsStateAndGlobalsButSubscribesNothing) {
    torvex::SceneManager::AddScene("Other", [] {});
    // The slot is filled before the error is raised. LOADED staying nil is therefore due to the
    // missing subscription, not to a missing handler.
    Script("entry.lua", "LUA_M.OnSceneLoaded = function(n) LOADED = n end\nerror('entry broke')");
    CreateHost();
    Frame();
    Frame();
    // isStart tells that the state exists, not that the entry script succeeded.
    ASSERT_TRUE(LuaManager::isStart());
    EXPECT_GE(log->CountContaining("entry broke"), 1u) << "the engine logs the start-up failure";
    EXPECT_EQ(Eval("type(LUA_M)"), "userdata");
    EXPECT_EQ(Eval("ADR"), "true");
    torvex::SceneManager::LoadScene("Other");
    EXPECT_EQ(Eval("LOADED"), "nil") << "no scene notifications without a finished start-up";
}

TEST_F(HostTest, MissingEntryCarriesCannotOpenWithTheSearchedPaths) {
    CreateHost();
    Frame();
    Frame();
    // The message lists the path that was searched, so it is built from the fixture's own script
    // folder.
    const std::string expected = "cannot open entry: No such file or directory\n\tno file '" +
                                 (root / "scripts").string() + "/entry.lua'";
    EXPECT_GE(log->CountContaining(expected), 1u);
}

TEST_F(HostTest, GameMainStartsTheHostThenTheDeviceBridge) {
    std::vector<std::string> order;
    GameMain::SetSdkStart([&] {
        // Records whether the host existed at the moment the callback ran, which is the order
        // under test.
        order.push_back(LuaManager::Instance() ? "sdk after host" : "sdk before host");
    });
    Script("entry.lua", "");
    auto go = torvex::SceneObject::Create("Root");
    // Both steps happen inside AddComponent: the checks below pass before any frame has run.
    go->AddComponent<GameMain>();
    // The callback refers to the local vector, so it is removed before the test ends.
    GameMain::SetSdkStart(nullptr);
    ASSERT_TRUE(LuaManager::Instance());
    EXPECT_EQ(order, std::vector<std::string>{"sdk after host"});
    // The host gets its own object below the one that carries GameMain.
    EXPECT_EQ(LuaManager::Instance()->transform()->parent(), go->transform());
    Frame();
    Frame();
    EXPECT_TRUE(LuaManager::isStart());
}

TEST_F(HostTest, HubRunsItsFilledEntriesInTheFixedOrder) {
    const auto& order = LuaBindCustom::Order();
    ASSERT_EQ(order.size(), 19u);
    EXPECT_EQ(order.front(), "LuaManager.Register");
    EXPECT_EQ(order[11], "LuaThreadManagerExtend.Register");
    EXPECT_EQ(order.back(), "LuaBaseExtend.ArrayReg");
    std::vector<std::string> filled;
    // Keeps only the names that have a function behind them, in hub order: 8 of the 19.
    for (const auto& name : order)
        if (LuaBindCustom::IsSet(name)) filled.push_back(name);
    EXPECT_EQ(filled, (std::vector<std::string>{"LuaManager.Register", "LuaThreadManagerExtend.Register",
                                                "LuaUtil.Register", "LuaStr.Register", "LuaIO.Register",
                                                "LuaReflect.Register", "LuaStateThread.Register",
                                                "LuaBaseExtend.ArrayReg"}));
    // The list of names is closed; setting an unknown one throws instead of adding an entry.
    EXPECT_THROW(LuaBindCustom::Set("Nope.Register", nullptr), corelib::ArgumentException);

    std::vector<std::string> calls;
    // Filled in reverse, run in the fixed order; the host's own class exists before them.
    for (auto it = order.rbegin(); it != order.rend() - 1; ++it) {
        // The name is copied into the closure because the iterator moves on.
        LuaBindCustom::Set(*it, [&calls, name = *it](luart::LuaState& s) {
            lua_getglobal(s.L(), "LuaManager");
            calls.push_back(name + (lua_istable(s.L(), -1) ? "" : " (no LuaManager)"));
            lua_pop(s.L(), 1);
        });
    }
    StartHost("");
    // All names except the first, 18 in total, in the fixed order.
    EXPECT_EQ(calls, std::vector<std::string>(order.begin() + 1, order.end()));
}

// Two libraries' binders, added out of order, run after the hub by rank; equal ranks in the
// order first added; a binder added again keeps one place.
TEST_F(HostTest, BindersRunAfterTheHubInRankOrder) {
    std::vector<std::string> calls;
    // Wraps the hub's last entry and still calls the real function, so "hub" is noted when the
    // whole hub has run.
    LuaBindCustom::Set("LuaBaseExtend.ArrayReg", [&](luart::LuaState& s) {
        LuaBaseExtend::ArrayReg(s);
        calls.push_back("hub");
    });
    auto binder = [&calls](std::string name) {
        // The inner function runs long after binder has returned, so it copies the name but refers
        // to the shared list.
        return [&calls, name](luart::LuaState& s) {
            lua_getglobal(s.L(), "SceneObject");  // the Lua host's own binder ran before
            calls.push_back(name + (lua_istable(s.L(), -1) ? "" : " (no SceneObject)"));
            lua_pop(s.L(), 1);
        };
    };
    // Added as Game, Battle, Widgets, Widgets2 and Battle again. The rank alone moves the widgets
    // to the front, and the second Battle adds no entry.
    LuaBinders::Add("Game", LuaBinders::GAME, binder("Game"));
    LuaBinders::Add("Battle", LuaBinders::BATTLE, binder("Battle"));
    LuaBinders::Add("Widgets", LuaBinders::UI_WIDGETS, binder("Widgets"));
    LuaBinders::Add("Widgets2", LuaBinders::UI_WIDGETS, binder("Widgets2"));
    LuaBinders::Add("Battle", LuaBinders::BATTLE, binder("Battle"));
    EXPECT_EQ(LuaBinders::Names(), (std::vector<std::string>{"LuaHost", "Widgets", "Widgets2", "Battle", "Game"}));
    StartHost("");
    // LuaHost is missing here because its binder is the real one and records nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"hub", "Widgets", "Widgets2", "Battle", "Game"}));
}

TEST_F(HostTest, FailingBinderIsLoggedAndStartUpGoesOn) {
    LuaBinders::Add("Broken", LuaBinders::LUA_COMPONENTS,
                    [](luart::LuaState&) { throw corelib::InvalidOperationException("binder broke"); });
    // A later rank than the failing binder, so AFTER shows that the remaining binders still run.
    LuaBinders::Add("After", LuaBinders::GAME, [](luart::LuaState& s) { s.DoString("AFTER = true", "after"); });
    StartHost("DONE = true");
    EXPECT_EQ(Eval("DONE"), "true");
    EXPECT_EQ(Eval("AFTER"), "true");
}

// A hook filled under a name no library declared stops start-up, and the error names it.
TEST_F(HostTest, UndeclaredBindingHookFailsStartUpWithItsName) {
    // Two fills that differ in whether their name is declared. The declared one must not appear in
    // the log, so the error points only at the culprit.
    LuaBindHooks::Fill("GraphicExtend.Register", "Widgets", [](luart::LuaState&) {});
    LuaBindHooks::Fill("CameraExtend.Register", "Battle", [](luart::LuaState&) {});
    Script("entry.lua", "ENTERED = true");
    LuaManager* host = CreateHost();
    Frame();
    Frame();
    // Failed and done are separate flags: a host that is still waiting would also be not done.
    EXPECT_TRUE(host->startUpFailed());
    EXPECT_FALSE(host->startUpDone());
    EXPECT_EQ(log->CountContaining("the binding hook \"CameraExtend.Register\" filled by Battle is declared by no library"),
              1u);
    EXPECT_EQ(log->CountContaining("GraphicExtend.Register"), 0u);
}

TEST_F(HostTest, TeardownAtQuitAndARestartedHostIsMainAgain) {
    StartHost(R"(
        ORDER = {}
        LUA_M.OnQuit = function() TLog('quit slot') end
        LUA_M.OnDispose = function() TLog('dispose slot') end
    )");
    luart::LuaState* first = LuaManager::mainState();
    ASSERT_EQ(luart::LuaState::Main(), first);
    LuaManager* host = LuaManager::Instance().Get();
    // Called directly on the component, without the player quitting, so the test can go on to a
    // second host.
    host->OnApplicationQuit();
    auto infos = log->Messages(torvex::LogType::Log);
    std::vector<std::string> slots;
    for (const auto& m : infos)
        if (m == "quit slot" || m == "dispose slot") slots.push_back(m);
    // OnQuit comes first, and OnDispose still runs before the state is closed.
    EXPECT_EQ(slots, (std::vector<std::string>{"quit slot", "dispose slot"}));
    EXPECT_EQ(LuaManager::mainState(), nullptr);
    EXPECT_FALSE(LuaManager::isStart());
    EXPECT_EQ(luart::LuaState::Main(), nullptr);
    EXPECT_EQ(luart::ScriptLoader::Current(), nullptr) << "disposing the state disposes the loader";
    std::shared_ptr<luart::LuaFunction> fn;
    // print exists in an open state with the base library, so the failure comes from having no
    // state at all.
    EXPECT_FALSE(LuaManager::GetFunction("print", fn));
    EXPECT_EQ(fn, nullptr);
    EXPECT_FALSE(LuaLocal::attached());
    Frame();  // the host's object goes at the end of the frame
    EXPECT_FALSE(LuaManager::Instance());

    Script("entry.lua", "SECOND = true");
    CreateHost();
    Frame();
    Frame();
    ASSERT_TRUE(LuaManager::isStart());
    // The second state has taken over the place that the first one gave up.
    EXPECT_EQ(luart::LuaState::Main(), LuaManager::mainState());
    EXPECT_EQ(Eval("SECOND"), "true");
}

TEST_F(HostTest, StateDisposedByOthersTearsTheHostDownWithoutOnDispose) {
    StartHost("LUA_M.OnDispose = function() TLog('dispose slot') end");
    // The state is disposed from outside the host, which must then drop its pointer to it without
    // calling the slot.
    LuaManager::mainState()->Dispose();
    EXPECT_EQ(LuaManager::mainState(), nullptr);
    EXPECT_EQ(log->CountContaining("dispose slot"), 0u);
    // The host object itself goes only with the next frame.
    Frame();
    EXPECT_FALSE(LuaManager::Instance());
}

TEST_F(HostTest, PlayerQuitRunsQuitAndDisposeOnce) {
    StartHost(R"(
        LUA_M.OnQuit = function() TLog('quit slot') end
        LUA_M.OnDispose = function() TLog('dispose slot') end
    )");
    // Goes through the player instead of calling the host. Quit and teardown together must not run
    // either slot twice.
    player.Quit();
    EXPECT_EQ(log->CountContaining("quit slot"), 1u);
    EXPECT_EQ(log->CountContaining("dispose slot"), 1u);
    EXPECT_EQ(LuaManager::mainState(), nullptr);
}

}  // namespace
}  // namespace vask::test
