#pragma once
// Fixture of the worker-state, ThreadManager-module, File-module and gate tests: a main Lua
// state with the three modules registered, the thread manager's queue and per-frame event,
// a fake clock, and a capture of the runtime's log lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/ThreadManager.h"
#include "lua_host/LuaIO.h"
#include "lua_host/LuaStateThread.h"
#include "lua_host/LuaThreadManagerExtend.h"
#include "lua_host/MainStateGate.h"
#include "platform/corelib/Clock.h"
#include "platform/corelib/ThreadPool.h"
#include "platform/lua/Log.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/ScriptLoader.h"
#include "support/LuaTestSupport.h"

namespace vask::test {

// Every line the runtime logs, from any thread.
class RuntimeLog {
public:
    RuntimeLog() {
        luart::SetLogSink([this](luart::LogLevel level, const std::string& text) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, text});
        });
    }
    ~RuntimeLog() { luart::SetLogSink({}); }
    RuntimeLog(const RuntimeLog&) = delete;
    RuntimeLog& operator=(const RuntimeLog&) = delete;

    size_t Count(const std::string& part, std::optional<luart::LogLevel> level = std::nullopt) const {
        std::lock_guard lock(mutex_);
        return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const auto& l) {
            return l.second.find(part) != std::string::npos && (!level || l.first == *level);
        }));
    }
    std::vector<std::string> Lines(luart::LogLevel level) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& l : lines_)
            if (l.first == level) out.push_back(l.second);
        return out;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<luart::LogLevel, std::string>> lines_;
};

// A one-shot latch other threads wait on.
class Latch {
public:
    void Open() {
        {
            std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

class MainStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadManager::ResetForTest();
        ThreadManager::RecordMainThread();
        LuaThreadManagerExtend::ResetForTest();
        clock = std::make_shared<corelib::FakeClock>();
        previousClock = corelib::Clock::Install(clock);
        log.emplace();
        state = std::make_unique<luart::LuaState>();
        MainStateGate::GuardEntriesOf(*state);
        // Workers may call this state, as after the host's start-up (a host torn down by an
        // earlier test in this process closed the calls).
        LuaStateThread::OpenMainCalls();
        state->Start();
        L = state->L();
        state->BeginModule(nullptr);
        LuaThreadManagerExtend::Register(*state);
        LuaIO::Register(*state);
        LuaStateThread::Register(*state);
        state->EndModule();
        Run("function dostring(chunk, name) return assert(loadstring(chunk, name))() end");
    }

    void TearDown() override {
        // Let every run finish before the state goes.
        WaitUntil([] { return LuaThreadManagerExtend::LiveCount() == 0; });
        LuaStateThread::DisposeAll();
        LuaThreadManagerExtend::SetSleeperForTest({});
        LuaThreadManagerExtend::SetBeatSwitch({});
        corelib::ThreadPool::Shared().SetRefuse(false);
        state.reset();
        ThreadManager::ResetForTest();
        LuaThreadManagerExtend::ResetForTest();
        if (auto loader = luart::ScriptLoader::Current()) loader->Dispose();
        log.reset();
        corelib::Clock::Install(previousClock);
    }

    // One frame of the main thread: the queue drain and the per-frame event (the pump).
    void Frame() { ThreadManager::FrameStep(); }

    // Frames until `done` holds; fails the test after a minute of wall time (a hang guard, not
    // a timing assertion).
    bool WaitUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                ADD_FAILURE() << "gave up waiting";
                return false;
            }
            Frame();
            std::this_thread::yield();
        }
        return true;
    }

    // A main-thread entry into the main state.
    void Run(const std::string& chunk) {
        MainStateGate::Guard gate;
        state->DoString(chunk, "test");
    }
    std::string ErrorOf(const std::string& chunk) { return testsupport::LuaErrorOf([&] { Run(chunk); }); }
    // tostring(expr) in the main state.
    std::string Eval(const std::string& expr) {
        MainStateGate::Guard gate;
        const int top = lua_gettop(L);
        state->DoString("__r = tostring(" + expr + ")", "eval");
        lua_getglobal(L, "__r");
        std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<nil>";
        lua_settop(L, top);
        return out;
    }
    // The native object of the global `name`.
    template <class T>
    std::shared_ptr<T> Global(const char* name) {
        MainStateGate::Guard gate;
        lua_getglobal(L, name);
        auto obj = std::dynamic_pointer_cast<T>(luart::ToSharedObject(L, -1));
        lua_pop(L, 1);
        return obj;
    }

    std::shared_ptr<corelib::FakeClock> clock;
    std::shared_ptr<corelib::Clock> previousClock;
    std::optional<RuntimeLog> log;
    std::unique_ptr<luart::LuaState> state;
    lua_State* L = nullptr;
};

}  // namespace vask::test
