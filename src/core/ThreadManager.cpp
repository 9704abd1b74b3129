/*
 * Moves calls between the thread pool and the recorded main thread. Run() boxes a task as the
 * pool's state value, and WaitCallback() unboxes and runs it there. AddTask() puts a task in a
 * locked queue, which FrameStep() empties before it raises the listeners. RunOnMainThread() builds
 * on AddTask() and polls the task until it has run or the wait ends. All of them share one
 * QueueState, and the main thread must be recorded before another thread can make a blocking call.
 */
#include "core/ThreadManager.h"

#include <string>

#include "core/CoreLog.h"
#include "platform/corelib/Clock.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/ThreadPool.h"

namespace vask {

namespace {

// The fields producers write (lock, queue) and the ones every thread reads (main thread, hint)
// sit on their own cache lines, so posting does not slow down onMainThread() elsewhere.
struct QueueState {
    alignas(64) std::atomic<uint64_t> mainThread{0};  // 0: none recorded

    alignas(64) QueueMutex lock;     // guards queue
    std::vector<ThreadTaskPtr> queue;
    alignas(64) std::atomic<std::size_t> queued{0};  // lock-free count for the frame drain

    // Main thread only: a large drain swaps this (empty, capacity kept) for the queue, so
    // producers do not regrow the queue under the lock after every frame.
    std::vector<ThreadTaskPtr> spare;
    // Filled under the queue lock but run and emptied outside it, so only the draining thread may
    // touch the slots.
    std::array<ThreadTaskPtr, ThreadManager::CACHE_SLOTS> cache;

    alignas(64) std::mutex listenersLock;  // guards the pointer; the list itself is never changed
    std::shared_ptr<const std::vector<ThreadManager::Listener>> listeners;
    std::atomic<bool> hasListeners{false};  // lets a frame without listeners skip the lock

    // The first 32 posts then fit without growing the vector under the lock.
    QueueState() { queue.reserve(ThreadManager::CACHE_SLOTS); }
};

// Never destroyed: pool threads may still queue calls while the process exits.
QueueState& S() {
    static QueueState* s = new QueueState;
    return *s;
}

}  // namespace

bool ThreadManager::onMainThread() {
    const uint64_t main = S().mainThread.load(std::memory_order_acquire);
    // The zero test keeps the "none recorded" value from ever matching a thread id.
    return main != 0 && main == corelib::CurrentThreadId();
}

void ThreadManager::RecordMainThread() {
    S().mainThread.store(corelib::CurrentThreadId(), std::memory_order_release);
}

// The calling thread becomes the main thread, so the module has to be created on the thread that
// later runs the frame step.
void ThreadManager::Awake() {
    RecordMainThread();
    CoreModule<ThreadManager>::Awake();
}

void ThreadManager::ResetForTest() {
    QueueState& s = S();
    s.mainThread.store(0, std::memory_order_release);
    {
        std::lock_guard lk(s.lock);
        s.queue.clear();
        s.queued.store(0, std::memory_order_release);
    }
    std::lock_guard lk(s.listenersLock);
    s.listeners.reset();
    s.hasListeners.store(false, std::memory_order_release);
}

std::unique_lock<QueueMutex> ThreadManager::HoldQueueLockForTest() { return std::unique_lock(S().lock); }

bool ThreadManager::Run(PoolCallback call, corelib::Value state) {
    return corelib::ThreadPool::Shared().Post([call = std::move(call), state = std::move(state)] {
        // Stops every exception inside the posted job, so none reaches the pool. Calls made
        // through a ThreadTask are already caught in Do(); this covers plain callbacks.
        try {
            call(state);
        } catch (...) {
            corelog::Report("thread pool task", std::current_exception());
        }
    });
}

void ThreadManager::Run(const TaskPtr& task) {
    // An abandoned task also counts as done and is not posted. A task that starts elsewhere after
    // this test is still harmless, because its second Do() returns at once.
    if (!task || task->isDone()) return;
    Run(&WaitCallback, corelib::Value::FromObject(task));
}

// With an empty call the new task is already done, so nothing is posted and the caller still gets
// a task it can query.
ThreadManager::TaskPtr ThreadManager::Run(TaskCall d, Args args) {
    auto task = std::make_shared<ThreadTask>(std::move(d), std::move(args));
    Run(task);
    return task;
}

void ThreadManager::WaitCallback(const corelib::Value& state) {
    // An object that is not a ThreadTask casts to null and is ignored.
    if (auto task = std::dynamic_pointer_cast<ThreadTask>(state.AsObject())) task->Do();
}

ThreadManager::TaskPtr ThreadManager::AddTask(TaskCall d, Args args) {
    auto task = std::make_shared<ThreadTask>(std::move(d), std::move(args));
    QueueState& s = S();
    ThreadTaskPtr entry = task;  // the reference count moves outside the lock
    {
        std::lock_guard lk(s.lock);
        s.queue.push_back(std::move(entry));
        // Stored while the lock is held, so the count follows the queue's size in the same order
        // as the changes to it.
        s.queued.store(s.queue.size(), std::memory_order_release);
    }
    return task;
}

corelib::Value ThreadManager::RunOnMainThread(TaskCall d, Args args) {
    if (!d) return {};
    try {
        // Queueing here would make the main thread wait for a drain that it has to run itself.
        if (onMainThread()) return d(args);
        // The throw lands in the handler below, so the caller gets a logged exception and an empty
        // value.
        if (S().mainThread.load(std::memory_order_acquire) == 0)
            throw corelib::InvalidOperationException(
                "RunOnMainThread: no main thread is known yet, the call cannot be waited for.");
        // The deadline is fixed before the task is queued, so time spent in the queue counts. With
        // a sleep of 10 ms between polls, 15 s allows at most about 1500 of them.
        const int64_t deadline = corelib::Clock::Current().SteadyTicks() + TASK_WAIT_TICKS;
        TaskPtr task = AddTask(std::move(d), std::move(args));
        corelib::ThreadPool::BlockedScope waiting;  // the frame need not wait for this pool thread
        while (!task->hasRun()) {
            if (corelib::Clock::Current().SteadyTicks() >= deadline) {
                // Abandon() succeeds only on a pending task, so it settles the race with the
                // drain. If it wins, the task stays in the queue, but its later Do() does nothing.
                if (task->Abandon()) {
                    corelog::Error("RunOnMainThread timed out after 15 s: task " + std::to_string(task->id()) +
                                   " abandoned, it will not run.");
                    return {};
                }
                // The task had started before it could be abandoned. If it has finished by now,
                // its result is still returned; otherwise it is left to finish alone.
                if (task->hasRun()) break;
                corelog::Error("RunOnMainThread timed out after 15 s: task " + std::to_string(task->id()) +
                               " is running on the main thread, its result is dropped.");
                return {};
            }
            corelib::SleepMilliseconds(THREAD_WAIT_SLEEP);
        }
        return task->returnObject();
    } catch (...) {
        corelog::Exception(std::current_exception());
        return {};
    }
}

ThreadManager::TaskPtr ThreadManager::RunOnMainThreadAsync(TaskCall d, Args args) {
    if (!d) return nullptr;
    try {
        // Also taken while no main thread is recorded: unlike the blocking form, this one queues
        // the call and does not fail.
        if (!onMainThread()) return AddTask(std::move(d), std::move(args));
        auto task = std::make_shared<ThreadTask>(std::move(d), std::move(args));
        task->Do();
        return task;
    } catch (...) {
        corelog::Exception(std::current_exception());
        return nullptr;
    }
}

void ThreadManager::AddMainThreadUpdate(Listener listener) {
    if (!listener) return;
    QueueState& s = S();
    std::lock_guard lk(s.listenersLock);
    // Copies the list and swaps the copy in, because FrameStep() may be walking the old one
    // without the lock.
    auto next = s.listeners ? std::make_shared<std::vector<Listener>>(*s.listeners)
                            : std::make_shared<std::vector<Listener>>();
    next->push_back(std::move(listener));
    s.listeners = std::move(next);
    s.hasListeners.store(true, std::memory_order_release);
}

void ThreadManager::RemoveMainThreadUpdate(const Listener& listener) {
    QueueState& s = S();
    std::lock_guard lk(s.listenersLock);
    if (!s.listeners) return;
    // Searches from the end: removing A from A, B, A matches index 2 first and leaves A, B.
    for (std::size_t i = s.listeners->size(); i-- > 0;) {
        if ((*s.listeners)[i] == listener) {
            auto next = std::make_shared<std::vector<Listener>>(*s.listeners);
            next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
            if (next->empty())
                s.listeners.reset();
            else
                s.listeners = std::move(next);
            s.hasListeners.store(s.listeners != nullptr, std::memory_order_release);
            return;
        }
    }
}

void ThreadManager::FrameStep() {
    QueueState& s = S();
    // An idle frame costs one atomic read and never touches the lock. When the try-lock fails, the
    // tasks and the count stay as they are for a later frame.
    if (s.queued.load(std::memory_order_acquire) != 0) {
        std::unique_lock lk(s.lock, std::try_to_lock);
        if (lk.owns_lock()) {
            const std::size_t n = s.queue.size();
            // 33 queued tasks take the swap, 32 are moved into the cache slots. Either way the
            // lock is released before any task runs, since a task may call AddTask(), which takes
            // it.
            if (n > CACHE_SLOTS) {
                s.spare.swap(s.queue);
                // The spare has no capacity before the first large drain, so the queue would
                // otherwise start from nothing.
                if (s.queue.capacity() < CACHE_SLOTS) s.queue.reserve(CACHE_SLOTS);
                s.queued.store(0, std::memory_order_release);
                lk.unlock();
                // A task may post again from Do(); it lands in the queue, never in this batch.
                std::vector<ThreadTaskPtr> batch;
                batch.swap(s.spare);
                for (auto& task : batch) task->Do();
                batch.clear();
                // Hands the emptied vector back with its capacity, ready for the next large drain.
                batch.swap(s.spare);
            } else {
                for (std::size_t i = 0; i < n; ++i) s.cache[i] = std::move(s.queue[i]);
                s.queue.clear();
                s.queued.store(0, std::memory_order_release);
                lk.unlock();
                for (std::size_t i = 0; i < n; ++i) s.cache[i]->Do();
                // Drops the task references only after the whole batch has run.
                for (std::size_t i = 0; i < n; ++i) s.cache[i].reset();
            }
        }
    }
    if (!s.hasListeners.load(std::memory_order_acquire)) return;
    std::shared_ptr<const std::vector<Listener>> listeners;
    {
        std::lock_guard lk(s.listenersLock);
        // Takes a snapshot and calls it unlocked, so listeners may add or remove listeners. Such a
        // change shows from the next raise on: one removed during this raise can still be called.
        listeners = s.listeners;
    }
    if (listeners)
        for (const auto& l : *listeners)
            if (l.IsAvailable()) l();
}

std::size_t ThreadManager::QueuedCount() { return S().queued.load(std::memory_order_acquire); }

// Reads the slots without a lock, so call it on the main thread.
std::size_t ThreadManager::CacheSlotsInUse() {
    std::size_t n = 0;
    for (const auto& t : S().cache)
        if (t) ++n;
    return n;
}

const corelib::Type& ThreadManager::StaticType() {
    static const corelib::Type& t = RegisterModuleType("ThreadManager");
    return t;
}

}  // namespace vask
