/*
 * Checks the corelib ThreadPool from acceptance of work to shutdown. Post hands over a task and
 * reports acceptance as a bool, while Submit returns a future that carries the result, the task's
 * exception or the refusal. Tests that depend on timing use latches, atomic flags or Shutdown,
 * which drains the queue, to bring the pool into a known state before they assert. The handler for
 * exceptions escaping posted tasks is set through a static call, so tests that change it put it
 * back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/corelib/ThreadPool.h"

using namespace corelib;

namespace {

// Installs a handler that records what escaped Post()ed tasks; restores the default after.
class CapturedUnhandled {
public:
    // The handler keeps a pointer to this object, so the object must outlive the tasks that may
    // report to it. Tests declare it before the pool, which is then destroyed first.
    CapturedUnhandled() {
        ThreadPool::SetUnhandledHandler([this](std::exception_ptr e) {
            std::string text;
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                text = ex.what();
            } catch (...) {
                text = "?";
            }
            // Only the append is done under the lock, since two workers may report at the same
            // moment.
            std::lock_guard lock(mutex_);
            messages_.push_back(text);
        });
    }
    ~CapturedUnhandled() { ThreadPool::SetUnhandledHandler(nullptr); }
    // Returns a copy made under the lock, so the caller can read it while further reports arrive.
    std::vector<std::string> Messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

}  // namespace

TEST(ThreadPool, DefaultCountIsAtLeastTwo) {
    EXPECT_GE(ThreadPool::DefaultThreadCount(), 2u);
    ThreadPool pool;
    EXPECT_EQ(pool.ThreadCount(), ThreadPool::DefaultThreadCount());
    ThreadPool three(3);
    EXPECT_EQ(three.ThreadCount(), 3u);
}

TEST(ThreadPool, SubmitCarriesResultsAndExceptions) {
    ThreadPool pool(2);
    auto value = pool.Submit([] { return 6 * 7; });
    auto text = pool.Submit([] { return std::string("done"); });
    auto nothing = pool.Submit([] {});
    auto ours = pool.Submit([]() -> int { throw ArgumentException("bad value", "x"); });
    auto foreign = pool.Submit([]() -> int { throw std::runtime_error("boom"); });

    EXPECT_EQ(value.get(), 42);
    EXPECT_EQ(text.get(), "done");
    EXPECT_NO_THROW(nothing.get());
    try {
        // The exception arrives with its own type and its parameter name intact, not reduced to a
        // base class or a message.
        ours.get();
        FAIL() << "expected ArgumentException";
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "bad value");
        EXPECT_EQ(e.ParamName(), "x");
    }
    EXPECT_THROW(foreign.get(), std::runtime_error);
}

TEST(ThreadPool, SubmitTakesMoveOnlyCallables) {
    ThreadPool pool(2);
    auto owned = std::make_unique<int>(5);
    // The lambda owns a unique_ptr and so cannot be copied; a Submit that stored it directly in a
    // std::function would not compile.
    auto result = pool.Submit([p = std::move(owned)] { return *p + 1; });
    EXPECT_EQ(result.get(), 6);
}

TEST(ThreadPool, TasksRunOnPoolThreads) {
    ThreadPool pool(2);
    ThreadPool other(2);
    EXPECT_FALSE(pool.IsPoolThread());
    // Membership is tested per pool: a worker of one pool is a stranger to another.
    auto seen = pool.Submit([&] {
        return std::make_pair(pool.IsPoolThread(), other.IsPoolThread());
    });
    auto [inPool, inOther] = seen.get();
    EXPECT_TRUE(inPool);
    EXPECT_FALSE(inOther);
    auto workerId = pool.Submit([] { return CurrentThreadId(); }).get();
    EXPECT_NE(workerId, CurrentThreadId());
    EXPECT_EQ(CurrentThreadId(), CurrentThreadId());
}

TEST(ThreadPool, ThrowingPostedTaskIsReportedAndPoolGoesOn) {
    CapturedUnhandled captured;
    ThreadPool pool(2);
    ASSERT_TRUE(pool.Post([] { throw InvalidOperationException("task failed"); }));
    ASSERT_TRUE(pool.Post([] { throw 7; }));
    // A later task still has to run after two others have thrown, which shows that their
    // exceptions did not stop the pool.
    EXPECT_EQ(pool.Submit([] { return 1; }).get(), 1);
    pool.Shutdown();  // drains, so both reports are in
    auto messages = captured.Messages();
    ASSERT_EQ(messages.size(), 2u);
    // With two workers the reports may come in either order, so they are compared as a multiset.
    // The thrown int is no std::exception and is recorded as "?".
    std::multiset<std::string> got(messages.begin(), messages.end());
    EXPECT_EQ(got, (std::multiset<std::string>{"task failed", "?"}));
}

// An exception that leaves a thread's function ends the process, so the worker has to contain what
// the handler throws as well as what the task throws.
TEST(ThreadPool, ThrowingHandlerDoesNotKillWorker) {
    ThreadPool::SetUnhandledHandler([](std::exception_ptr) { throw std::runtime_error("handler"); });
    ThreadPool pool(2);
    EXPECT_TRUE(pool.Post([] { throw std::runtime_error("task"); }));
    EXPECT_EQ(pool.Submit([] { return 3; }).get(), 3);
    pool.Shutdown();
    ThreadPool::SetUnhandledHandler(nullptr);
}

TEST(ThreadPool, RefusalIsReportedAndNothingRuns) {
    ThreadPool pool(2);
    std::atomic<int> ran{0};
    pool.SetRefuse(true);
    EXPECT_FALSE(pool.Post([&] { ++ran; }));
    // Submit does not throw on refusal; the error waits in the future, and the callable is not
    // run.
    auto refused = pool.Submit([&] { ++ran; return 1; });
    EXPECT_THROW(refused.get(), InvalidOperationException);
    pool.SetRefuse(false);
    EXPECT_TRUE(pool.Post([&] { ++ran; }));
    // Waits for the accepted task, so the counter is final when read. It must be 1, from the one
    // Post made after refusal was switched off.
    pool.Shutdown();
    EXPECT_EQ(ran.load(), 1);
}

TEST(ThreadPool, EmptyTaskIsAnArgumentError) {
    ThreadPool pool(2);
    EXPECT_THROW(pool.Post(std::function<void()>()), ArgumentNullException);
}

TEST(ThreadPool, ShutdownDrainsQueuedWorkThenRefuses) {
    ThreadPool pool(2);
    // While the latch is closed both workers are stuck in wait(), so the hundred tasks posted next
    // cannot start.
    std::latch gate(1);
    std::atomic<int> ran{0};
    // Hold both workers so the rest stays queued.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(pool.Post([&] { gate.wait(); }));
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(pool.Post([&] { ++ran; }));

    // Shutdown blocks until the queue is drained, so it needs a thread of its own. This thread
    // waits for the flag, checks that new work is refused while old work is still queued, and only
    // then opens the gate.
    std::thread stopper([&] { pool.Shutdown(); });
    while (!pool.IsShuttingDown()) std::this_thread::yield();
    EXPECT_FALSE(pool.Post([&] { ++ran; }));
    EXPECT_THROW(pool.Submit([] { return 0; }).get(), InvalidOperationException);
    gate.count_down();
    stopper.join();

    EXPECT_EQ(ran.load(), 100);
    EXPECT_EQ(pool.PendingCount(), 0u);
    EXPECT_NO_THROW(pool.Shutdown());  // idempotent
}

// A worker that waited for its own pool to finish would wait for itself. The call throws instead,
// and the exception reaches the test through the future.
TEST(ThreadPool, ShutdownFromOwnThreadIsRefused) {
    ThreadPool pool(2);
    auto attempt = pool.Submit([&] { pool.Shutdown(); });
    EXPECT_THROW(attempt.get(), InvalidOperationException);
}

TEST(ThreadPool, ManyConcurrentPostsEachRunOnce) {
    constexpr int kPosters = 8;
    constexpr int kPerPoster = 2000;
    ThreadPool pool(4);
    // Sized once at the start, because atomics can be neither copied nor moved when a vector
    // grows.
    std::vector<std::atomic<int>> hits(kPosters * kPerPoster);
    std::atomic<int> accepted{0};
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, p] {
            for (int i = 0; i < kPerPoster; ++i) {
                // Gives each post its own slot: poster 3 at i = 5 uses 6005. A lost task leaves a
                // 0 there and a repeated one leaves a 2.
                int slot = p * kPerPoster + i;
                // The slot is captured by value because the loop has moved on, or ended, by the
                // time the task runs.
                if (pool.Post([&hits, slot] { hits[slot].fetch_add(1); })) ++accepted;
            }
        });
    }
    for (auto& t : posters) t.join();
    pool.Shutdown();
    EXPECT_EQ(accepted.load(), kPosters * kPerPoster);
    for (std::size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i].load(), 1) << "slot " << i;
}

TEST(ThreadPool, TasksMayPostMoreWork) {
    ThreadPool pool(2);
    std::promise<int> inner;
    auto innerResult = inner.get_future();
    ASSERT_TRUE(pool.Post([&] {
        // This Post is made on a worker while the outer task is still running. A pool that held
        // its queue lock during a task would hang here.
        EXPECT_TRUE(pool.Post([&] { inner.set_value(9); }));
    }));
    EXPECT_EQ(innerResult.get(), 9);
}

TEST(ThreadPool, SharedPoolIsOneInstance) {
    ThreadPool& a = ThreadPool::Shared();
    EXPECT_EQ(&a, &ThreadPool::Shared());
    EXPECT_GE(a.ThreadCount(), 2u);
    EXPECT_TRUE(a.Submit([] { return ThreadPool::Shared().IsPoolThread(); }).get());
}

// At exit the shared pool runs what is queued, and a Post() after that is refused.
TEST(ThreadPoolDeathTest, SharedPoolDrainsAtExit) {
    // This style starts the test program anew for the child. A plain fork would copy a shared pool
    // used by earlier tests without its worker threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Static destructors and exit handlers run in reverse order of registration, so the static
    // object has to come before the first use of the shared pool to be destroyed after it. The
    // latch holds every worker until the last task is queued. std::exit does not unwind the stack,
    // so the latch still exists while workers leave wait().
    EXPECT_EXIT(
        {
            struct LatePoster {
                ~LatePoster() {
                    if (!ThreadPool::Shared().Post([] {})) std::fputs("late post refused\n", stderr);
                }
            };
            static LatePoster late;  // destroyed after the pool's exit handler ran
            ThreadPool& pool = ThreadPool::Shared();
            std::latch gate(1);
            for (std::size_t i = 0; i < pool.ThreadCount(); ++i) pool.Post([&gate] { gate.wait(); });
            pool.Post([] { std::fputs("queued task ran\n", stderr); });
            gate.count_down();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "queued task ran\n(.|\n)*late post refused");
}

TEST(ThreadPool, SleepRejectsNegativeTime) {
    EXPECT_THROW(SleepMilliseconds(-1), ArgumentOutOfRangeException);
    EXPECT_NO_THROW(SleepMilliseconds(0));
}

TEST(ThreadPool, WaitIdleCoversRunningTasksAndIsBounded) {
    ThreadPool pool(2);
    // A bound of 0 only looks at the current state, and a pool that was given nothing is idle.
    EXPECT_TRUE(pool.WaitIdle(0));
    std::atomic<bool> release{false};
    std::atomic<int> done{0};
    // A task that is taken but not finished keeps the pool busy, also with an empty queue.
    pool.Post([&] {
        while (!release.load()) std::this_thread::yield();
        ++done;
    });
    while (pool.PendingCount() != 0) std::this_thread::yield();
    // The queue is empty but the first task is still spinning, so the wait must run into its bound
    // and return false.
    EXPECT_FALSE(pool.WaitIdle(20));
    release = true;
    pool.Post([&] { ++done; });
    EXPECT_TRUE(pool.WaitIdle(10'000));
    EXPECT_EQ(done.load(), 2);
    bool threw = false;
    // WaitIdle on the pool's own thread throws even with a bound of 0, since the calling task
    // itself keeps the pool busy. get() ensures that the flag is written before it is read.
    pool.Submit([&] {
            try {
                pool.WaitIdle(0);
            } catch (const InvalidOperationException&) {
                threw = true;
            }
            return 0;
        })
        .get();
    EXPECT_TRUE(threw);

    // A task waiting for this thread inside a BlockedScope does not hold WaitIdle up (it would
    // wait out the bound, and fail, otherwise).
    std::atomic<bool> answered{false};
    // Set inside the scope, so once this thread sees it the task is already marked as blocked and
    // the next WaitIdle has to leave it out.
    std::atomic<bool> waiting{false};
    pool.Post([&] {
        ThreadPool::BlockedScope blocked;
        waiting = true;
        while (!answered.load()) std::this_thread::yield();
    });
    while (!waiting.load()) std::this_thread::yield();
    // Must return true although the task is still looping, because the flag it waits for is set
    // only on the next line.
    EXPECT_TRUE(pool.WaitIdle(60'000));
    answered = true;
    EXPECT_TRUE(pool.WaitIdle(60'000));
}
