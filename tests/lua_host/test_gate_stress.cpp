/*
 * Loads the main state from many pool runs at once and checks that no main-thread call is lost,
 * repeated or answered to the wrong run. The runs block in RunM until the test's loop calls
 * Frame(), while the loop also competes with them for the gate to make its own beat. Totals are
 * read from Lua once no run is live.
 */
#include "test_worker_fixture.h"

namespace vask::test {
namespace {

class GateStressTest : public MainStateTest {};

// 64 runs on pool threads, each making 1,000 main-thread calls, while the main loop beats.
TEST_F(GateStressTest, EveryMainThreadCallOfEveryRunIsAnsweredExactlyOnce) {
    constexpr int kRuns = 64;
    constexpr int kCalls = 1000;
    Run(R"(
        calls, answers, mismatches, offMain, finished, beats = {}, {}, 0, 0, 0, 0
        function answer(i, j)
            if not ThreadManager.isMain then offMain = offMain + 1 end
            calls[i] = (calls[i] or 0) + 1
            return calls[i], j
        end
        function body(i, n)
            for j = 1, n do
                local count, echo = ThreadManager.RunM(answer, i, j)
                answers[i] = (answers[i] or 0) + 1
                if count ~= j or echo ~= j then mismatches = mismatches + 1 end
            end
            finished = finished + 1
        end
        function beat() beats = beats + 1 end
    )");
    Run("for i = 1, " + std::to_string(kRuns) + " do ThreadManager.Run(body, i, " + std::to_string(kCalls) + ") end");
    // No run can have finished yet: each needs 1000 answers from the main thread, which is still
    // here.
    ASSERT_EQ(LuaThreadManagerExtend::LiveCount(), static_cast<size_t>(kRuns));

    int skippedBeats = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (LuaThreadManagerExtend::LiveCount() != 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the runs did not finish";
        // Frames must keep coming, since they answer the queued RunM calls. The gate is tried
        // afterwards and released at the end of each pass, also on `continue`.
        Frame();
        // The beat: an entry that skips its frame when a run holds the main state.
        MainStateGate::TryGuard gate;
        if (!gate) {
            ++skippedBeats;
            continue;
        }
        state->CallByName("beat");
    }
    EXPECT_EQ(Eval("finished"), std::to_string(kRuns));
    EXPECT_EQ(Eval("mismatches"), "0");
    EXPECT_EQ(Eval("offMain"), "0");
    for (int i = 1; i <= kRuns; ++i) {
        EXPECT_EQ(Eval("calls[" + std::to_string(i) + "]"), std::to_string(kCalls)) << "run " << i;
        EXPECT_EQ(Eval("answers[" + std::to_string(i) + "]"), std::to_string(kCalls)) << "run " << i;
    }
    EXPECT_NE(Eval("beats"), "0");
    EXPECT_EQ(log->Count(" err :"), 0u);
    // Recorded but not checked, because the number depends on thread scheduling.
    RecordProperty("skippedBeats", skippedBeats);
}

}  // namespace
}  // namespace vask::test
