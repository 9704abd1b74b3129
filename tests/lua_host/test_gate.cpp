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
    held.get_future().wait();
    {
        MainStateGate::Unlocked unlocked(nullptr, gate);
        EXPECT_TRUE(gate.IsHeld()) << "someone else's hold stays";
    }
    EXPECT_FALSE(gate.HeldByCurrentThread());
    done.set_value();
    holder.join();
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
    std::thread opener([&] { release.Open(); });
    {
        MainStateGate::Guard waited(gate);
        EXPECT_TRUE(gate.HeldByCurrentThread());
    }
    opener.join();
    holder.join();
}

}  // namespace
}  // namespace vask::test
