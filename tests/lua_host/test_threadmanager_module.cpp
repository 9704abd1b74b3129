/*
 * Drives the ThreadManager Lua module with small scripts and checks the outcome from the test's
 * main thread. A started run stays pending until a frame hands it to a pool thread, and frames
 * also execute the calls a run sends back with RunM, so the order of frames, clock steps and
 * latches decides what each test sees. The beat switch is replaced by a recorder, which shows when
 * a run with a pause time stops and resumes the beat. Time comes from a fake clock, and sleeping
 * is replaced by a latch where a test must hold a run in the middle.
 */
#include "test_worker_fixture.h"

namespace vask::test {
namespace {

using LuaTD = LuaThreadManagerExtend::LuaTD;

class ThreadManagerModuleTest : public MainStateTest {
protected:
    void SetUp() override {
        MainStateTest::SetUp();
        // The callback captures the fixture, so it must not outlive it; the base TearDown clears
        // the switch once no run is live.
        LuaThreadManagerExtend::SetBeatSwitch([this](bool enabled) {
            beatEnabled = enabled;
            ++switches;
        });
    }
    // Starts `call` (a Lua expression) as global `td` and returns its handle.
    std::shared_ptr<LuaTD> StartRun(const std::string& call) {
        // The handle is also kept as a Lua global, so scripts can read `td.isDone` while C++ polls
        // the same object. A second call in one test overwrites it.
        Run("td = " + call);
        return Global<LuaTD>("td");
    }
    void WaitDone(const std::shared_ptr<LuaTD>& td) {
        // Waiting steps frames, which hands the run over and serves its RunM calls. A test that
        // needs a call to stay queued has to spin without this helper.
        WaitUntil([&] { return td->isDone(); });
    }

    bool beatEnabled = true;
    // Counts calls of the switch, not changes of its value, so a repeated `true` adds one as well.
    int switches = 0;
};

TEST_F(ThreadManagerModuleTest, ArgumentErrors) {
    struct Case {
        const char* chunk;
        const char* message;
    };
    // A number as first argument selects the form with a pause time, which moves the function to
    // position 2. So `Run(1, 'f')` complains about arg 2, while `Run('f')` complains about arg 1.
    const Case cases[] = {
        {"ThreadManager.Run()", "ThreadManager.Run(f, ...) arg 1 must be function, not LUA_TNIL"},
        {"ThreadManager.Run('f')", "ThreadManager.Run(f, ...) arg 1 must be function, not LUA_TSTRING"},
        {"ThreadManager.Run({})", "ThreadManager.Run(f, ...) arg 1 must be function, not LUA_TTABLE"},
        {"ThreadManager.Run(1, 'f')", "ThreadManager.Run(sm, f, ...) arg 2 must be function, not LUA_TSTRING"},
        {"ThreadManager.Run(1)", "ThreadManager.Run(sm, f, ...) arg 2 must be function, not LUA_TNIL"},
        {"ThreadManager.RunM()", "ThreadManager.RunM(f, ...) arg 1 must be function, not LUA_TNIL"},
        {"ThreadManager.RunM(true)", "ThreadManager.RunM(f, ...) arg 1 must be function, not LUA_TBOOLEAN"},
    };
    for (const Case& c : cases) EXPECT_NE(ErrorOf(c.chunk).find(c.message), std::string::npos) << c.chunk;
    // A rejected call must fail before a run is recorded, or TearDown would wait for one that
    // cannot end.
    EXPECT_EQ(LuaThreadManagerExtend::LiveCount(), 0u);
}

TEST_F(ThreadManagerModuleTest, RunMOnTheMainThreadReturnsEveryResult) {
    // The trailing nil has to count as a result: 1 + 2, 1 * 2 and nil make 3. A count that stopped
    // at the last non-nil value would give 2.
    Run("n = select('#', ThreadManager.RunM(function(x, y) return x + y, x * y, nil end, 1, 2))");
    Run("a, b = ThreadManager.RunM(function(x, y) return x + y, x * y end, 1, 2)");
    EXPECT_EQ(Eval("n"), "3");
    EXPECT_EQ(Eval("a .. ',' .. b"), "3,2");
    EXPECT_EQ(Eval("ThreadManager.isMain"), "true");
    EXPECT_NE(ErrorOf("ThreadManager.RunM(function() error('boom') end)").find("boom"), std::string::npos);
}

TEST_F(ThreadManagerModuleTest, ARunExecutesOnAPoolThreadAndEndsDone) {
    auto td = StartRun("ThreadManager.Run(function(a, b) sum = a + b; onMain = ThreadManager.isMain end, 2, 3)");
    ASSERT_TRUE(td);
    // No frame has passed since the start, so the run is not yet on the pool and these checks
    // cannot race with it.
    EXPECT_FALSE(td->isDone());
    EXPECT_EQ(Eval("td.isDone"), "false");
    EXPECT_EQ(LuaThreadManagerExtend::LiveCount(), 1u);
    WaitDone(td);
    EXPECT_EQ(Eval("sum"), "5");
    EXPECT_EQ(Eval("onMain"), "false");
    EXPECT_EQ(Eval("td.isDone"), "true");
    // The wait ends as soon as the run is done, but the release happens in a frame. This one makes
    // sure it has taken place before the status and live count are read.
    Frame();
    EXPECT_EQ(td->status(), LuaTD::kReleased);
    EXPECT_EQ(LuaThreadManagerExtend::LiveCount(), 0u);
    // The Lua handle still answers after the release, so scripts may keep it.
    EXPECT_EQ(Eval("td.isDone"), "true");
    EXPECT_EQ(log->Count(" begin :0", luart::LogLevel::Warning), 1u);
    EXPECT_EQ(log->Count(" end :0", luart::LogLevel::Warning), 1u);
    EXPECT_TRUE(beatEnabled);
}

TEST_F(ThreadManagerModuleTest, AnErrorInARunIsOnlyLogged) {
    auto td = StartRun("ThreadManager.Run(function() error('run failed') end)");
    WaitDone(td);
    EXPECT_EQ(log->Count(" err :LUA_ERRRUN", luart::LogLevel::Error), 1u);
    EXPECT_EQ(log->Count("run failed", luart::LogLevel::Error), 1u);
    Frame();
    EXPECT_EQ(LuaThreadManagerExtend::LiveCount(), 0u);
}

TEST_F(ThreadManagerModuleTest, APausingRunStopsTheBeatForItsTimeAndCallsBackToTheMainThread) {
    Latch proceed;
    std::atomic<bool> sleeping{false};
    // The sleeper holds references to this test's locals, so the run must be done before the test
    // returns. Blocking on the latch keeps the run in its sleep for as long as the checks need.
    LuaThreadManagerExtend::SetSleeperForTest([&](int) {
        sleeping = true;
        proceed.Wait();
    });
    Run("function onMainSide(x) return x * 10, ThreadManager.isMain end");
    auto td = StartRun(
        "ThreadManager.Run(2.5, function()\n"
        "  got, wasMain = ThreadManager.RunM(onMainSide, 4)\n"
        "  ThreadManager.Sleep(100)\n"
        "end)");
    Frame();  // hands the run to the pool and pauses the beat
    EXPECT_FALSE(beatEnabled);
    // The frames stepped here execute the queued RunM call. The script reaches Sleep after that
    // call has returned, so `got` (4 * 10 = 40) and `wasMain` are set once `sleeping` is true.
    WaitUntil([&] { return sleeping.load(); });
    EXPECT_EQ(Eval("got"), "40");
    EXPECT_EQ(Eval("wasMain"), "true");
    clock->AdvanceSeconds(1.0);
    Frame();
    EXPECT_FALSE(beatEnabled) << "still inside its 2.5 s";
    // The fake time is now 1.0 + 2.0 = 3.0 s, past the 2.5 s pause, though the run itself is still
    // held by the latch.
    clock->AdvanceSeconds(2.0);
    Frame();
    EXPECT_TRUE(beatEnabled) << "the pause has run out while the run goes on";
    EXPECT_FALSE(td->isDone());
    proceed.Open();
    WaitDone(td);
    Frame();
    EXPECT_TRUE(beatEnabled);
}

TEST_F(ThreadManagerModuleTest, ThePauseEndsWithTheRun) {
    Latch proceed;
    std::atomic<bool> sleeping{false};
    LuaThreadManagerExtend::SetSleeperForTest([&](int) {
        sleeping = true;
        proceed.Wait();
    });
    // The clock is not advanced in this test, so the 100 s cannot run out and the end of the run
    // is what brings the beat back.
    auto td = StartRun("ThreadManager.Run(100, function() ThreadManager.Sleep(1) end)");
    WaitUntil([&] { return sleeping.load(); });
    EXPECT_FALSE(beatEnabled);
    proceed.Open();
    WaitDone(td);
    // A done run reports no remaining pause; the next frame acts on that and turns the beat on.
    EXPECT_EQ(td->stopMainTime(), 0.0f);
    Frame();
    EXPECT_TRUE(beatEnabled);
}

TEST_F(ThreadManagerModuleTest, ARunWithoutPauseNeverStopsTheBeat) {
    auto td = StartRun("ThreadManager.Run(function() x = 1 end)");
    WaitDone(td);
    Frame();
    EXPECT_TRUE(beatEnabled);
    // `beatEnabled` starts as true, so the check above would also pass if the switch were not
    // called. This one proves that it was.
    EXPECT_GT(switches, 0);
}

TEST_F(ThreadManagerModuleTest, RunMFromARunReturnsItsResultsAndRaisesItsFailures) {
    auto td = StartRun(
        "ThreadManager.Run(function()\n"
        "  count = select('#', ThreadManager.RunM(function(a, b) return a, b, a + b end, 5, 6))\n"
        "  local ok, err = pcall(ThreadManager.RunM, function() error('main side failed') end)\n"
        "  failure = err\n"
        "end)");
    // The frames of this wait serve both RunM calls. The first returns 5, 6 and 11, hence a count
    // of 3; the second raises inside the run, where pcall turns the failure into a value.
    WaitDone(td);
    EXPECT_EQ(Eval("count"), "3");
    const std::string failure = Eval("failure");
    EXPECT_NE(failure.find("ThreadManager.RunM(f, ...) failed on the main thread"), std::string::npos) << failure;
    EXPECT_NE(failure.find("main side failed"), std::string::npos) << failure;
    EXPECT_EQ(log->Count("main side failed", luart::LogLevel::Error), 1u) << "logged on the main thread";
}

TEST_F(ThreadManagerModuleTest, RunMTimesOutAndItsCallNeverRunsLater) {
    auto td = StartRun(
        "ThreadManager.Run(function()\n"
        "  local ok, err = pcall(ThreadManager.RunM, function() lateCall = true end)\n"
        "  timeout = err\n"
        "end)");
    Frame();  // hands it over
    while (ThreadManager::QueuedCount() == 0) std::this_thread::yield();
    // Fake time may move only once the call is queued, so that the 16 s count against its wait.
    // The loop above yields without a frame because a frame would execute the call and end the
    // wait normally.
    clock->AdvanceSeconds(16);
    // No frame drains the queue until the run has given up.
    while (!td->isDone()) std::this_thread::yield();
    const std::string timeout = Eval("timeout");
    EXPECT_NE(timeout.find("ThreadManager.RunM(f, ...) timed out waiting for the main thread"), std::string::npos)
        << timeout;
    // These frames would execute the call if it were still valid. `lateCall` staying nil shows
    // that giving up also cancels it.
    Frame();
    Frame();
    EXPECT_EQ(Eval("lateCall"), "nil");
}

TEST_F(ThreadManagerModuleTest, SleepReleasesTheMainStateAndIgnoresNonPositiveTimes) {
    std::vector<int> slept;
    std::mutex sleptLock;
    Latch proceed;
    std::atomic<bool> sleeping{false};
    LuaThreadManagerExtend::SetSleeperForTest([&](int ms) {
        {
            std::lock_guard lock(sleptLock);
            slept.push_back(ms);
        }
        sleeping = true;
        proceed.Wait();
    });
    // The latch is still closed, so any of these calls that reached the sleeper would hang the
    // test here. Zero, negative times and wrong argument counts return quietly, while a
    // non-numeric argument raises an error.
    Run("ThreadManager.Sleep(0) ThreadManager.Sleep(-5) ThreadManager.Sleep(1, 2) ThreadManager.Sleep()");
    EXPECT_TRUE(slept.empty());
    EXPECT_NE(ErrorOf("ThreadManager.Sleep('x')"), "");

    auto td = StartRun("ThreadManager.Run(function() ThreadManager.Sleep(7.9) after = true end)");
    WaitUntil([&] { return sleeping.load(); });
    {
        // The braces give the gate back before the run wakes, since the run needs the main state
        // again to set `after`.
        MainStateGate::TryGuard gate;
        EXPECT_TRUE(gate.owns()) << "a sleeping run holds no gate";
    }
    proceed.Open();
    WaitDone(td);
    EXPECT_EQ(Eval("after"), "true");
    std::lock_guard lock(sleptLock);
    // The fraction is cut off, not rounded: 7.9 reaches the sleeper as 7. A single entry also
    // confirms that the earlier calls did not get there.
    EXPECT_EQ(slept, std::vector<int>{7});
}

TEST_F(ThreadManagerModuleTest, ARefusedHandOffReleasesTheRun) {
    // The refusal has to cover the frame below, because the hand-off happens there and not in
    // `Run`. The pool is shared by the process, so it is switched back straight after.
    corelib::ThreadPool::Shared().SetRefuse(true);
    auto td = StartRun("ThreadManager.Run(3, function() ran = true end)");
    Frame();
    corelib::ThreadPool::Shared().SetRefuse(false);
    EXPECT_EQ(td->status(), LuaTD::kReleased);
    EXPECT_EQ(LuaThreadManagerExtend::LiveCount(), 0u);
    EXPECT_EQ(log->Count("the thread pool refused the run", luart::LogLevel::Error), 1u);
    EXPECT_TRUE(beatEnabled) << "a refused run pauses nothing";
    // The pool accepts work again, so this frame would start the run if a refused one were
    // retried.
    Frame();
    EXPECT_EQ(Eval("ran"), "nil");
    EXPECT_EQ(Eval("td.isDone"), "true");
}

TEST_F(ThreadManagerModuleTest, ARunCanStartARun) {
    auto td = StartRun(
        "ThreadManager.Run(function()\n"
        "  inner = ThreadManager.Run(function() innerRan = ThreadManager.isMain end)\n"
        "end)");
    // This proves the end of the outer run alone. The inner run, started from a pool thread, has
    // its own handle and needs its own wait.
    WaitDone(td);
    auto inner = Global<LuaTD>("inner");
    ASSERT_TRUE(inner);
    WaitDone(inner);
    EXPECT_EQ(Eval("innerRan"), "false");
    EXPECT_EQ(Eval("td == td and td ~= inner"), "true");
}

TEST_F(ThreadManagerModuleTest, StoppingRunsRefusesTheirWaitingMainThreadCalls) {
    auto td = StartRun(
        "ThreadManager.Run(function()\n"
        "  local ok, err = pcall(ThreadManager.RunM, function() lateCall = true end)\n"
        "  stopped = err\n"
        "end)");
    Frame();
    while (ThreadManager::QueuedCount() == 0) std::this_thread::yield();
    // The clock stands still, so the waiting RunM cannot end by timing out; stopping has to wake
    // it with an error. True means the runs ended within the given ticks.
    EXPECT_TRUE(LuaThreadManagerExtend::StopRuns(ThreadManager::TASK_WAIT_TICKS));
    EXPECT_TRUE(td->isDone());
    EXPECT_EQ(LuaThreadManagerExtend::LiveCount(), 0u);
    EXPECT_FALSE(LuaThreadManagerExtend::IsStopping());
    const std::string stopped = Eval("stopped");
    EXPECT_NE(stopped.find("ThreadManager.RunM(f, ...) the main state is closing"), std::string::npos) << stopped;
    // The refused call must be gone from the queue or do nothing, even though frames continue and
    // the stopping flag is cleared.
    Frame();
    EXPECT_EQ(Eval("lateCall"), "nil");
}

TEST_F(ThreadManagerModuleTest, RegisteringTwiceSubscribesThePumpOnce) {
    {
        // The fixture has already registered the module on this state, so this is the second
        // registration.
        MainStateGate::Guard gate;
        state->BeginModule(nullptr);
        LuaThreadManagerExtend::Register(*state);
        state->EndModule();
    }
    Latch proceed;
    std::atomic<bool> sleeping{false};
    LuaThreadManagerExtend::SetSleeperForTest([&](int) {
        sleeping = true;
        proceed.Wait();
    });
    auto td = StartRun("ThreadManager.Run(function() ThreadManager.Sleep(1) end)");
    WaitUntil([&] { return sleeping.load(); });
    // The counter is reset once the run is asleep on its pool thread, leaving one frame to count.
    // A second subscription would make it 2.
    switches = 0;
    Frame();
    EXPECT_EQ(switches, 1) << "one pump visit per frame";
    proceed.Open();
    WaitDone(td);
}

}  // namespace
}  // namespace vask::test
