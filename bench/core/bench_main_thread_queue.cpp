// 1,000,000 main-thread posts from 8 pool threads, drained by the per-frame step, against a
// plain std::mutex + std::deque queue drained the same way in the same run.

#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>

#include "core/ThreadManager.h"
#include "platform/corelib/ThreadPool.h"

namespace {

constexpr int kProducers = 8;
constexpr int64_t kPosts = 1'000'000;
// 1,000,000 / 8 = 125,000 with no remainder. The counts must divide evenly: a rounded-down share
// would leave done short of kPosts, and RunOnce would never return.
constexpr int64_t kPerProducer = kPosts / kProducers;

// Created once and reused, so thread start-up is not paid in each run. It needs at least
// kProducers threads, because each task blocks on the latch until the others have arrived.
corelib::ThreadPool& Producers() {
    static corelib::ThreadPool pool(kProducers);
    return pool;
}

// Runs `post` kPerProducer times on each of the 8 pool threads while `drain` runs on this thread
// until `done` reaches kPosts.
template <class Post, class Drain>
int64_t RunOnce(Post post, Drain drain, const std::atomic<int64_t>& done) {
    // One more than the producers, for the draining thread. A latch works only once, so each run
    // makes its own.
    std::latch start(kProducers + 1);
    for (int p = 0; p < kProducers; ++p)
        Producers().Post([&] {
            // Holds the early threads back so that the producers start posting together and
            // contend for the queue.
            start.arrive_and_wait();
            for (int64_t i = 0; i < kPerProducer; ++i) post();
        });
    start.arrive_and_wait();
    // Counts drain passes, including those that find the queue empty, since the loop spins without
    // waiting.
    int64_t frames = 0;
    while (done.load(std::memory_order_relaxed) < kPosts) {
        drain();
        ++frames;
    }
    return frames;
}

void BM_ThreadManagerQueue(benchmark::State& state) {
    vask::ThreadManager::ResetForTest();
    // FrameStep is called from this thread, so this is the one to record as main, after the reset
    // and before the first post.
    vask::ThreadManager::RecordMainThread();
    int64_t frames = 0;
    for (auto _ : state) {
        std::atomic<int64_t> done{0};
        frames += RunOnce([&] { vask::ThreadManager::CallOnMainThreadAsync([&] { done.fetch_add(1, std::memory_order_relaxed); }); },
                          [] { vask::ThreadManager::FrameStep(); }, done);
        if (done.load() != kPosts) state.SkipWithError("posts lost");
    }
    // Reported as an average: 500 passes over 5 iterations show as 100.
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kPosts);
    vask::ThreadManager::ResetForTest();
}

void BM_MutexDequeBaseline(benchmark::State& state) {
    std::mutex lock;
    std::deque<std::function<void()>> queue;
    int64_t frames = 0;
    for (auto _ : state) {
        std::atomic<int64_t> done{0};
        frames += RunOnce(
            [&] {
                // The function object is built before the lock is taken, so the lock covers only
                // the push.
                std::function<void()> f = [&] { done.fetch_add(1, std::memory_order_relaxed); };
                std::lock_guard lk(lock);
                queue.push_back(std::move(f));
            },
            [&] {
                // Swapping takes the whole queue in one short locked step. The calls then run
                // without the lock, so producers can keep posting; what they add waits for the
                // next drain.
                std::deque<std::function<void()>> batch;
                {
                    std::lock_guard lk(lock);
                    batch.swap(queue);
                }
                for (auto& f : batch) f();
            },
            done);
        if (done.load() != kPosts) state.SkipWithError("posts lost");
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kPosts);
}

// As BM_MutexDequeBaseline, but every post makes a shared task object with a serial number, as a
// posted call must (the caller gets the task back to wait on or read).
void BM_MutexDequeOfTasksBaseline(benchmark::State& state) {
    // The counter sits in a static function because a local class cannot have static data members.
    // Ids start at 1 and run on across iterations, which stays far below the int32_t limit at a
    // million per iteration.
    struct Task {
        explicit Task(std::function<void()> f) : call(std::move(f)), id(NextId().fetch_add(1, std::memory_order_relaxed)) {}
        static std::atomic<int32_t>& NextId() {
            static std::atomic<int32_t> next{1};
            return next;
        }
        std::function<void()> call;
        int32_t id;
    };
    std::mutex lock;
    std::deque<std::shared_ptr<Task>> queue;
    int64_t frames = 0;
    for (auto _ : state) {
        std::atomic<int64_t> done{0};
        frames += RunOnce(
            [&] {
                // The allocation and the serial number are also taken outside the lock. The queue
                // stores a second owner, so the task lives on after this lambda's own reference is
                // gone.
                auto task = std::make_shared<Task>([&] { done.fetch_add(1, std::memory_order_relaxed); });
                std::lock_guard lk(lock);
                queue.push_back(task);
            },
            [&] {
                std::deque<std::shared_ptr<Task>> batch;
                {
                    std::lock_guard lk(lock);
                    batch.swap(queue);
                }
                for (auto& t : batch) t->call();
            },
            done);
        if (done.load() != kPosts) state.SkipWithError("posts lost");
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kPosts);
}

// Much of the work happens on the pool threads, which the default CPU time of the calling thread
// would miss, hence wall-clock time. The iteration count is fixed at 5, or 5,000,000 posts, for
// each of the three queues.
BENCHMARK(BM_MutexDequeOfTasksBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MutexDequeBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ThreadManagerQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
