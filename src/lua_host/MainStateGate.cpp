#include "lua_host/MainStateGate.h"

#include <ctime>

#include "core/ThreadManager.h"
#include "platform/lua/LuaState.h"

namespace vask {

namespace {

thread_local lua_State* tRunThread = nullptr;

int Nothing(lua_State*) { return 0; }

class GateEntryGuard final : public luart::EntryGuard {
public:
    void Enter() override { gate_.Enter(); }
    bool TryEnter() override { return gate_.TryEnter(); }
    void Leave() override { gate_.Leave(); }

private:
    MainStateGate& gate_ = MainStateGate::Instance();
};

}  // namespace

void MainStateGate::GuardEntriesOf(luart::LuaState& state) {
    static GateEntryGuard* guard = new GateEntryGuard;  // never destroyed, like the gate
    if (state.IsOpen()) state.Context()->Link()->SetEntryGuard(guard);
}

MainStateGate& MainStateGate::Instance() {
    // Never destroyed: pool threads may pass it while the process exits.
    static MainStateGate* gate = new MainStateGate;
    return *gate;
}

// The steady clock at its tick's resolution (a few ms): cheap enough for every main entry, and
// the script time-out it serves counts seconds.
namespace {

int64_t CoarseSteadyTicks() noexcept {
#if defined(CLOCK_MONOTONIC_COARSE)
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) == 0)
        return static_cast<int64_t>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100;
#endif
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count() /
           100;
}

}  // namespace

void MainStateGate::Took(bool main) {
    depth_ = 1;
    if (main && timed_.load(std::memory_order_relaxed)) mainSince_.store(CoarseSteadyTicks(), std::memory_order_release);
}

void MainStateGate::TimeMainEntries() noexcept {
    timed_.store(true, std::memory_order_relaxed);
    if (HeldByCurrentThread() && ThreadManager::onMainThread())
        mainSince_.store(CoarseSteadyTicks(), std::memory_order_release);
}

// The gate is the owner word: taking it is one compare-exchange from "nobody", giving it back
// one store. The mutex and the condition only carry threads that have to wait, and a leaving
// thread touches them only when one does.
bool MainStateGate::TryTake(const void* me, bool main) noexcept {
    if (!main && mainWaiting_.load(std::memory_order_seq_cst) != 0) return false;
    const void* nobody = nullptr;
    return owner_.compare_exchange_strong(nobody, me, std::memory_order_seq_cst, std::memory_order_relaxed);
}

void MainStateGate::Opening() noexcept {
    mainSince_.store(0, std::memory_order_release);
    owner_.store(nullptr, std::memory_order_seq_cst);
    // A waiter counts itself under the mutex before it looks at the owner, so either it sees
    // the gate open or this sees it counted and wakes it under the same mutex.
    if (waiters_.load(std::memory_order_seq_cst) != 0) {
        { std::lock_guard lock(mutex_); }
        opened_.notify_all();
    }
}

bool MainStateGate::Wait(const void* me, bool main, const std::chrono::milliseconds* timeout) {
    std::unique_lock lock(mutex_);
    waiters_.fetch_add(1, std::memory_order_seq_cst);
    if (main) mainWaiting_.fetch_add(1, std::memory_order_seq_cst);
    const auto taken = [&] { return TryTake(me, main); };
    bool took = true;
    if (timeout)
        took = opened_.wait_for(lock, *timeout, taken);
    else
        opened_.wait(lock, taken);
    if (main) mainWaiting_.fetch_sub(1, std::memory_order_seq_cst);
    waiters_.fetch_sub(1, std::memory_order_seq_cst);
    // Pool threads held back for a main thread that gave up look again.
    if (main && !took) opened_.notify_all();
    return took;
}

// Enter for a thread that does not hold the gate.
void MainStateGate::EnterFree() {
    const void* me = ThisThread();
    const bool main = ThreadManager::onMainThread();
    if (!TryTake(me, main)) Wait(me, main, nullptr);
    Took(main);
}

bool MainStateGate::EnterFor(std::chrono::milliseconds timeout) {
    const void* me = ThisThread();
    if (owner_.load(std::memory_order_acquire) == me) {
        ++depth_;
        return true;
    }
    const bool main = ThreadManager::onMainThread();
    if (!TryTake(me, main) && !Wait(me, main, &timeout)) return false;
    Took(main);
    return true;
}

bool MainStateGate::TryEnter() {
    const void* me = ThisThread();
    if (owner_.load(std::memory_order_acquire) == me) {
        ++depth_;
        return true;
    }
    const bool main = ThreadManager::onMainThread();
    if (!TryTake(me, main)) return false;
    Took(main);
    return true;
}

int MainStateGate::ReleaseAll() {
    if (!HeldByCurrentThread()) return 0;
    const int depth = depth_;
    depth_ = 0;
    Opening();
    return depth;
}

void MainStateGate::Reacquire(int depth) {
    if (depth <= 0) return;
    Enter();
    depth_ = depth;
}

bool MainStateGate::ReacquireFor(int depth, std::chrono::milliseconds timeout) {
    if (depth <= 0) return true;
    if (!EnterFor(timeout)) return false;
    depth_ = depth;
    return true;
}

void MainStateGate::SetRunThread(lua_State* co) noexcept { tRunThread = co; }
lua_State* MainStateGate::RunThread() noexcept { return tRunThread; }

lua_State* MainStateGate::IfMainState(lua_State* L) noexcept {
    luart::LuaState* main = luart::LuaState::Main();
    if (!L || !main || !main->Context()) return nullptr;
    return luart::StateContext::Of(L) == main->Context() ? L : nullptr;
}

MainStateGate::Unlocked::~Unlocked() {
    if (depth_ == 0) return;
    gate_.Reacquire(depth_);
    if (lua_State* L = resume_ ? resume_ : tRunThread) lua_cpcall(L, Nothing, nullptr);
}

}  // namespace vask
