/*
 * Runs scripts on pooled worker Lua states and checks their life from the main thread: a state is
 * taken, runs on a pool thread, goes idle and is then reused, swept or disposed. Values cross
 * between main and worker through the `data` property and the worker's GetData and SetData, and
 * RunOnMain sends code back to be executed during a frame. Since an idle state is taken again with
 * its globals intact, many tests start a second script to inspect what the first one left behind.
 * The fake clock controls the idle life time.
 */
#include "test_worker_fixture.h"

#include "platform/lua/Stack.h"

namespace vask::test {
namespace {

// A native object with no Lua class registered by these tests, used to check that identity
// survives the trip through a worker.
class Token : public corelib::Object {
public:
    std::string ToString() const override { return "Token"; }
};

class WorkerStateTest : public MainStateTest {
protected:
    // Starts `script` on a pooled state; the handle is the global `h`.
    std::shared_ptr<LuaStateThread> Start(const std::string& script) {
        // The level-two long bracket lets scripts contain quotes and `]]` unescaped; a script must
        // not contain the closing `]==]` itself.
        Run("h = LuaStateThread.Run([==[" + script + "]==])");
        return Global<LuaStateThread>("h");
    }
    void WaitIdle(const std::shared_ptr<LuaStateThread>& s) {
        // Waits for the idle status and not for `isDone`, which is also true for a state that is
        // ready but has not begun.
        WaitUntil([&] { return s->status() == LuaStateThread::kIdle; });
    }
};

TEST_F(WorkerStateTest, AFinishedStateIsReusedWithItsGlobals) {
    auto first = Start("counter = 1; SetData(counter)");
    ASSERT_TRUE(first);
    WaitIdle(first);
    EXPECT_EQ(Eval("h.data"), "1");
    EXPECT_EQ(Eval("h.isDone"), "true");
    EXPECT_EQ(Eval("h.isReady"), "false");

    Run("first = h");
    auto second = Start("counter = counter + 1; SetData(counter)");
    // The first run is idle by now, so its state is taken again. `counter` is still 1 there, and
    // the second script makes it 2.
    EXPECT_EQ(second, first);
    EXPECT_EQ(Eval("first == h"), "true");
    WaitIdle(second);
    EXPECT_EQ(Eval("h.data"), "2");
    EXPECT_EQ(LuaStateThread::Pool().size(), 1u);
    EXPECT_EQ(log->Count("Init lua state thread cost: "), 1u) << "the set-up runs once per state";
}

TEST_F(WorkerStateTest, TwoRunsInARowUseTwoStates) {
    // The first run holds its state until the second one has taken another.
    Run("a = LuaStateThread.Run('while GetData() ~= \"go\" do end') b = LuaStateThread.Run('x = 2')");
    EXPECT_EQ(Eval("a == b"), "false");
    EXPECT_EQ(LuaStateThread::Pool().size(), 2u);
    // Ends the busy loop of the first script; without it `a` would hold its pool thread and not
    // become idle.
    Run("a.data = 'go'");
    auto a = Global<LuaStateThread>("a");
    auto b = Global<LuaStateThread>("b");
    WaitIdle(a);
    WaitIdle(b);
}

TEST_F(WorkerStateTest, IdleStatesAreSweptAfterTheirLifeTime) {
    auto s = Start("x = 1");
    WaitIdle(s);
    EXPECT_EQ(Eval("h.lifeTime"), "300");
    // One second short of the 300 s life time, so the sweep in the next frame must keep the state.
    // The later 2 s bring it to 301.
    clock->AdvanceSeconds(299);
    Frame();
    EXPECT_FALSE(s->isClosed());
    clock->AdvanceSeconds(2);
    Frame();
    EXPECT_TRUE(s->isClosed());
    EXPECT_TRUE(LuaStateThread::Pool().empty());
    EXPECT_EQ(log->Count("LuaStateThread disposed", luart::LogLevel::Debug), 1u);
    EXPECT_EQ(Eval("h.isDone"), "true") << "the closed handle survives";

    auto next = Start("x = 2");
    // A closed state is not revived: the next run gets a new object although `s` is still
    // referenced.
    EXPECT_NE(next, s);
    WaitIdle(next);
}

TEST_F(WorkerStateTest, AShorterLifeTimeTakesEffectAtTheNextIdle) {
    auto s = Start("x = 1");
    WaitIdle(s);
    Run("h.lifeTime = 0.5");
    EXPECT_EQ(Eval("h.lifeTime"), "0.5");
    // The new life time was set while the state was idle, so another run is needed for it to
    // count. After that, 0.4 s is inside the 0.5 s and 0.4 + 0.2 = 0.6 s is past it.
    Start("x = 2");
    WaitIdle(s);
    clock->AdvanceSeconds(0.4);
    Frame();
    EXPECT_FALSE(s->isClosed());
    clock->AdvanceSeconds(0.2);
    Frame();
    EXPECT_TRUE(s->isClosed());
}

TEST_F(WorkerStateTest, StatusReadsReadyUntilThePoolThreadBegins) {
    // Occupy every pool thread so the run cannot begin.
    auto& pool = corelib::ThreadPool::Shared();
    // Shared ownership, because a pool thread may still be leaving `Wait` when this test returns
    // and its locals are gone.
    auto release = std::make_shared<Latch>();
    auto started = std::make_shared<std::atomic<size_t>>(0);
    for (size_t i = 0; i < pool.ThreadCount(); ++i)
        pool.Post([release, started] {
            ++*started;
            release->Wait();
        });
    while (started->load() < pool.ThreadCount()) std::this_thread::yield();

    auto s = Start("x = 1");
    EXPECT_EQ(Eval("h.isReady"), "true");
    // `isDone` tells that the state is not running, not that its script has finished: here the
    // script has not even begun.
    EXPECT_EQ(Eval("h.isDone"), "true");
    EXPECT_EQ(Eval("h.isRuning"), "false");
    release->Open();
    WaitIdle(s);
    EXPECT_EQ(Eval("h.isReady"), "false");
}

TEST_F(WorkerStateTest, ValuesPassBetweenStatesInConvertedForm) {
    {
        // Direct stack work needs the gate taken by hand; `Run` and `Eval` take it themselves.
        MainStateGate::Guard gate;
        // The address is just a value to compare and is not dereferenced.
        lua_pushlightuserdata(L, reinterpret_cast<void*>(0x1234));
        lua_setglobal(L, "ptr");
        luart::PushObject(L, std::static_pointer_cast<corelib::Object>(std::make_shared<Token>()));
        lua_setglobal(L, "obj");
    }
    auto s = Start("x = 1");
    WaitIdle(s);
    struct Case {
        const char* value;  // main-side expression given to the worker
        const char* back;   // what the worker hands back, read in the main state
    };
    const Case cases[] = {
        {"true", "true"}, {"false", "false"}, {"2.5", "2.5"}, {"'text'", "text"}, {"nil", "nil"},
    };
    for (const Case& c : cases) {
        Run(std::string("h.data = ") + c.value);
        // The state is idle, so `Start` takes the same one and `h` still names it. The data set
        // before the start is what the script reads.
        Start("SetData(GetData())");
        WaitIdle(s);
        EXPECT_EQ(Eval("h.data"), c.back) << c.value;
    }
    Run("h.data = ptr");
    Start("local p = GetData() SetData(type(p) == 'userdata' and p or 'lost')");
    WaitIdle(s);
    EXPECT_EQ(Eval("h.data == ptr"), "true");

    Run("h.data = obj");
    // `tostring` makes the worker use the object as well as carry it, before handing it back.
    Start("local o = GetData() seen = tostring(o) SetData(o)");
    WaitIdle(s);
    EXPECT_EQ(Eval("h.data == obj"), "true") << "the same native object comes back";
}

TEST_F(WorkerStateTest, TablesFunctionsAndThreadsDoNotPass) {
    auto s = Start("x = 1");
    WaitIdle(s);
    for (const char* v : {"{}", "function() end", "coroutine.create(function() end)"}) {
        log->Clear();
        // A known value is stored first, so the nil read later proves that the failed pass cleared
        // it and not that nothing was written.
        Run("h.data = 1");
        Start(std::string("SetData(") + v + ")");
        WaitIdle(s);
        EXPECT_EQ(Eval("h.data"), "nil") << v;
        EXPECT_EQ(log->Count("can not pass luadata to LuaStateThread", luart::LogLevel::Warning), 1u) << v;
        // Starts the count afresh for the opposite direction, from main to worker, which must warn
        // once as well.
        log->Clear();
        Run(std::string("h.data = ") + v);
        EXPECT_EQ(Eval("h.data"), "nil") << v;
        EXPECT_EQ(log->Count("can not pass luadata to LuaStateThread"), 1u) << v;
    }
}

TEST_F(WorkerStateTest, RunOnMainGivesTheFirstResultOfTheMainStatesDostring) {
    Run("where = nil");
    auto s = Start(
        "local a, b = RunOnMain('where = \"main\" return 40 + 2, 7')\n"
        "local t = RunOnMain('return {}')\n"
        "local none = select('#', RunOnMain(''))\n"
        "RunOnMainAsync('async = (async or 0) + 1')\n"
        "SetData(tostring(a) .. ',' .. tostring(b) .. ',' .. tostring(t) .. ',' .. none)");
    WaitIdle(s);
    // One result comes back per call: `a` is 42 and the 7 is lost, so `b` is nil. The table cannot
    // pass and becomes nil, and an empty chunk gives no result at all, hence the count 0.
    EXPECT_EQ(Eval("h.data"), "42,nil,nil,0");
    EXPECT_EQ(Eval("where"), "main");
    // The asynchronous call does not hold up the worker, which may be idle before a frame has
    // executed it.
    WaitUntil([&] { return Eval("async") == "1"; });
    EXPECT_EQ(log->Count("can not pass luadata to LuaStateThread"), 1u) << "the table result";
}

TEST_F(WorkerStateTest, RunOnMainInTheMainStateRunsAtOnce) {
    EXPECT_EQ(Eval("LuaStateThread.RunOnMain('return 5')"), "5");
    Run("LuaStateThread.RunOnMainAsync('direct = true')");
    EXPECT_EQ(Eval("direct"), "true");
    // The global is looked up at the time of the call, so removing it breaks RunOnMain even after
    // an earlier success.
    Run("dostring = nil");
    EXPECT_NE(ErrorOf("LuaStateThread.RunOnMain('return 5')").find("get dostring failed"), std::string::npos);
}

TEST_F(WorkerStateTest, DataOfAnotherLuaThreadIsNotFound) {
    // A coroutine has its own `lua_State` pointer, and the lookup by that pointer fails. The last
    // SetData is called from the script's own thread and therefore works.
    auto s = Start(
        "local co = coroutine.create(function() return GetData() end)\n"
        "local ok, err = coroutine.resume(co)\n"
        "local ok2, err2 = pcall(coroutine.wrap(function() SetData(1) end))\n"
        "SetData(tostring(err) .. '|' .. tostring(err2))");
    WaitIdle(s);
    const std::string text = Eval("h.data");
    EXPECT_NE(text.find("LuaStateThread.GetData can not find L"), std::string::npos) << text;
    EXPECT_NE(text.find("LuaStateThread.SetData can not find L"), std::string::npos) << text;
}

TEST_F(WorkerStateTest, AScriptErrorLeavesTheStateIdleForTheNextRun) {
    auto s = Start("broken = true error('worker failed')");
    WaitIdle(s);
    // The failed script set `broken` before its error. Reading true here shows that the state was
    // kept and not rebuilt.
    auto again = Start("SetData(broken)");
    EXPECT_EQ(again, s);
    WaitIdle(s);
    EXPECT_EQ(Eval("h.data"), "true");
}

TEST_F(WorkerStateTest, ArgumentsAndMisuse) {
    // An empty or nil script is accepted but starts nothing and returns no value, whereas a wrong
    // argument count raises an error.
    EXPECT_EQ(Eval("select('#', LuaStateThread.Run(''))"), "0");
    EXPECT_EQ(Eval("select('#', LuaStateThread.Run(nil))"), "0");
    struct Case {
        const char* chunk;
        const char* message;
    };
    const Case cases[] = {
        {"LuaStateThread.Run()", "invalid arguments to method: LuaStateThread.Run"},
        {"LuaStateThread.Run('a', 'b')", "invalid arguments to method: LuaStateThread.Run"},
        {"LuaStateThread.RunOnMain()", "invalid arguments to method: LuaStateThread.RunOnMain"},
        {"LuaStateThread.RunOnMainAsync(1)", "invalid arguments to method: LuaStateThread.RunOnMainAsync"},
        {"local x = LuaStateThread.lifeTime", "invalid arguments to method: LuaStateThread.get_lifeTime"},
        {"LuaStateThread.lifeTime = 3", "invalid arguments to method: LuaStateThread.set_lifeTime"},
        {"local x = LuaStateThread.isDone", "invalid arguments to method: LuaStateThread.get_isDone"},
    };
    for (const Case& c : cases) EXPECT_NE(ErrorOf(c.chunk).find(c.message), std::string::npos) << c.chunk;

    auto s = Start("x = 1");
    WaitIdle(s);
    log->Clear();
    // Starting an idle handle directly is logged, not raised: `LuaStateThread.Run` is what makes a
    // state ready for a script.
    Run("h:Start('x = 2')");
    EXPECT_EQ(log->Count("LuaStateThread was runing or not ready", luart::LogLevel::Error), 1u);
}

TEST_F(WorkerStateTest, RunOffTheMainThreadIsRefused) {
    Run("td = ThreadManager.Run(function() ok, err = pcall(LuaStateThread.Run, 'x = 1') end)");
    auto td = Global<LuaThreadManagerExtend::LuaTD>("td");
    WaitUntil([&] { return td->isDone(); });
    EXPECT_NE(Eval("err").find("LuaStateThread.Run must call on main thread"), std::string::npos);
    // The thread check comes before a state is taken, so the refused call leaves nothing in the
    // pool.
    EXPECT_TRUE(LuaStateThread::Pool().empty());
}

TEST_F(WorkerStateTest, ARefusedHandOffLeavesTheStateIdle) {
    // Unlike a ThreadManager run, the hand-off happens inside `Run` without a frame, so the
    // refusal needs to cover just this call.
    corelib::ThreadPool::Shared().SetRefuse(true);
    auto s = Start("ran = true");
    corelib::ThreadPool::Shared().SetRefuse(false);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->status(), LuaStateThread::kIdle);
    EXPECT_EQ(log->Count("the thread pool refused the run", luart::LogLevel::Error), 1u);
    // True means `ran` was not set: the refused script is dropped and not executed when the state
    // is used again.
    auto again = Start("SetData(ran == nil)");
    EXPECT_EQ(again, s) << "the idle state is taken again";
    WaitIdle(s);
    EXPECT_EQ(Eval("h.data"), "true");
}

TEST_F(WorkerStateTest, ARunningStateIsNotDisposed) {
    Run("function slow() return 1 end");
    auto s = Start("SetData(RunOnMain('return slow()'))");
    // The worker waits for the main thread's queue: it is running.
    // (No frames while waiting: a frame would run the queued call. A minute is a hang guard.)
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ThreadManager::QueuedCount() == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the worker never queued its call";
        std::this_thread::yield();
    }
    s->Dispose();
    EXPECT_EQ(log->Count("LuaStateThread is runing can not be disposed", luart::LogLevel::Error), 1u);
    EXPECT_FALSE(s->isClosed());
    // The frames of this wait execute the queued call and let the worker finish with 1. Now idle,
    // the state accepts the second Dispose.
    WaitIdle(s);
    EXPECT_EQ(Eval("h.data"), "1");
    s->Dispose();
    EXPECT_TRUE(s->isClosed());
}

}  // namespace
}  // namespace vask::test
