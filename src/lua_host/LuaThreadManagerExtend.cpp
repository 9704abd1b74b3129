/*
 * Runs Lua functions on pool threads while one gate keeps the main state in the hands of one
 * thread at a time. Run moves a function onto an anchored coroutine and lists a handle for it;
 * Pump hands the handle to the pool, LuaRun executes it under the gate, and a later Pump releases
 * the anchor. RunM goes the other way, having the main thread call a function for a waiting run.
 * Sleep and RunM give up the gate while they wait. StopRuns refuses new work and waits for running
 * handles before the main state closes.
 */
#include "lua_host/LuaThreadManagerExtend.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <string>
#include <thread>

#include "core/ThreadManager.h"
#include "lua_host/LuaStateThread.h"
#include "lua_host/MainStateGate.h"
#include "platform/corelib/Clock.h"
#include "platform/corelib/ThreadPool.h"
#include "platform/engine/Time.h"
#include "platform/lua/Guard.h"
#include "platform/lua/Log.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/Stack.h"

namespace vask {

namespace {

using LuaTD = LuaThreadManagerExtend::LuaTD;

// The live handles. LuaTdsLock guards LuaTds; the count lets an empty frame skip the lock.
std::mutex LuaTdsLock;
// The list is allocated once and not destroyed, so threads still active during process exit do not
// meet a dead object.
std::vector<std::shared_ptr<LuaTD>>& LuaTds() {
    static auto* list = [] {
        auto* v = new std::vector<std::shared_ptr<LuaTD>>;
        v->reserve(8);
        return v;
    }();
    return *list;
}
// Written only with LuaTdsLock held, so it matches the list at each unlock; readers need no lock.
std::atomic<std::size_t> gLiveCount{0};
// Set while the main state is about to close.
std::atomic<bool> gStopping{false};

// Guards both hooks below. Callers copy a hook under the lock and call the copy after releasing
// it, so a hook may replace itself without deadlock.
std::mutex gHooksLock;
LuaThreadManagerExtend::BeatSwitch& BeatSwitchFn() {
    static auto* fn = new LuaThreadManagerExtend::BeatSwitch;
    return *fn;
}
std::function<void(int)>& Sleeper() {
    static auto* fn = new std::function<void(int)>;
    return *fn;
}

// Upper-case hexadecimal without a prefix. The log lines of a run and RunningRuns both use it, so
// their thread names can be matched.
std::string Address(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return buf;
}

// Leaves the error value on the stack. lua_tostring gives null for values such as tables, which
// the fixed text covers.
std::string ErrorText(lua_State* L) {
    const char* s = lua_tostring(L, -1);
    return s ? s : "error object is not a string";
}

std::string TypeName(lua_State* L, int pos) {
    // An argument that was not passed is reported as nil.
    int t = lua_type(L, pos);
    return luart::LuaTypeConstName(t == LUA_TNONE ? LUA_TNIL : t);
}

// ---- ThreadManager.Run ------------------------------------------------------------------

int RunBody(lua_State* L) {
    int n = lua_gettop(L);
    float stopMain = 0.0f;
    if (n == 0) luart::RaiseMessage(L, "ThreadManager.Run(f, ...) arg 1 must be function, not LUA_TNIL");
    const int t1 = lua_type(L, 1);
    // An optional leading number is the time to pause the main beat, in seconds. It is removed so
    // that the function sits at index 1 and n counts the function plus its arguments.
    if (t1 == LUA_TNUMBER) {
        stopMain = static_cast<float>(lua_tonumber(L, 1));
        if (lua_type(L, 2) != LUA_TFUNCTION)
            luart::RaiseMessage(L, "ThreadManager.Run(sm, f, ...) arg 2 must be function, not " + TypeName(L, 2));
        lua_remove(L, 1);
        --n;
    } else if (t1 != LUA_TFUNCTION) {
        luart::RaiseMessage(L, "ThreadManager.Run(f, ...) arg 1 must be function, not " + TypeName(L, 1));
    }
    luart::LuaState* main = luart::LuaState::Main();
    if (!main || !main->IsOpen() || gStopping.load(std::memory_order_acquire))
        luart::RaiseMessage(L, "ThreadManager.Run(f, ...) LuaState is invalid");
    // The main state's own stack may start runs only from the main thread; coroutines are not held
    // to this.
    if (L == main->L() && !ThreadManager::onMainThread())
        luart::RaiseMessage(L, "ThreadManager.Run(f, ...) LuaState must run in MainThread");
    lua_State* co = lua_newthread(L);
    if (!co) luart::RaiseMessage(L, "ThreadManager.Run(f, ...) create luathread failed");
    // Anchored at once, so the collector cannot take the coroutine before it runs.
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // luaL_ref has popped the new thread, so the top n values are the function and its arguments.
    // For Run(0.5, f, a, b), n went from 4 to 3, and f, a and b move over. Moving before the ref
    // would take the thread itself along.
    lua_xmove(L, co, n);
    auto td = std::make_shared<LuaTD>(co, ref, stopMain);
    {
        // The run is only listed here; its function starts after a Pump has handed it to the pool.
        std::lock_guard lock(LuaTdsLock);
        LuaTds().push_back(td);
        gLiveCount.store(LuaTds().size(), std::memory_order_release);
    }
    luart::PushObject(L, std::static_pointer_cast<corelib::Object>(td), typeid(LuaTD));
    return 1;
}

// ---- ThreadManager.RunM -----------------------------------------------------------------

constexpr auto kAnswerSpin = std::chrono::microseconds(5);

// Tells the processor that this is a spin loop; on other architectures it does nothing.
inline void CpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// One main-thread call of a run, shared by the waiting run and the queued task.
struct RunMCall {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;                // under lock
    std::atomic<bool> answered{false};  // done, readable without the lock
    // failed and error are written before done is set under the lock and read only after done has
    // been seen, so they need no protection of their own.
    bool failed = false;
    std::string error;
};

// Off the main thread: the main thread calls the function on this coroutine's stack while
// the run waits with the gate released. The run never stops waiting once the call has begun,
// so the call never touches the stack after RunM has returned.
int RunMOffMain(lua_State* L, int nargs) {
    constexpr const char* kClosing = "ThreadManager.RunM(f, ...) the main state is closing";
    if (gStopping.load(std::memory_order_acquire)) luart::RaiseMessage(L, kClosing);
    // Shared ownership keeps the lock and the condition variable alive for the main thread's
    // notify_all, even if the run has already woken and returned.
    auto call = std::make_shared<RunMCall>();
    bool timedOut = false, stopped = false;
    {
        // Without this release the main thread would block on the gate while this run waits for
        // its answer. The scope ends before the stack is used again, so the gate is held once more
        // when errors are raised or results are counted.
        MainStateGate::Unlocked unlocked(MainStateGate::IfMainState(L));
        int64_t deadline = corelib::Clock::Current().SteadyTicks() + ThreadManager::TASK_WAIT_TICKS;
        ThreadManager::TaskPtr task = ThreadManager::AddTask(
            [call, L, nargs](const ThreadManager::Args&) {
                {
                    // The gate is held for the Lua call only and is free before the answer is
                    // published, so the woken run can take it back.
                    MainStateGate::Guard gate;
                    luart::LuaState* main = luart::LuaState::Main();
                    // Checked again because the state may have begun to close while the task was
                    // queued.
                    if (!main || !main->IsOpen() || gStopping.load(std::memory_order_acquire)) {
                        call->failed = true;
                        call->error = "the main state is disposed";
                    } else if (lua_pcall(L, nargs, LUA_MULTRET, 0) != 0) {
                        call->failed = true;
                        call->error = ErrorText(L);
                        // ErrorText has already copied the message, so the stack can be emptied.
                        lua_settop(L, 0);
                    }
                    if (call->failed) luart::LogError("ThreadManager.RunM: " + call->error);
                }
                {
                    std::lock_guard lock(call->lock);
                    // Set under the lock, so the waiter cannot test done, miss the notification
                    // and then fall asleep.
                    call->done = true;
                    call->answered.store(true, std::memory_order_release);
                }
                call->finished.notify_all();
                return corelib::Value();
            },
            {});
        corelib::ThreadPool::BlockedScope waiting;  // the frame need not wait for this pool thread
        // A main thread that is looking at its queue answers within microseconds: look a few
        // times before sleeping, as a falling-asleep thread costs the answer a wake-up.
        const auto spinUntil = std::chrono::steady_clock::now() + kAnswerSpin;
        // answered merely shortens the wait; the loop under the lock makes the decision. The clock
        // is read once in 32 turns to keep the polling cheap.
        for (int i = 1; !call->answered.load(std::memory_order_acquire); ++i) {
            CpuRelax();
            if (i % 32 == 0 && std::chrono::steady_clock::now() >= spinUntil) break;
        }
        std::unique_lock lock(call->lock);
        while (!call->done) {
            // A successful Abandon means the task has not begun, so the run may leave with its
            // stack untouched. When it fails, the call is under way and waiting goes on.
            if (gStopping.load(std::memory_order_acquire) && task->Abandon()) {
                stopped = true;
                break;
            }
            if (corelib::Clock::Current().SteadyTicks() >= deadline) {
                if (task->Abandon()) {
                    timedOut = true;
                    break;
                }
                // Begun on the main thread: wait for its end, however long it takes.
                call->finished.wait(lock, [&] { return call->done; });
                break;
            }
            // The wait is cut into short slices because neither the stop flag nor the deadline
            // sends a notification.
            call->finished.wait_for(lock, std::chrono::milliseconds(ThreadManager::THREAD_WAIT_SLEEP));
        }
    }
    if (timedOut) {
        luart::LogError("ThreadManager.RunM: no answer from the main thread within 15 s, the call was cancelled");
        luart::RaiseMessage(L, "ThreadManager.RunM(f, ...) timed out waiting for the main thread");
    }
    if (stopped) luart::RaiseMessage(L, kClosing);
    if (call->failed) luart::RaiseMessage(L, "ThreadManager.RunM(f, ...) failed on the main thread: " + call->error);
    // The call used up the function and its arguments, so what remains on the stack is just the
    // results.
    return lua_gettop(L);
}

int RunMBody(lua_State* L) {
    const int n = lua_gettop(L);
    if (lua_type(L, 1) != LUA_TFUNCTION)
        luart::RaiseMessage(L, "ThreadManager.RunM(f, ...) arg 1 must be function, not " + TypeName(L, 1));
    luart::LuaState* main = luart::LuaState::Main();
    if (!main || !main->IsOpen()) luart::RaiseMessage(L, "ThreadManager.RunM(t.f, ...) LuaState can not find");
    // On the main thread the function is called directly; queueing it would make the thread wait
    // for itself.
    if (!ThreadManager::onMainThread()) return RunMOffMain(L, n - 1);
    if (lua_pcall(L, n - 1, LUA_MULTRET, 0) != 0) luart::ThrowCallError(L, 0);
    return lua_gettop(L);
}

// ---- ThreadManager.Sleep, isMain, LuaTD.isDone ----------------------------------------------

int SleepBody(lua_State* L) {
    if (lua_gettop(L) != 1) return 0;
    // The fraction is cut off, so 1.9 sleeps for 1 ms and 0.5 returns at once.
    const int ms = luart::TruncateToInt32(luart::CheckNumber(L, 1));
    if (ms <= 0) return 0;
    std::function<void(int)> sleeper;
    {
        std::lock_guard lock(gHooksLock);
        sleeper = Sleeper();
    }
    // Other threads may use the main state during the sleep. L must not be touched until this
    // scope ends and the gate is held again.
    MainStateGate::Unlocked unlocked(MainStateGate::IfMainState(L));
    if (sleeper) sleeper(ms);
    else corelib::SleepMilliseconds(ms);
    return 0;
}

int IsMainBody(lua_State* L) {
    lua_pushboolean(L, ThreadManager::onMainThread());
    return 1;
}

int IsDoneBody(lua_State* L) {
    // A call without exactly one argument reports done, and so does a null handle.
    if (lua_gettop(L) != 1) {
        lua_pushboolean(L, 1);
        return 1;
    }
    auto* td = luart::CheckObject<LuaTD>(L, 1);
    lua_pushboolean(L, !td || td->isDone());
    return 1;
}

void PoolEntry(const corelib::Value& v) {
    // The shared pointer keeps the handle alive for the whole run, even if the list is cleared
    // meanwhile. Values of other types are ignored.
    if (auto td = std::dynamic_pointer_cast<LuaTD>(v.AsObject())) LuaTD::LuaRun(td);
}

}  // namespace

// ---- the run --------------------------------------------------------------------------------

void LuaThreadManagerExtend::LuaTD::LuaRun(const std::shared_ptr<LuaTD>& td) {
    // Declared before the gate and so destroyed after it: kDone becomes visible only once this
    // thread has let go of the main state. It also covers the early return below, so a run that
    // never started still counts as done.
    struct Finish {
        LuaTD& td;
        ~Finish() {
            td.mStopMainTime.store(0.0f, std::memory_order_release);
            td.mStatus.store(kDone, std::memory_order_release);
        }
    } finish{*td};
    MainStateGate::Guard gate;
    lua_State* co = td->mLT;
    luart::LuaState* main = luart::LuaState::Main();
    // A run that begins while the main state closes does not start.
    if (!co || !main || !main->IsOpen() || gStopping.load(std::memory_order_acquire)) return;
    // Names this coroutine as the gate's run thread for the length of the call and clears it on
    // the way out, before the gate is released.
    struct RunThread {
        explicit RunThread(lua_State* co) { MainStateGate::SetRunThread(co); }
        ~RunThread() { MainStateGate::SetRunThread(nullptr); }
    } runThread(co);
    const std::string address = Address(co);
    luart::LogWarning("thread " + address + " begin :" + luart::StatusName(lua_status(co)));
    // The coroutine holds the function and its arguments, so the argument count is one less than
    // the stack height.
    const int status = lua_pcall(co, lua_gettop(co) - 1, LUA_MULTRET, 0);
    if (status != 0) {
        luart::LogError("thread " + address + " err :" + luart::StatusName(status));
        luart::LogError(ErrorText(co));
    }
    luart::LogWarning("thread " + address + " end :" + luart::StatusName(lua_status(co)));
    // Drops results or the error value, so they are not kept alive while the handle waits for its
    // anchor to be released.
    lua_settop(co, 0);
}

// ---- the pump -------------------------------------------------------------------------------

namespace {

// Releases a handle's anchor; the caller holds the gate.
void ReleaseAnchor(int& ref, lua_State*& co) {
    // A ref of 0 stands for no anchor. After luaL_unref the collector may free the coroutine, so
    // its pointer is cleared in the same step. With the main state closed, only the fields are
    // reset.
    luart::LuaState* main = luart::LuaState::Main();
    if (ref != 0 && main && main->IsOpen()) luaL_unref(main->L(), LUA_REGISTRYINDEX, ref);
    ref = 0;
    co = nullptr;
}

}  // namespace

void LuaThreadManagerExtend::Pump() {
    if (gLiveCount.load(std::memory_order_acquire) != 0) {
        // Anchors are released only while the gate is ours; otherwise a later visit does it.
        MainStateGate::TryGuard gate;
        // If another thread holds the list, this visit skips it instead of stalling the frame; the
        // handles stay for the next one.
        std::unique_lock lock(LuaTdsLock, std::try_to_lock);
        if (lock.owns_lock()) {
            auto& list = LuaTds();
            const float now = static_cast<float>(torvex::Time::realtimeSinceStartup());
            bool pausing = false;
            // Walking from the back means that erasing entry i moves only entries already visited.
            for (std::size_t i = list.size(); i-- > 0;) {
                LuaTD& td = *list[i];
                bool finished = false;
                switch (td.status()) {
                    case LuaTD::kCreated: {
                        // The pause becomes an end time: 0.5 s requested at time 10 holds the beat
                        // until 10.5, or until the run ends.
                        if (td.mStopMainDt > 0.0f)
                            td.mStopMainTime.store(now + td.mStopMainDt, std::memory_order_release);
                        // Stored before the hand-over, because the run may finish at once on the
                        // pool thread and a later store here would overwrite its kDone.
                        td.mStatus.store(LuaTD::kRunning, std::memory_order_release);
                        bool taken = false;
                        try {
                            taken = ThreadManager::Run(&PoolEntry, corelib::Value::FromObject(list[i]));
                            if (!taken) luart::LogError("ThreadManager.Run: the thread pool refused the run");
                        } catch (const std::exception& e) {
                            luart::LogError(std::string("ThreadManager.Run: handing the run to the pool failed: ") +
                                            e.what());
                        }
                        // A refused run will never reach LuaRun, so its ending is done here.
                        // Without the gate it is marked kDone, which leaves the anchor to a later
                        // visit.
                        if (!taken) {
                            td.mStopMainTime.store(0.0f, std::memory_order_release);
                            if (gate) {
                                ReleaseAnchor(td.mRef, td.mLT);
                                td.mStatus.store(LuaTD::kReleased, std::memory_order_release);
                                finished = true;
                            } else {
                                td.mStatus.store(LuaTD::kDone, std::memory_order_release);
                            }
                        }
                        break;
                    }
                    case LuaTD::kRunning: break;
                    case LuaTD::kDone:
                        if (gate) {
                            ReleaseAnchor(td.mRef, td.mLT);
                            td.mStatus.store(LuaTD::kReleased, std::memory_order_release);
                            finished = true;
                        }
                        break;
                    default: finished = true; break;
                }
                if (finished) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                else if (td.stopMainTime() > now) pausing = true;
            }
            gLiveCount.store(list.size(), std::memory_order_release);
            BeatSwitch beat;
            {
                std::lock_guard hooks(gHooksLock);
                beat = BeatSwitchFn();
            }
            // Called with LuaTdsLock still held, so the hook must not call anything that takes
            // that lock, such as RunningRuns or StopRuns.
            if (beat) beat(!pausing);
        }
    }
    // Runs on each visit, even with no live handle or when the list was busy.
    LuaStateThread::CheckAlive();
}

void LuaThreadManagerExtend::Register(luart::LuaState& state) {
    state.BeginStaticLibs("ThreadManager");
    state.RegFunction("Run", luart::Protect<RunBody>);
    state.RegFunction("RunM", luart::Protect<RunMBody>);
    state.RegFunction("Sleep", luart::Protect<SleepBody>);
    state.RegVar("isMain", luart::Protect<IsMainBody>, nullptr);
    state.EndStaticLibs();

    state.BeginClass<LuaTD>("LuaTD");
    state.RegFunction("__eq", luart::ObjectEquals);
    state.RegFunction("__tostring", luart::ObjectToString);
    state.RegVar("isDone", luart::Protect<IsDoneBody>, nullptr);
    state.EndClass();

    const ThreadManager::Listener pump(&LuaThreadManagerExtend::Pump);
    // Removing the listener first keeps a repeated Register from making Pump run twice per update.
    ThreadManager::RemoveMainThreadUpdate(pump);
    ThreadManager::AddMainThreadUpdate(pump);
}

void LuaThreadManagerExtend::SetBeatSwitch(BeatSwitch fn) {
    std::lock_guard lock(gHooksLock);
    BeatSwitchFn() = std::move(fn);
}

bool LuaThreadManagerExtend::StopRuns(int64_t waitTicks) {
    gStopping.store(true, std::memory_order_release);
    // Clears the flag on each way out, success included, so new runs are accepted again after the
    // call returns.
    struct Resume {
        ~Resume() { gStopping.store(false, std::memory_order_release); }
    } resume;
    const int64_t deadline = corelib::Clock::Current().SteadyTicks() + waitTicks;
    for (;;) {
        bool executing = false;
        {
            std::lock_guard lock(LuaTdsLock);
            // Only handed-over runs are waited for. Those still queued in the pool see the flag
            // and return without starting; handles not yet handed over are simply dropped at the
            // end.
            for (const auto& td : LuaTds())
                if (td->status() == LuaTD::kRunning) executing = true;
        }
        if (!executing) break;
        const int64_t left = deadline - corelib::Clock::Current().SteadyTicks();
        if (left <= 0) {
            luart::LogError("ThreadManager: a run still uses the main state, it cannot close");
            return false;
        }
        // Let the runs finish; a run that keeps the state past the deadline keeps it for good.
        MainStateGate& gate = MainStateGate::Instance();
        // A run needs the gate to finish, so all nested holds of this thread are given up during
        // the sleep and the same depth is taken back afterwards.
        const int depth = gate.ReleaseAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Ticks are turned into milliseconds at 10,000 each, plus one so that the wait is never
        // zero: 25,000 ticks left give 3 ms.
        if (!gate.ReacquireFor(depth, std::chrono::milliseconds(left / 10'000 + 1))) {
            luart::LogError("ThreadManager: a run still uses the main state, it cannot close");
            return false;
        }
    }
    std::lock_guard lock(LuaTdsLock);
    // No luaL_unref is needed here, since closing a Lua state frees its registry and the
    // coroutines anchored there.
    LuaTds().clear();
    gLiveCount.store(0, std::memory_order_release);
    return true;
}

bool LuaThreadManagerExtend::IsStopping() noexcept { return gStopping.load(std::memory_order_acquire); }

std::size_t LuaThreadManagerExtend::LiveCount() { return gLiveCount.load(std::memory_order_acquire); }

std::string LuaThreadManagerExtend::RunningRuns() {
    std::string out;
    std::lock_guard lock(LuaTdsLock);
    // Pump clears a handle's mLT only under this same lock, so the pointer of a running handle can
    // be read here.
    for (const auto& td : LuaTds()) {
        if (td->status() != LuaTD::kRunning) continue;
        if (!out.empty()) out += ", ";
        out += "thread " + Address(td->mLT);
    }
    return out;
}

void LuaThreadManagerExtend::SetSleeperForTest(std::function<void(int ms)> sleeper) {
    // An empty function brings back the real sleep. A sleep already under way keeps the copy it
    // took.
    std::lock_guard lock(gHooksLock);
    Sleeper() = std::move(sleeper);
}

void LuaThreadManagerExtend::ResetForTest() {
    std::lock_guard lock(LuaTdsLock);
    // Forgets the handles without waiting for runs or releasing anchors; a run in progress still
    // holds its own handle.
    LuaTds().clear();
    gLiveCount.store(0, std::memory_order_release);
}

}  // namespace vask
