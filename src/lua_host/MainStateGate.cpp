#include "lua_host/MainStateGate.h"

#include "core/ThreadManager.h"
#include "platform/lua/LuaState.h"

namespace vask {

namespace {

thread_local lua_State* tRunThread = nullptr;

int Nothing(lua_State*) { return 0; }

class GateEntryGuard final : public luart::EntryGuard {
public:
    void Enter() override { MainStateGate::Instance().Enter(); }
    bool TryEnter() override { return MainStateGate::Instance().TryEnter(); }
    void Leave() override { MainStateGate::Instance().Leave(); }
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

void MainStateGate::Took(const std::thread::id& me) {
    owner_.store(me, std::memory_order_release);
    depth_ = 1;
    if (ThreadManager::onMainThread())
        mainSince_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                                     .count() /
                                 100,
                         std::memory_order_release);
}

void MainStateGate::Opening() noexcept {
    mainSince_.store(0, std::memory_order_release);
    owner_.store(std::thread::id(), std::memory_order_release);
}

void MainStateGate::Enter() {
    const std::thread::id me = std::this_thread::get_id();
    if (owner_.load(std::memory_order_acquire) == me) {
        ++depth_;
        return;
    }
    std::unique_lock lock(mutex_);
    if (ThreadManager::onMainThread()) {
        ++mainWaiting_;
        opened_.wait(lock, [&] { return owner_.load(std::memory_order_relaxed) == std::thread::id(); });
        --mainWaiting_;
    } else {
        opened_.wait(lock, [&] {
            return owner_.load(std::memory_order_relaxed) == std::thread::id() && mainWaiting_ == 0;
        });
    }
    Took(me);
}

bool MainStateGate::EnterFor(std::chrono::milliseconds timeout) {
    const std::thread::id me = std::this_thread::get_id();
    if (owner_.load(std::memory_order_acquire) == me) {
        ++depth_;
        return true;
    }
    std::unique_lock lock(mutex_);
    const bool main = ThreadManager::onMainThread();
    if (main) ++mainWaiting_;
    const bool open = opened_.wait_for(lock, timeout, [&] {
        return owner_.load(std::memory_order_relaxed) == std::thread::id() && (main || mainWaiting_ == 0);
    });
    if (main) --mainWaiting_;
    if (!open) return false;
    Took(me);
    return true;
}

bool MainStateGate::TryEnter() {
    const std::thread::id me = std::this_thread::get_id();
    if (owner_.load(std::memory_order_acquire) == me) {
        ++depth_;
        return true;
    }
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || owner_.load(std::memory_order_relaxed) != std::thread::id()) return false;
    if (mainWaiting_ != 0 && !ThreadManager::onMainThread()) return false;
    Took(me);
    return true;
}

void MainStateGate::Leave() {
    if (!HeldByCurrentThread()) return;
    if (--depth_ > 0) return;
    {
        std::lock_guard lock(mutex_);
        Opening();
    }
    opened_.notify_all();
}

int MainStateGate::ReleaseAll() {
    if (!HeldByCurrentThread()) return 0;
    const int depth = depth_;
    depth_ = 0;
    {
        std::lock_guard lock(mutex_);
        Opening();
    }
    opened_.notify_all();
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
