#pragma once
// Fixed-size worker pool. Work leaves the main thread through here.
//
// Post() queues a fire-and-forget task and tells whether the pool took it; Submit() queues a
// task whose result or exception arrives through a std::future. Shutdown() stops intake, lets
// the workers finish every task already queued (queued work is drained, never dropped) and
// joins them.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/corelib/Exceptions.h"

namespace corelib {

// A small number for the calling thread, unique for the life of the process (1 for the
// first thread that asks).
uint64_t CurrentThreadId() noexcept;

// Suspends the calling thread: ms > 0 sleeps that long, 0 gives up the rest of the time
// slice. A negative time raises ArgumentOutOfRangeException.
void SleepMilliseconds(int ms);

class ThreadPool {
public:
    // Called with an exception that escaped a Post()ed task.
    using UnhandledHandler = std::function<void(std::exception_ptr)>;

    // threads = 0 picks the default: the hardware concurrency, at least 2.
    explicit ThreadPool(std::size_t threads = 0);
    // Shutdown(); destroying a pool from one of its own threads ends the process.
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The process-wide pool (default size), created on first use. It is shut down at exit and
    // never destroyed, so a late Post() gets false.
    static ThreadPool& Shared();

    // Queues the task; false when the pool is shutting down or refusing (nothing queued).
    // An empty task raises ArgumentNullException.
    bool Post(std::function<void()> task);

    // Queues f(); the future holds its result or its exception. When the pool does not take
    // the task, the future holds an InvalidOperationException.
    template <class F>
    auto Submit(F f) -> std::future<std::invoke_result_t<F&>>;

    // Stops intake, runs what is queued, joins the workers. Idempotent. Calling it from one
    // of this pool's own threads raises InvalidOperationException.
    void Shutdown();

    // True on a worker thread of this pool.
    bool IsPoolThread() const noexcept;
    std::size_t ThreadCount() const noexcept { return threadCount_; }
    // Tasks queued and not yet started.
    std::size_t PendingCount() const;
    // Waits until no task is queued or running (a task inside a BlockedScope counts as not
    // running), for at most `maxMilliseconds` of the machine's own steady time (never the
    // installed corelib clock, which may stand still meanwhile). True when the pool became
    // idle. Not from a pool thread (InvalidOperationException).
    bool WaitIdle(int maxMilliseconds) const;

    // Marks the calling pool thread, for the scope's life, as waiting for another thread (the
    // main thread): WaitIdle does not wait for it. Does nothing on other threads.
    class BlockedScope {
    public:
        BlockedScope() noexcept;
        ~BlockedScope();
        BlockedScope(const BlockedScope&) = delete;
        BlockedScope& operator=(const BlockedScope&) = delete;

    private:
        const ThreadPool* pool_;
    };
    bool IsShuttingDown() const noexcept;

    // Test hook: while set, Post() and Submit() refuse every task.
    void SetRefuse(bool refuse) noexcept;

    // Replaces the process-wide handler for exceptions escaping Post()ed tasks; an empty
    // handler restores the default, which writes one line to stderr.
    static void SetUnhandledHandler(UnhandledHandler handler);

    static std::size_t DefaultThreadCount() noexcept;

private:
    void WorkerLoop();
    static void ReportUnhandled(std::exception_ptr error) noexcept;

    const std::size_t threadCount_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::atomic<bool> refuse_{false};
    std::atomic<std::size_t> busy_{0};             // tasks taken and not yet finished
    mutable std::atomic<std::size_t> blocked_{0};  // of those, inside a BlockedScope
    std::vector<std::thread> workers_;
    std::mutex joinMutex_;  // serialises concurrent Shutdown() calls
};

template <class F>
auto ThreadPool::Submit(F f) -> std::future<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    // packaged_task is move-only; std::function needs a copyable callable.
    auto job = std::make_shared<std::packaged_task<R()>>(std::move(f));
    std::future<R> result = job->get_future();
    if (!Post([job] { (*job)(); })) {
        std::promise<R> refused;
        refused.set_exception(std::make_exception_ptr(
            InvalidOperationException("The thread pool is not accepting work.")));
        return refused.get_future();
    }
    return result;
}

}  // namespace corelib
