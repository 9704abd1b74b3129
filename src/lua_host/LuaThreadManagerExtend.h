#pragma once
// The Lua module ThreadManager: a Lua function of the main state runs as a coroutine on a pool
// thread ("a run"), optionally pausing the host's beat meanwhile; RunM calls a function on the
// main thread from a run; Sleep blocks the calling thread. The pump, hooked onto the thread
// manager's per-frame event, hands queued runs to the pool, drops finished ones, keeps the
// beat paused while a run asks for it and sweeps the idle worker states.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/corelib/Object.h"
#include "platform/lua/LuaApi.h"

namespace luart {
class LuaState;
}

namespace vask {

class LuaThreadManagerExtend {
public:
    // The handle of one run.
    class LuaTD final : public corelib::Object {
    public:
        enum : int32_t { kCreated = 0, kRunning = 1, kDone = 2, kReleased = 3 };

        LuaTD(lua_State* co, int ref, float stopMainDt) : mLT(co), mRef(ref), mStopMainDt(stopMainDt) {}

        bool isDone() const noexcept { return mStatus.load(std::memory_order_acquire) >= kDone; }
        int32_t status() const noexcept { return mStatus.load(std::memory_order_acquire); }
        float stopMainTime() const noexcept { return mStopMainTime.load(std::memory_order_acquire); }
        float stopMainDt() const noexcept { return mStopMainDt; }
        std::string ToString() const override { return "LuaTD"; }

        // The pool-thread routine of one run.
        static void LuaRun(const std::shared_ptr<LuaTD>& td);

    private:
        friend class LuaThreadManagerExtend;
        lua_State* mLT;   // main thread only after the hand-off, apart from the run itself
        int mRef;         // main thread only
        const float mStopMainDt;
        std::atomic<float> mStopMainTime{0.0f};
        std::atomic<int32_t> mStatus{kCreated};
    };

    // Opens the static library ThreadManager and the class LuaTD, and subscribes the pump to
    // the thread manager's per-frame event exactly once.
    static void Register(luart::LuaState& state);

    // The per-frame pump (main thread).
    static void Pump();

    // Turns the host's beat on (true) or off; the host sets it while it lives.
    using BeatSwitch = std::function<void(bool enabled)>;
    static void SetBeatSwitch(BeatSwitch fn);

    // Before the main state closes (main thread): no new run starts, waiting RunM calls are
    // refused, and the caller waits (with the gate released) until no run executes, at most
    // `waitTicks` (100 ns). True when none is left; on false the state must stay open, since a
    // run still uses it. Handles that never started are dropped.
    static bool StopRuns(int64_t waitTicks);
    static bool IsStopping() noexcept;

    // Live handles (created, running, or done and not yet released).
    static std::size_t LiveCount();
    // The runs executing now, as "thread <address>" (the address of their log lines), joined
    // by ", "; "" when none.
    static std::string RunningRuns();
    // Test hook: what Sleep calls in place of the real sleep (empty restores it).
    static void SetSleeperForTest(std::function<void(int ms)> sleeper);
    // Drops every handle (tests).
    static void ResetForTest();
};

}  // namespace vask
