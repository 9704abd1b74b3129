/*
 * Tests how ThreadManager moves calls to the main thread and to the pool. SetUp records the test
 * thread as the main one, so a call made there runs at once, while a call from another thread is
 * queued until the test runs FrameStep, which drains the queue and raises the update event.
 * Blocking calls wait for that frame or time out; async calls hand back a ThreadTask to poll.
 * Because the test drives every frame itself, it must first wait until the other thread has queued
 * its call. Static state is reset around each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "CoreTestUtil.h"
#include "core/ThreadManager.h"
#include "core/VLogger.h"
#include "platform/corelib/ThreadPool.h"

namespace vask {
namespace {

using corelib::Value;
using torvex::LogType;

// Waits (by yielding, not by time) until another thread has queued n calls.
void WaitQueued(std::size_t n) {
    while (ThreadManager::QueuedCount() < n) std::this_thread::yield();
}

class ThreadManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadManager::ResetForTest();
        // Must follow the reset, which forgets the main thread; without it blocking calls fail and
        // nothing counts as being on the main thread.
        ThreadManager::RecordMainThread();
        VLogger::Install();  // failures are reported through the logger hook
    }
    void TearDown() override { ThreadManager::ResetForTest(); }
    test::LogCapture log;
};

TEST_F(ThreadManagerTest, FortyQueuedCallsRunInOneFrameInOrderWithoutTheCache) {
    std::vector<int> order;
    std::vector<std::size_t> cacheSeen;
    for (int i = 0; i < 40; ++i)
        ThreadManager::AddTask(
            [&, i](const ThreadManager::Args&) {
                order.push_back(i);
                // Sampled from inside the running call, because afterwards the cache reads 0 in
                // either case.
                cacheSeen.push_back(ThreadManager::CacheSlotsInUse());
                return Value();
            },
            {});
    EXPECT_EQ(ThreadManager::QueuedCount(), 40u);
    ThreadManager::FrameStep();
    ASSERT_EQ(order.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(order[i], i);
    for (auto n : cacheSeen) EXPECT_EQ(n, 0u) << "the cache must stay untouched for a large drain";
    EXPECT_EQ(ThreadManager::QueuedCount(), 0u);
}

TEST_F(ThreadManagerTest, SmallDrainUsesTheCacheAndClearsItAfterwards) {
    std::vector<std::size_t> cacheSeen;
    for (int i = 0; i < 5; ++i)
        ThreadManager::AddTask(
            [&](const ThreadManager::Args&) {
                cacheSeen.push_back(ThreadManager::CacheSlotsInUse());
                return Value();
            },
            {});
    ThreadManager::FrameStep();
    // Five samples of 5: the whole batch is moved into the cache before the first call runs, and
    // no slot is given back until the last one has finished.
    EXPECT_EQ(cacheSeen, std::vector<std::size_t>(5, 5u));
    EXPECT_EQ(ThreadManager::CacheSlotsInUse(), 0u);
}

TEST_F(ThreadManagerTest, ContendedFrameDrainsNothingButStillRaisesTheEvent) {
    int ran = 0, updates = 0;
    ThreadManager::AddMainThreadUpdate(ThreadManager::Listener::Keyed([&] { ++updates; }, corelib::DelegateKey::Of(nullptr, 1)));
    for (int i = 0; i < 3; ++i)
        ThreadManager::AddTask([&](const ThreadManager::Args&) { return Value(++ran); }, {});

    // Two signals fix the order: held tells that the worker owns the queue lock, and release lets
    // it go after the contended frame has been checked.
    std::promise<void> held, release;
    std::thread worker([&] {
        auto lock = ThreadManager::HoldQueueLockForTest();
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    // Must return although the lock is taken. If it waited for the lock the test would hang, since
    // release is set only further down.
    ThreadManager::FrameStep();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(updates, 1);
    release.set_value();
    // Joining, not just signalling, guarantees that the lock is free for the next frame, as it is
    // released when the worker's function ends.
    worker.join();

    ThreadManager::FrameStep();
    EXPECT_EQ(ran, 3);
    EXPECT_EQ(updates, 2);
}

TEST_F(ThreadManagerTest, BlockingCallFromAPoolThreadIsAnsweredByTheNextFrame) {
    std::promise<int> result;
    std::promise<bool> ranOnMain;
    ASSERT_TRUE(corelib::ThreadPool::Shared().Post([&] {
        result.set_value(ThreadManager::CallOnMainThread(
            [&](int a, int b) {
                ranOnMain.set_value(ThreadManager::onMainThread());
                return a * b;
            },
            6, 7));
    }));
    // A frame run before the call is queued would find nothing to drain, and the pool thread would
    // then wait for a frame that does not come.
    WaitQueued(1);
    ThreadManager::FrameStep();
    EXPECT_EQ(result.get_future().get(), 42);
    EXPECT_TRUE(ranOnMain.get_future().get());
    EXPECT_TRUE(log.Messages(LogType::Error).empty());
}

TEST_F(ThreadManagerTest, BlockingCallTimesOutOnTheFakeClockIsLoggedOnceAndNeverRuns) {
    test::FakeClockScope clock;
    std::atomic<bool> called{false};
    // Read before the waiter creates its task, so this is the id that the error message must name.
    const int32_t id = ThreadTask::PeekNextId();
    auto waiter = std::async(std::launch::async, [&] {
        return ThreadManager::CallOnMainThread([&] {
            called = true;
            return 5;
        });
    });
    WaitQueued(1);
    // The clock moves only after the call is queued, so the ticks count towards its wait. The two
    // steps add up to exactly TASK_WAIT_TICKS, which is already enough to time out.
    clock->AdvanceTicks(ThreadManager::TASK_WAIT_TICKS - 1);
    clock->AdvanceTicks(1);
    EXPECT_EQ(waiter.get(), 0);  // none becomes int's default
    const auto errors = log.Messages(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("task " + std::to_string(id) + " abandoned"), std::string::npos) << errors[0];

    // The abandoned call must not run late: its caller has returned, and the frame neither calls
    // it nor logs a second error.
    ThreadManager::FrameStep();
    EXPECT_FALSE(called);
    EXPECT_EQ(log.Messages(LogType::Error).size(), 1u);
}

TEST_F(ThreadManagerTest, BlockingCallWithoutAKnownMainThreadFailsAtOnce) {
    // Undoes the RecordMainThread of SetUp, leaving no thread that could answer a blocking call.
    ThreadManager::ResetForTest();
    bool called = false;
    Value v = ThreadManager::RunOnMainThread(
        [&](const ThreadManager::Args&) {
            called = true;
            return Value(1);
        },
        {});
    EXPECT_TRUE(v.IsNone());
    EXPECT_FALSE(called);
    // The call is refused before it is queued, so it cannot run later once a main thread is
    // recorded.
    EXPECT_EQ(ThreadManager::QueuedCount(), 0u);
    EXPECT_EQ(log.CountContaining("no main thread is known"), 1u);
    EXPECT_EQ(log.Entries().back().type, LogType::Exception);
    EXPECT_FALSE(ThreadManager::onMainThread());
}

TEST_F(ThreadManagerTest, OnTheMainThreadCallsRunAtOnce) {
    EXPECT_TRUE(ThreadManager::onMainThread());
    EXPECT_EQ(ThreadManager::CallOnMainThread([](int x) { return x + 1; }, 41), 42);
    // The exception does not reach the caller: it is logged, and the empty result turns into int's
    // default 0.
    EXPECT_EQ(ThreadManager::CallOnMainThread([]() -> int { throw corelib::InvalidOperationException("boom"); }), 0);
    EXPECT_EQ(log.CountContaining("boom"), 1u);
    EXPECT_EQ(log.Entries().back().type, LogType::Exception);

    auto task = ThreadManager::CallOnMainThreadAsync([](std::string s) { return s + "!"; }, std::string("hi"));
    ASSERT_TRUE(task);
    // On the main thread the async form runs the call before it returns, so the task comes back
    // finished and nothing is queued.
    EXPECT_TRUE(task->isDone());
    EXPECT_EQ(task->process(), 1.0f);
    EXPECT_EQ(task->returnObject().As<std::string>(), "hi!");
    EXPECT_EQ(ThreadManager::QueuedCount(), 0u);
    EXPECT_TRUE(ThreadManager::RunOnMainThread(nullptr, {}).IsNone());
    // A null call yields no task at all, so callers of the async form must be ready for a null
    // pointer.
    EXPECT_EQ(ThreadManager::RunOnMainThreadAsync(nullptr, {}), nullptr);
}

TEST_F(ThreadManagerTest, AsyncCallOffTheMainThreadIsQueued) {
    std::promise<ThreadManager::TaskPtr> queued;
    corelib::ThreadPool::Shared().Post(
        [&] { queued.set_value(ThreadManager::CallOnMainThreadAsync([] { return 3; })); });
    // Waits only until the pool thread has queued the call; the call itself still needs the frame
    // below.
    auto task = queued.get_future().get();
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->isDone());
    EXPECT_EQ(task->process(), 0.0f);
    ThreadManager::FrameStep();
    EXPECT_TRUE(task->isDone());
    EXPECT_EQ(task->returnObject().As<int32_t>(), 3);
}

TEST_F(ThreadManagerTest, TaskContract) {
    auto a = std::make_shared<ThreadTask>([](const ThreadTask::Args& args) { return Value(args.size()); },
                                          ThreadTask::Args{Value(1), Value(2)});
    auto b = std::make_shared<ThreadTask>(nullptr, ThreadTask::Args{});
    // Ids are handed out one by one at construction, even to a task without a call.
    EXPECT_EQ(b->id(), a->id() + 1);
    EXPECT_TRUE(b->isDone());  // no call: done from the start
    EXPECT_FALSE(a->isDone());
    EXPECT_FALSE(a->isTimeOut());
    EXPECT_EQ(a->processMsg(), "");
    a->Do();
    EXPECT_EQ(a->returnObject().As<uint64_t>(), 2u);
    a->Do();  // runs once
    EXPECT_TRUE(a->isDone());
    // A finished task can no longer be abandoned, and the refused attempt does not mark it as
    // timed out.
    EXPECT_FALSE(a->Abandon());
    EXPECT_FALSE(a->isTimeOut());
}

TEST_F(ThreadManagerTest, PoolFormsRunTasksAndSurviveExceptions) {
    auto task = ThreadManager::Call([](int x) { return x * 2; }, 21);
    while (!task->isDone()) std::this_thread::yield();
    EXPECT_EQ(task->returnObject().As<int32_t>(), 42);
    // Handing a finished task to the pool again is harmless, as its call runs only once.
    ThreadManager::Run(task);  // already run: nothing happens

    // True means only that the pool accepted the work. The exception is thrown later on the pool
    // thread and shows up in the log.
    EXPECT_TRUE(ThreadManager::Run([](const Value&) { throw corelib::InvalidOperationException("pool boom"); }, Value()));
    EXPECT_TRUE(log.WaitFor("pool boom"));

    auto failing = ThreadManager::Call([]() -> int { throw corelib::InvalidOperationException("task boom"); });
    EXPECT_TRUE(log.WaitFor("task boom"));
    while (!failing->isDone()) std::this_thread::yield();
    // A call that throws still finishes its task, so pollers do not wait forever; the result is
    // none.
    EXPECT_TRUE(failing->returnObject().IsNone());

    corelib::ThreadPool::Shared().SetRefuse(true);
    EXPECT_FALSE(ThreadManager::Run([](const Value&) {}, Value()));
    // The pool is shared by the whole process, so leaving it refusing would break later tests.
    corelib::ThreadPool::Shared().SetRefuse(false);
}

TEST_F(ThreadManagerTest, ListenersChangeFromManyThreadsWhileFramesRun) {
    std::atomic<int> raised{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // The keys stay distinct across threads because i is below 1000: thread 2 at step
                // 5 uses 2005. Each removal therefore hits only the thread's own listener.
                auto l = ThreadManager::Listener::Keyed([&] { ++raised; }, corelib::DelegateKey::Of(nullptr, t * 1000 + i));
                ThreadManager::AddMainThreadUpdate(l);
                ThreadManager::AddTask([](const ThreadManager::Args&) { return Value(); }, {});
                ThreadManager::RemoveMainThreadUpdate(l);
            }
        });
    }
    for (int f = 0; f < 100; ++f) ThreadManager::FrameStep();
    for (auto& th : threads) th.join();
    // Earlier frames may have met a held lock or run before the last calls were queued. With all
    // threads joined, this one drains whatever is left.
    ThreadManager::FrameStep();
    EXPECT_EQ(ThreadManager::QueuedCount(), 0u);
    const int before = raised;
    ThreadManager::FrameStep();
    EXPECT_EQ(raised, before);  // every listener was removed again
}

}  // namespace
}  // namespace vask
