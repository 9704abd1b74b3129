// The host under ordinary game scripts: coroutines that report errors, entries beside runs on
// pool threads, pauses, worker script paths and quitting.

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "LuaHostTestUtil.h"
#include "core/ThreadManager.h"
#include "lua_host/LuaStateThread.h"
#include "lua_host/LuaThreadManagerExtend.h"
#include "lua_host/MainStateGate.h"
#include "platform/lua/LuaException.h"

namespace vask::test {
namespace {

// Natives the tests add to the main state: HoldState() blocks the calling run, holding the
// main state, until the test opens it; Tick() counts calls and those made while another thread
// holds the main state.
std::atomic<int> gTicks{0};
std::atomic<int> gBesideARun{0};
std::atomic<bool> gHolding{false};
std::mutex gHoldLock;
std::condition_variable gHoldOpened;
bool gHoldOpen = false;

int HoldState(lua_State*) {
    gHolding = true;
    std::unique_lock lock(gHoldLock);
    gHoldOpened.wait(lock, [] { return gHoldOpen; });
    gHolding = false;
    return 0;
}
void OpenHold() {
    {
        std::lock_guard lock(gHoldLock);
        gHoldOpen = true;
    }
    gHoldOpened.notify_all();
}
int Tick(lua_State*) {
    ++gTicks;
    MainStateGate& gate = MainStateGate::Instance();
    if (gate.IsHeld() && !gate.HeldByCurrentThread()) ++gBesideARun;
    return 0;
}

class HostRobustnessTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        CoreModule<ThreadManager>::Init();
        gTicks = 0;
        gBesideARun = 0;
        gHoldOpen = false;
    }
    void AddTestNatives() {
        lua_register(S().L(), "HoldState", HoldState);
        lua_register(S().L(), "Tick", Tick);
    }
    void TearDown() override {
        for (int i = 0; i < 2000 && LuaThreadManagerExtend::LiveCount() != 0; ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        LuaStateThread::DisposeAll();
        HostTest::TearDown();
    }
    // Frames until `done` holds (a hang guard of a minute, not a timing check).
    bool FramesUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                ADD_FAILURE() << "gave up waiting";
                return false;
            }
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

// Worker states search only the configured paths: neither the VM's defaults (the current
// directory) nor LUA_PATH reach the shared loader.
TEST_F(HostRobustnessTest, WorkerStatesUseOnlyTheConfiguredScriptPaths) {
    const auto elsewhere = root / "elsewhere";
    WriteBytes(elsewhere / "stray.lua", Pack("return 'stray'"));
    Script("mine.lua", "return 'mine'");
    ::setenv("LUA_PATH", (elsewhere.string() + "/?.lua;;").c_str(), 1);
    StartHost("");
    const auto configured = luart::ScriptLoader::Current()->SearchPaths();
    Run("w = LuaStateThread.Run([[SetData(tostring(pcall(require, 'stray')) .. ',' .. require('mine'))]])");
    FramesUntil([&] { return Eval("w.data") != "<nil>" && Eval("w.data") != "nil"; });
    ::unsetenv("LUA_PATH");
    EXPECT_EQ(Eval("w.data"), "false,mine");
    EXPECT_EQ(luart::ScriptLoader::Current()->SearchPaths(), configured);
    EXPECT_EQ(Eval("pcall(require, 'stray')"), "false") << "the main state does not find it either";
}

// A binding error caught by pcall inside a coroutine is reported once, with one traceback,
// and the coroutine goes on as itself.
TEST_F(HostRobustnessTest, AnErrorCaughtInsideACoroutineIsReportedOnceAndTheCoroutineGoesOn) {
    StartHost(R"(
        REPORTS = {}
        Game = { OnCatchLuaException = function(msg, stack) REPORTS[#REPORTS + 1] = msg end }
        function traces(text)
            local n = 0
            for _ in string.gmatch(text, "stack traceback:") do n = n + 1 end
            return n
        end
        RESULTS = {}
        local cases = {
            function() ThreadManager.Run("not a function") end,         -- a raised message
            function() SceneObject.New("t").transform:GetChild(3) end,  -- a native exception
        }
        for i, f in ipairs(cases) do
            local co = coroutine.create(function()
                local ok, err = pcall(f)
                local me = coroutine.running()
                coroutine.yield()
                RESULTS[i] = { ok = ok, err = tostring(err), me = me }
            end)
            local before = #REPORTS
            assert(coroutine.resume(co))
            assert(coroutine.resume(co))
            RESULTS[i].co = co
            RESULTS[i].reports = #REPORTS - before
        end
    )");
    for (int i = 1; i <= 2; ++i) {
        const std::string r = "RESULTS[" + std::to_string(i) + "]";
        EXPECT_EQ(Eval(r + ".ok"), "false") << i;
        EXPECT_EQ(Eval("rawequal(" + r + ".me, " + r + ".co)"), "true") << i << ": coroutine.running() inside";
        EXPECT_EQ(Eval(r + ".reports"), "1") << i;
    }
    EXPECT_EQ(Eval("#REPORTS"), "2");
    EXPECT_EQ(Eval("traces(REPORTS[1])"), "1");
    EXPECT_NE(Eval("REPORTS[1]").find("arg 1 must be function"), std::string::npos);
    EXPECT_NE(Eval("REPORTS[2]").find("ndex"), std::string::npos) << Eval("REPORTS[2]");
}

// Wait resumers and reference releases never enter the main state while a run on a pool
// thread holds it: the resumer comes back in a later frame, the release waits for a collect.
TEST_F(HostRobustnessTest, EntriesDoNotRunBesideARunThatHoldsTheMainState) {
    StartHost("");
    AddTestNatives();
    Run(R"(
        coroutine.start(function() while true do coroutine.step(); Tick() end end)
        td = ThreadManager.Run(function() HoldState() end)
        function Released() end
    )");
    auto handle = S().GetFunction("Released");
    ASSERT_TRUE(handle);
    FramesUntil([] { return gHolding.load(); });
    const int ticks = gTicks;
    for (int i = 0; i < 5; ++i) Frame();
    handle->Dispose();
    EXPECT_EQ(S().Context()->Link()->PendingCount(), 1u) << "the release waits for the run";
    EXPECT_EQ(gTicks.load(), ticks) << "no resume while the run holds the state";
    OpenHold();
    FramesUntil([&] { return LuaThreadManagerExtend::LiveCount() == 0; });
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_GT(gTicks.load(), ticks) << "the coroutine resumes after the run";
    EXPECT_EQ(gBesideARun.load(), 0);
    EXPECT_EQ(S().Context()->Link()->PendingCount(), 0u);
}

// Pausing the host (the beat pause of a run, or LUA_M.enabled = false) keeps pending waits;
// they resume after the pause.
TEST_F(HostRobustnessTest, PausingTheHostKeepsPendingWaits) {
    for (const char* pause : {"LUA_M.enabled = false", "ThreadManager.Run(0.05, function() end)"}) {
        SCOPED_TRACE(pause);
        if (!LuaManager::isStart()) StartHost("");
        Run(std::string(R"(
            resumed = 0
            coroutine.start(function()
                coroutine.wait(0.05); resumed = resumed + 1
                coroutine.step(); resumed = resumed + 1
            end)
        )") + pause);
        for (int i = 0; i < 12; ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Run("LUA_M.enabled = true");
        FramesUntil([&] { return LuaThreadManagerExtend::LiveCount() == 0; });
        for (int i = 0; i < 12; ++i) Frame();
        EXPECT_EQ(Eval("resumed"), "2");
        EXPECT_EQ(Eval("LUA_M.enabled"), "true");
    }
}

// Engine-object operations from a run on a pool thread are refused before they touch the
// engine.
TEST_F(HostRobustnessTest, EngineObjectOperationsOffTheMainThreadAreRefused) {
    StartHost(R"(
        GO = SceneObject.New("made on main")
        td = ThreadManager.Run(function()
            local results = {}
            for _, f in ipairs({
                function() return SceneObject.New("made on a pool thread") end,
                function() return GO.name end,
                function() GO:SetActive(false) end,
                function() coroutine.wait(1) end,
            }) do
                local ok, err = pcall(f)
                results[#results + 1] = ok and "ran" or tostring(err)
            end
            RESULTS = results
        end)
    )");
    FramesUntil([&] { return LuaThreadManagerExtend::LiveCount() == 0; });
    const char* refused[] = {"SceneObject.New can only be called from the main thread",
                             "EngineObject.name can only be called from the main thread",
                             "SceneObject.SetActive can only be called from the main thread",
                             "coroutine.wait can only be called from the main thread"};
    for (int i = 0; i < 4; ++i) {
        const std::string got = Eval("RESULTS[" + std::to_string(i + 1) + "]");
        EXPECT_NE(got.find(refused[i]), std::string::npos) << got;
    }
    EXPECT_EQ(Eval("SceneObject.Find('made on a pool thread')"), "nil");
    EXPECT_EQ(Eval("GO.activeSelf"), "true");
}

// A worker waiting in RunOnMain when the game quits is answered (with nothing) by the quit,
// not after the 15 s of the blocking call, and the worker states are closed.
TEST_F(HostRobustnessTest, QuitAnswersAWorkerWaitingForTheMainState) {
    auto clock = std::make_shared<corelib::FakeClock>();  // the 15 s never pass on their own
    auto previous = corelib::Clock::Install(clock);
    StartHost("function dostring(c, n) return assert(loadstring(c, n))() end");
    Run("w = LuaStateThread.Run([[RunOnMain('return 1')]])");
    auto pool = LuaStateThread::Pool();
    ASSERT_EQ(pool.size(), 1u);
    auto worker = pool.front();
    // No frame drains the main-thread queue: the worker's call stays queued.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ThreadManager::QueuedCount() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(ThreadManager::QueuedCount(), 1u);
    player.Quit();
    while (!worker->isDone() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(worker->isDone()) << "the worker still waits for the main thread";
    EXPECT_EQ(log->CountContaining("RunOnMain: refused, the main state is closing"), 1u);
    EXPECT_TRUE(LuaStateThread::Pool().empty()) << "the worker states were closed at quit";
    corelib::Clock::Install(previous);
}

}  // namespace
}  // namespace vask::test
