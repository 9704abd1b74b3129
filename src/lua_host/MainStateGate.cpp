#include "lua_host/MainStateGate.h"

#include "core/ThreadManager.h"
#include "platform/lua/LuaState.h"

namespace vask {

namespace {

thread_local lua_State* tRunThread = nullptr;

int Nothing(lua_State*) { return 0; }

}  // namespace

MainStateGate& MainStateGate::Instance() {
    // Never destroyed: pool threads may pass it while the process exits.
    static MainStateGate* gate = new MainStateGate;
    return *gate;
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
    owner_.store(me, std::memory_order_release);
    depth_ = 1;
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
    owner_.store(me, std::memory_order_release);
    depth_ = 1;
    return true;
}

void MainStateGate::Leave() {
    if (!HeldByCurrentThread()) return;
    if (--depth_ > 0) return;
    {
        std::lock_guard lock(mutex_);
        owner_.store(std::thread::id(), std::memory_order_release);
    }
    opened_.notify_all();
}

int MainStateGate::ReleaseAll() {
    if (!HeldByCurrentThread()) return 0;
    const int depth = depth_;
    depth_ = 0;
    {
        std::lock_guard lock(mutex_);
        owner_.store(std::thread::id(), std::memory_order_release);
    }
    opened_.notify_all();
    return depth;
}

void MainStateGate::Reacquire(int depth) {
    if (depth <= 0) return;
    Enter();
    depth_ = depth;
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
