// A round trip from Lua code running on a pool thread to the main thread and back
// (ThreadManager.RunM inside a run), beside a plain condition-variable hand-off between a
// worker thread and the main thread in the same structure.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/ThreadManager.h"
#include "lua_host/LuaThreadManagerExtend.h"
#include "lua_host/MainStateGate.h"
#include "platform/lua/Log.h"
#include "platform/lua/LuaState.h"

namespace {

using vask::LuaThreadManagerExtend;
using vask::MainStateGate;
using vask::ThreadManager;

// Lua (pool thread) -> main thread -> back: one RunM per iteration. The main thread spins on
// the queue and drains it, as a frame loop would.
void BM_LuaRunMRoundTrip(benchmark::State& st) {
    luart::SetLogSink([](luart::LogLevel, const std::string&) {});
    ThreadManager::ResetForTest();
    ThreadManager::RecordMainThread();
    auto state = std::make_unique<luart::LuaState>();
    state->Start();
    state->BeginModule(nullptr);
    LuaThreadManagerExtend::Register(*state);
    state->EndModule();
    {
        MainStateGate::Guard gate;
        state->DoString(R"(
            answered, going = 0, true
            local function answer() answered = answered + 1 return going end
            ThreadManager.Run(function() while ThreadManager.RunM(answer) do end end)
        )", "bench");
    }
    ThreadManager::FrameStep();  // hands the run to the pool
    for (auto _ : st) {
        while (ThreadManager::QueuedCount() == 0) {
        }
        ThreadManager::FrameStep();
    }
    {
        MainStateGate::Guard gate;
        state->DoString("going = false", "bench");
    }
    while (LuaThreadManagerExtend::LiveCount() != 0) ThreadManager::FrameStep();
    st.SetItemsProcessed(st.iterations());
    state.reset();
    ThreadManager::ResetForTest();
    luart::SetLogSink({});
}
BENCHMARK(BM_LuaRunMRoundTrip)->UseRealTime();

// Baseline: a worker thread hands a request to the main thread under a mutex and waits on a
// condition variable for the answer; the main thread spins on a pending flag and answers.
void BM_ConditionVariableRoundTrip(benchmark::State& st) {
    std::mutex m;
    std::condition_variable answered;
    std::atomic<bool> pending{false};
    bool reply = false, going = true;
    std::thread worker([&] {
        for (;;) {
            std::unique_lock lock(m);
            reply = false;
            pending.store(true, std::memory_order_release);
            answered.wait(lock, [&] { return reply; });
            if (!going) return;
        }
    });
    for (auto _ : st) {
        while (!pending.load(std::memory_order_acquire)) {
        }
        {
            std::lock_guard lock(m);
            pending.store(false, std::memory_order_relaxed);
            reply = true;
        }
        answered.notify_one();
    }
    while (!pending.load(std::memory_order_acquire)) {
    }
    {
        std::lock_guard lock(m);
        going = false;
        pending.store(false);
        reply = true;
    }
    answered.notify_one();
    worker.join();
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ConditionVariableRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
