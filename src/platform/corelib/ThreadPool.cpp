/*
 * Runs queued closures on a fixed set of worker threads fed from one mutex-guarded deque. Post
 * appends a task and wakes one worker; WorkerLoop takes tasks in FIFO order, runs them outside the
 * lock and passes whatever escapes to ReportUnhandled. A thread-local pointer set by WorkerLoop
 * records which pool a thread belongs to, and Shutdown, WaitIdle and BlockedScope depend on it.
 * WaitIdle compares busy_ with blocked_ once the queue is empty.
 */
#include "platform/corelib/ThreadPool.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>

namespace corelib {

namespace {

std::atomic<uint64_t> gNextThreadId{1};
// 0 means no number assigned yet, which is why the counter starts at 1.
thread_local uint64_t tThreadId = 0;
thread_local const ThreadPool* tCurrentPool = nullptr;

// A function-local static is built on first use, so the lock works even during another file's
// static initialisation.
std::mutex& HandlerMutex() {
    static std::mutex m;
    return m;
}

ThreadPool::UnhandledHandler& HandlerSlot() {
    static ThreadPool::UnhandledHandler handler;
    return handler;
}

std::string DescribeException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return std::string(KindNameOf(e)) + ": " + e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void WriteToStderr(const std::string& line) noexcept {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace

uint64_t CurrentThreadId() noexcept {
    if (tThreadId == 0) tThreadId = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
    return tThreadId;
}

void SleepMilliseconds(int ms) {
    if (ms < 0)
        throw ArgumentOutOfRangeException("millisecondsTimeout",
                                          "Number must be non-negative.");
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::size_t ThreadPool::DefaultThreadCount() noexcept {
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 when the count is unknown; that case also gives 2.
    return n < 2 ? 2 : n;
}

ThreadPool::ThreadPool(std::size_t threads)
    : threadCount_(threads == 0 ? DefaultThreadCount() : threads) {
    workers_.reserve(threadCount_);
    try {
        for (std::size_t i = 0; i < threadCount_; ++i) workers_.emplace_back([this] { WorkerLoop(); });
    } catch (...) {
        // Threads already started must be joined before workers_ is destroyed, since destroying a
        // joinable std::thread terminates the process.
        Shutdown();
        throw;
    }
}

ThreadPool::~ThreadPool() { Shutdown(); }

ThreadPool& ThreadPool::Shared() {
    // Never destroyed: code that runs during exit may still ask for it and gets a refusal.
    // The workers are drained and joined at exit.
    static ThreadPool* pool = [] {
        auto* p = new ThreadPool();
        std::atexit([] {
            // If a worker itself calls exit(), Shutdown would throw out of the exit handler, so it
            // is skipped there.
            if (!Shared().IsPoolThread()) Shared().Shutdown();
        });
        return p;
    }();
    return *pool;
}

bool ThreadPool::Post(std::function<void()> task) {
    if (!task) throw ArgumentNullException("task");
    if (refuse_.load(std::memory_order_acquire)) return false;
    {
        std::lock_guard lock(mutex_);
        // Tested under the lock that Shutdown holds to set stopping_, so an accepted task is in
        // the queue before workers can see the stop and leave.
        if (stopping_) return false;
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void ThreadPool::WorkerLoop() {
    tCurrentPool = this;
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) break;  // stopping and drained
            task = std::move(queue_.front());
            queue_.pop_front();
            // Under the lock: WaitIdle never sees an empty queue while a taken task is uncounted.
            busy_.fetch_add(1, std::memory_order_relaxed);
        }
        try {
            task();
        } catch (...) {
            // Submit's packaged_task stores its exception in the future, so what arrives here
            // comes from plain Post tasks.
            ReportUnhandled(std::current_exception());
        }
        task = nullptr;  // its captures go before the task counts as done
        // The release pairs with the acquire load in WaitIdle, making the task's writes visible to
        // a waiter that sees the count drop.
        busy_.fetch_sub(1, std::memory_order_release);
    }
    tCurrentPool = nullptr;
}

void ThreadPool::Shutdown() {
    if (IsPoolThread())
        throw InvalidOperationException("A thread pool cannot be shut down from one of its own threads.");
    // Separate from mutex_, which the workers need while they drain the queue; holding that one
    // across join() would deadlock.
    std::lock_guard joinLock(joinMutex_);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_)
        if (worker.joinable()) worker.join();
    // A later call finds no workers and returns at once.
    workers_.clear();
}

bool ThreadPool::IsPoolThread() const noexcept { return tCurrentPool == this; }

std::size_t ThreadPool::PendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool ThreadPool::WaitIdle(int maxMilliseconds) const {
    if (IsPoolThread()) throw InvalidOperationException("A pool thread cannot wait for its own pool to be idle.");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMilliseconds);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // With 2 tasks running and both inside a BlockedScope, 2 == 2 counts as idle; with one
            // blocked, 2 != 1 keeps waiting.
            if (queue_.empty() &&
                busy_.load(std::memory_order_acquire) == blocked_.load(std::memory_order_acquire))
                return true;
        }
        // Checked after the idle test, so a timeout of 0 still gets one look.
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::yield();
    }
}

ThreadPool::BlockedScope::BlockedScope() noexcept : pool_(tCurrentPool) {
    if (pool_) pool_->blocked_.fetch_add(1, std::memory_order_release);
}

ThreadPool::BlockedScope::~BlockedScope() {
    if (pool_) pool_->blocked_.fetch_sub(1, std::memory_order_release);
}

bool ThreadPool::IsShuttingDown() const noexcept {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void ThreadPool::SetRefuse(bool refuse) noexcept { refuse_.store(refuse, std::memory_order_release); }

void ThreadPool::SetUnhandledHandler(UnhandledHandler handler) {
    std::lock_guard lock(HandlerMutex());
    HandlerSlot() = std::move(handler);
}

void ThreadPool::ReportUnhandled(std::exception_ptr error) noexcept {
    UnhandledHandler handler;
    try {
        std::lock_guard lock(HandlerMutex());
        // Copied so the handler runs without the lock and may itself call SetUnhandledHandler.
        handler = HandlerSlot();
    } catch (...) {
    }
    try {
        if (handler)
            handler(error);
        else
            WriteToStderr("ThreadPool: unhandled exception in a task: " + DescribeException(error));
    } catch (...) {
        WriteToStderr("ThreadPool: the unhandled-exception handler threw");
    }
}

}  // namespace corelib
