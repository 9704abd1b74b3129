#pragma once
// The one gate over the main Lua state.
//
// The main state runs on the main thread and, for the coroutine runs of the ThreadManager
// module, on pool threads. A Lua state never runs on two threads at once, so every entry into
// the main state passes this gate:
//
//   - main-thread entries that can skip a frame (the three beats, the coroutine pump's
//     releases) take it with TryEnter / TryGuard and skip their work when another thread holds
//     it;
//   - every other entry waits with Enter / Guard: Collect and the full GC, error reports to
//     the scripts, the callback-slot calls, calls by name, main-thread queue work that touches
//     the main state (RunOnMain of worker states, RunM), and a coroutine run on its pool
//     thread, which holds the gate for as long as it executes;
//   - a thread that holds the gate releases it around every wait for the main thread and
//     around a sleep (Unlocked), so that the main thread can serve it; Unlocked does nothing
//     for a thread that does not hold the gate, so any blocking main-thread call may be
//     wrapped in it.
//
// The gate is re-entrant on the thread that holds it (a beat that calls a slot that reports
// an error enters three times). A waiting main thread goes first: while it waits, pool threads
// do not take the gate, so runs that hand it back and forth cannot starve the frame.
//
// After Unlocked takes the gate back it makes one empty protected call on the Lua thread that
// continues (the caller's, else the coroutine of the run on this thread), so that the VM's
// idea of the executing Lua thread follows the handover.
//
// Lock order: the gate before any other lock (the run-handle list, the worker-state pool, the
// main-thread queue); nobody waits for the gate while holding one of those.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/lua/LuaApi.h"

namespace luart {
class LuaState;
}

namespace vask {

class MainStateGate {
public:
    static MainStateGate& Instance();

    // Waits until the calling thread holds the gate (at once when it already does).
    void Enter() {
        if (HeldByCurrentThread()) {
            ++depth_;
            return;
        }
        EnterFree();
    }
    // As Enter, giving up (false) after `timeout`.
    bool EnterFor(std::chrono::milliseconds timeout);
    // Takes the gate when it is free or already held by the caller; false otherwise.
    bool TryEnter();
    // Leaves one level; the gate opens when the outermost level leaves.
    void Leave() noexcept {
        if (!HeldByCurrentThread()) return;
        if (--depth_ > 0) return;
        Opening();
    }

    bool HeldByCurrentThread() const noexcept { return owner_.load(std::memory_order_acquire) == ThisThread(); }
    bool IsHeld() const noexcept { return owner_.load(std::memory_order_acquire) != nullptr; }

    // Steady-clock ticks (100 ns, read at the clock's coarse resolution of a few ms) since which
    // the main thread has been inside the main state without leaving it (its outermost entry: a
    // beat, a chunk, a callback); 0 when it is not, and always 0 until TimeMainEntries.
    int64_t mainEntrySince() const noexcept { return mainSince_.load(std::memory_order_acquire); }
    // From now on the main thread's entries read the clock for mainEntrySince (until then they
    // read none). An entry the calling main thread holds counts from this call.
    void TimeMainEntries() noexcept;

    // Releases every level the caller holds and returns how many (0 when it holds none).
    int ReleaseAll();
    // Takes the gate back with `depth` levels (waiting); nothing for 0.
    void Reacquire(int depth);
    // As Reacquire, giving up (false) after `timeout`.
    bool ReacquireFor(int depth, std::chrono::milliseconds timeout);

    // The main-state coroutine a run executes on this thread (nullptr when none); Unlocked
    // resumes it when the caller names no Lua thread.
    static void SetRunThread(lua_State* co) noexcept;
    static lua_State* RunThread() noexcept;
    // L when it is a Lua thread of the main state, else nullptr (for Unlocked's resume).
    static lua_State* IfMainState(lua_State* L) noexcept;

    // The gate as the entry guard of a state (Enter / TryEnter / Leave): every native entry
    // of the runtime into that state passes it. The host installs it on its main state.
    static void GuardEntriesOf(luart::LuaState& state);

    // Enter / Leave.
    class Guard {
    public:
        explicit Guard(MainStateGate& gate = Instance()) : gate_(gate) { gate_.Enter(); }
        ~Guard() { gate_.Leave(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        MainStateGate& gate_;
    };

    // TryEnter / Leave when taken.
    class TryGuard {
    public:
        explicit TryGuard(MainStateGate& gate = Instance()) : gate_(gate), owns_(gate.TryEnter()) {}
        ~TryGuard() {
            if (owns_) gate_.Leave();
        }
        TryGuard(const TryGuard&) = delete;
        TryGuard& operator=(const TryGuard&) = delete;
        bool owns() const noexcept { return owns_; }
        explicit operator bool() const noexcept { return owns_; }

    private:
        MainStateGate& gate_;
        bool owns_;
    };

    // Releases the caller's hold for a wait and takes it back afterwards. `resume` is the Lua
    // thread of the main state that continues afterwards (nullptr: the run's coroutine).
    class Unlocked {
    public:
        explicit Unlocked(lua_State* resume = nullptr, MainStateGate& gate = Instance())
            : gate_(gate), resume_(resume), depth_(gate.ReleaseAll()) {}
        ~Unlocked();
        Unlocked(const Unlocked&) = delete;
        Unlocked& operator=(const Unlocked&) = delete;

    private:
        MainStateGate& gate_;
        lua_State* resume_;
        int depth_;
    };

private:
    MainStateGate() = default;

    // The calling thread as the owner word holds it: the address of a byte of its own (cheaper
    // to get than its id).
    static inline thread_local constinit char tThreadTag = 0;
    static const void* ThisThread() noexcept { return &tThreadTag; }

    std::mutex mutex_;  // carries waiters only
    std::condition_variable opened_;
    std::atomic<const void*> owner_{nullptr};
    int depth_ = 0;  // touched by the owner only
    std::atomic<int> waiters_{0};
    std::atomic<int> mainWaiting_{0};
    std::atomic<int64_t> mainSince_{0};
    std::atomic<bool> timed_{false};
    void EnterFree();
    void Took(bool main);
    bool TryTake(const void* me, bool main) noexcept;
    bool Wait(const void* me, bool main, const std::chrono::milliseconds* timeout);
    void Opening() noexcept;
};

}  // namespace vask
