#pragma once
// Carries work off the main thread (the thread pool) and back onto it (a locked FIFO drained once
// per frame with a try-lock, then the per-frame event).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/CoreModule.h"
#include "core/QueueMutex.h"
#include "core/ThreadTask.h"
#include "platform/corelib/Delegate.h"
#include "platform/corelib/Type.h"
#include "platform/corelib/Value.h"

namespace vask {

class ThreadManager : public CoreModule<ThreadManager> {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    using Task = ThreadTask;
    using TaskPtr = ThreadTaskPtr;
    using Args = ThreadTask::Args;
    using TaskCall = ThreadTask::Call;
    using PoolCallback = std::function<void(const corelib::Value&)>;
    using Listener = corelib::Delegate<void()>;

    // 15 s in 100 ns ticks: how long a blocking main-thread call waits.
    static constexpr int64_t TASK_WAIT_TICKS = 150'000'000;
    // Milliseconds between two polls of a blocking call.
    static constexpr int THREAD_WAIT_SLEEP = 10;
    // Tasks a frame drains without allocating.
    static constexpr std::size_t CACHE_SLOTS = 32;

    // True on the recorded main thread; false everywhere before the module was created.
    static bool onMainThread();

    // Hands callback(state) to the thread pool; whether the pool took it. An exception from the
    // callback is reported through the logger hook and ends nothing.
    static bool Run(PoolCallback call, corelib::Value state);
    // Hands a task that has not run to the pool.
    static void Run(const TaskPtr& task);
    // Makes a task of the call and hands it to the pool; returns it at once.
    static TaskPtr Run(TaskCall d, Args args);
    // The pool entry of the forms above: runs the value when it is a task.
    static void WaitCallback(const corelib::Value& state);

    // Queues a call for the main thread.
    static TaskPtr AddTask(TaskCall d, Args args);
    // Runs the call on the main thread and waits for it (at most 15 s); its result or none.
    // Fails at once (logged, none) when no main thread is known yet. A call that times out is
    // logged once and abandoned, so it never runs later.
    static corelib::Value RunOnMainThread(TaskCall d, Args args);
    // On the main thread: runs the call now and returns the done task. Elsewhere: queues it.
    static TaskPtr RunOnMainThreadAsync(TaskCall d, Args args);

    // The per-frame event, raised after the drain. Safe to change from any thread.
    static void AddMainThreadUpdate(Listener listener);
    static void RemoveMainThreadUpdate(const Listener& listener);

    // The per-frame step: drains the queue (try-lock; a contended frame drains nothing), then
    // raises mainThreadUpdate.
    static void FrameStep();

    // Typed families. Arguments are boxed in order; the callable gets them unboxed.
    template <class F, class... A>
    static TaskPtr Call(F f, A... args) {
        return Run(Wrap<F, A...>(std::move(f)), Pack(std::move(args)...));
    }
    // Procedures return nothing; functions return R (none becomes R's default; a value that is
    // not an R raises InvalidCastException).
    template <class F, class... A>
    static auto CallOnMainThread(F f, A... args) -> std::invoke_result_t<F&, A&...> {
        using R = std::invoke_result_t<F&, A&...>;
        corelib::Value v = RunOnMainThread(Wrap<F, A...>(std::move(f)), Pack(std::move(args)...));
        if constexpr (!std::is_void_v<R>) {
            if (v.IsNone()) return R{};
            return corelib::ValueTraits<std::remove_cvref_t<R>>::From(v);
        }
    }
    template <class F, class... A>
    static TaskPtr CallOnMainThreadAsync(F f, A... args) {
        return RunOnMainThreadAsync(Wrap<F, A...>(std::move(f)), Pack(std::move(args)...));
    }

    // Queued and not yet drained.
    static std::size_t QueuedCount();
    // Cache slots holding a task (non-zero only while a small drain runs).
    static std::size_t CacheSlotsInUse();

    // The creation-time hook: records the main thread, then the module base.
    void Awake() override;
    // The per-frame step.
    void Update() override { FrameStep(); }

    // Test support: records the calling thread as the main thread / forgets it, drops the queue.
    static void RecordMainThread();
    static void ResetForTest();
    // Test support: holds the queue's lock as a worker adding a task would.
    static std::unique_lock<QueueMutex> HoldQueueLockForTest();

private:
    template <class... A>
    static Args Pack(A... args) {
        Args a;
        a.reserve(sizeof...(A));
        (a.push_back(corelib::ValueTraits<std::remove_cvref_t<A>>::To(std::move(args))), ...);
        return a;
    }
    template <class F, class... A, std::size_t... I>
    static corelib::Value Invoke(F& f, const Args& a, std::index_sequence<I...>) {
        if (a.size() != sizeof...(A)) throw corelib::ArgumentException("Parameter count mismatch.");
        using R = std::invoke_result_t<F&, A&...>;
        if constexpr (std::is_void_v<R>) {
            f(corelib::ValueTraits<std::remove_cvref_t<A>>::From(a[I])...);
            return {};
        } else {
            return corelib::ValueTraits<std::remove_cvref_t<R>>::To(
                f(corelib::ValueTraits<std::remove_cvref_t<A>>::From(a[I])...));
        }
    }
    template <class F, class... A>
    static TaskCall Wrap(F f) {
        return [f = std::move(f)](const Args& a) mutable -> corelib::Value {
            return Invoke<F, A...>(f, a, std::index_sequence_for<A...>{});
        };
    }
};

}  // namespace vask
