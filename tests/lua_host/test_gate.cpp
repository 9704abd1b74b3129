/*
 * Pins down the locking rules of MainStateGate: how nested entries count, what giving the gate up
 * mid-hold restores, which entries are timed and how threads exclude each other. The tests share
 * the one Instance(), so each brings its own entries back to zero before it ends. Since the
 * holding thread can re-enter, whether the gate is open to others is probed from a second thread.
 * Promises and a Latch fix the order between threads where a check depends on it.
 */
#include "test_worker_fixture.h"

namespace vask::test {
namespace {

class GateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadManager::ResetForTest();
        ThreadManager::RecordMainThread();
    }
    void TearDown() override { ThreadManager::ResetForTest(); }

    // TryEnter from another thread.
    static bool OtherThreadTakes(MainStateGate& gate) {
        // On the calling thread TryEnter would succeed by re-entry while it holds the gate, so the
        // probe needs its own thread. `took` is read only after the join.
        bool took = false;
        std::thread t([&] {
            took = gate.TryEnter();
            if (took) gate.Leave();
        });
        t.join();
        return took;
    }
};

TEST_F(GateTest, IsReentrantOnTheHoldingThread) {
    MainStateGate& gate = MainStateGate::Instance();
    gate.Enter();
    EXPECT_TRUE(gate.TryEnter());
    gate.Leave();
    EXPECT_TRUE(gate.HeldByCurrentThread());
    EXPECT_FALSE(OtherThreadTakes(gate));
    // Two entries need two leaves: the first went from two levels to one, and this one opens the
    // gate.
    gate.Leave();
    EXPECT_FALSE(gate.IsHeld());
    EXPECT_TRUE(OtherThreadTakes(gate));
}

TEST_F(GateTest, UnlockedLetsAnotherThreadInAndRestoresEveryLevel) {
    MainStateGate& gate = MainStateGate::Instance();
    MainStateGate::Guard outer(gate);
    MainStateGate::Guard inner(gate);
    {
        MainStateGate::Unlocked unlocked(nullptr, gate);
        EXPECT_FALSE(gate.IsHeld());
        EXPECT_TRUE(OtherThreadTakes(gate));
    }
    EXPECT_TRUE(gate.HeldByCurrentThread());
    // Goes from two levels to one, so the gate stays held. Had Unlocked restored a single level,
    // it would be open here.
    gate.Leave();
    EXPECT_TRUE(gate.HeldByCurrentThread()) << "two levels came back";
    gate.Enter();  // balance the inner guard
}

TEST_F(GateTest, UnlockedDoesNothingForAThreadThatHoldsNoGate) {
    MainStateGate& gate = MainStateGate::Instance();
    std::promise<void> held, done;
    std::thread holder([&] {
        MainStateGate::Guard g(gate);
        held.set_value();
        done.get_future().wait();
    });
    // The holder must be inside before Unlocked is built, or the check below could meet an open
    // gate.
    held.get_future().wait();
    {
        MainStateGate::Unlocked unlocked(nullptr, gate);
        EXPECT_TRUE(gate.IsHeld()) << "someone else's hold stays";
    }
    EXPECT_FALSE(gate.HeldByCurrentThread());
    done.set_value();
    holder.join();
}

TEST_F(GateTest, TimedMainEntriesCountFromTheOutermostEntryOfTheMainThread) {
    MainStateGate& gate = MainStateGate::Instance();
    gate.Enter();
    gate.TimeMainEntries();
    const int64_t since = gate.mainEntrySince();
    EXPECT_NE(since, 0) << "the entry held while timing starts counts from now";
    {
        MainStateGate::Guard nested(gate);
        EXPECT_EQ(gate.mainEntrySince(), since) << "a nested entry keeps the outermost time";
    }
    // The nested guard is gone, so this leaves the outermost level and the time returns to 0, the
    // value while no main-thread entry is timed.
    gate.Leave();
    EXPECT_EQ(gate.mainEntrySince(), 0);
    std::thread pool([&] {
        MainStateGate::Guard g(gate);
        EXPECT_EQ(gate.mainEntrySince(), 0) << "pool-thread entries are not timed";
    });
    pool.join();
    {
        MainStateGate::TryGuard g(gate);
        ASSERT_TRUE(g.owns());
        EXPECT_NE(gate.mainEntrySince(), 0);
    }
    EXPECT_EQ(gate.mainEntrySince(), 0);
}

TEST_F(GateTest, AWaitingEntryGetsInWhenTheHolderLeaves) {
    MainStateGate& gate = MainStateGate::Instance();
    std::promise<void> held;
    Latch release;
    std::thread holder([&] {
        gate.Enter();
        held.set_value();
        release.Wait();
        gate.Leave();
    });
    held.get_future().wait();
    MainStateGate::TryGuard skipped(gate);
    EXPECT_FALSE(skipped.owns()) << "an entry that can skip a frame skips";
    // Another thread opens the latch because this one is about to block in Guard. The holder may
    // leave before or after that wait begins, and either order must let the entry in.
    std::thread opener([&] { release.Open(); });
    {
        MainStateGate::Guard waited(gate);
        EXPECT_TRUE(gate.HeldByCurrentThread());
    }
    opener.join();
    holder.join();
}

// Many threads taking the gate every way at once: one holder at a time, every entry served,
// nobody left asleep at an open gate (a lost wake-up hangs this test).
TEST_F(GateTest, EntriesOfEveryKindExcludeEachOtherAndAllGetIn) {
    MainStateGate& gate = MainStateGate::Instance();
    constexpr int kThreads = 6;
    constexpr int kRounds = 4000;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<long> entries{0};
    const auto hold = [&] {
        // fetch_add returns the earlier count, so anything but 0 means another thread is between
        // here and the fetch_sub.
        if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
        entries.fetch_add(1);
        inside.fetch_sub(1);
    };
    const auto work = [&](int seed) {
        for (int i = 0; i < kRounds; ++i) {
            // The seed shifts the cycle so that the threads do not all start on the same kind of
            // entry. Over 4000 rounds each thread meets each case 1000 times.
            switch ((i + seed) % 4) {
            case 0: {
                MainStateGate::Guard g(gate);
                hold();
                MainStateGate::Guard again(gate);  // re-entry
                break;
            }
            case 1:
                if (MainStateGate::TryGuard g(gate); g) hold();
                break;
            case 2:
                if (gate.EnterFor(std::chrono::milliseconds(50))) {
                    hold();
                    gate.Leave();
                }
                break;
            default: {
                MainStateGate::Guard g(gate);
                // Destroyed before `g`, so the gate is taken back before `g` leaves it.
                MainStateGate::Unlocked u(nullptr, gate);  // hands it over mid-hold
                break;
            }
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t) pool.emplace_back(work, t + 1);
    work(0);  // the main thread takes part
    for (auto& t : pool) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    // Only case 0 is certain to reach hold(): TryGuard can fail, EnterFor can time out and the
    // last case never calls it. That guarantees 4000 / 4 = 1000 entries per thread, 7000 for the 7
    // threads.
    EXPECT_GE(entries.load(), static_cast<long>(kRounds / 4 * (kThreads + 1)));
    EXPECT_FALSE(gate.IsHeld());
}

}  // namespace
}  // namespace vask::test
