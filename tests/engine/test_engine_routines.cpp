/*
 * Checks when coroutine-based routines run, wait and end. A component starts a routine, whose
 * first pass runs inside the start call; each later pass happens during a frame, once the yielded
 * wait is over. The tests count passes or note the frame in which a routine goes on, and compare
 * that with the expected number. Other tests end the owner, throw from inside a pass or drop the
 * routine, to show that it stops and lets go of what it holds.
 */
#include "engine/corelib_clock_guard.h"
#include "engine/engine_fixture.h"
#include "platform/corelib/Clock.h"
#include "platform/engine/Time.h"

namespace torvex::test {
namespace {

using Routines = EngineTest;

struct Host : ScriptComponent {
    std::vector<std::string> log;
    Routine Steps() {
        log.push_back("first");
        co_yield nullptr;
        log.push_back("second");
        co_yield nullptr;
        log.push_back("third");
    }
    // Never ends by itself, so a count that stops growing proves that the routine was stopped from
    // outside. The counter belongs to the caller and must outlive the routine.
    Routine Forever(int* passes) {
        for (;;) {
            ++*passes;
            co_yield nullptr;
        }
    }
};

TEST_F(Routines, FirstPassRunsInsideStartRoutine) {
    auto h = SceneObject::Create("a")->AddComponent<Host>();
    // Steps has three passes: the first runs here and one more in each of the two frames below.
    // The handle stops running in the same frame that logs the third entry.
    RoutineHandle r = h->StartRoutine(h->Steps());
    EXPECT_EQ(h->log, std::vector<std::string>{"first"});
    EXPECT_TRUE(r.IsRunning());
    Frame();
    EXPECT_EQ(h->log, (std::vector<std::string>{"first", "second"}));
    Frame();
    EXPECT_EQ(h->log.size(), 3u);
    EXPECT_FALSE(r.IsRunning());
}

// One way to end a routine. The passes field is the total expected, including the two made before
// kill is called.
struct DeathCase {
    const char* name;
    void (*kill)(Ref<Host>&);
    int passes;  // a deferred destroy lets the routine run once more in that frame
};

class RoutineDeath : public EngineTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(RoutineDeath, RoutineEndsWithItsComponent) {
    auto o = SceneObject::Create("a");
    auto h = o->AddComponent<Host>();
    int passes = 0;
    RoutineHandle r = h->StartRoutine(h->Forever(&passes));
    Frame();
    // One pass inside StartRoutine and one in the frame.
    EXPECT_EQ(passes, 2);
    GetParam().kill(h);
    // Two frames, so that a routine that survived the kill would push the count past every
    // expected value.
    Frame();
    Frame();
    EXPECT_EQ(passes, GetParam().passes);
    EXPECT_FALSE(r.IsRunning());
}

// Destroy is deferred, so the routine gets its third pass in the frame after the call, hence 3.
// The other four ways act at once and leave the count at 2. Disabling the component ends the
// routine here, just as deactivating its object does.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoutineDeath,
    ::testing::Values(DeathCase{"destroyComponent", [](Ref<Host>& h) { DestroyImmediate(h); }, 2},
                      DeathCase{"destroyObject", [](Ref<Host>& h) { Destroy(h->sceneObject()); }, 3},
                      DeathCase{"deactivate", [](Ref<Host>& h) { h->sceneObject()->SetActive(false); }, 2},
                      DeathCase{"disable", [](Ref<Host>& h) { h->SetEnabled(false); }, 2},
                      DeathCase{"stopAll", [](Ref<Host>& h) { h->StopAllRoutines(); }, 2}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Routines, StartOnInactiveObjectFailsAndLogs) {
    auto o = SceneObject::Create("a");
    auto h = o->AddComponent<Host>();
    o->SetActive(false);
    // Calling Steps only creates the routine. Its body does not run before the first step, so the
    // log stays empty when the start is refused.
    RoutineHandle r = h->StartRoutine(h->Steps());
    EXPECT_FALSE(r.IsRunning());
    EXPECT_TRUE(h->log.empty());
    EXPECT_EQ(CountLog(LogType::Error), 1u);
}

TEST_F(Routines, SelfDestroyInsideARoutineFinishesThePassAndEnds) {
    struct Self : ScriptComponent {
        // Points at a variable of the test, because the component is gone by the time the count is
        // checked.
        int* after = nullptr;
        int own = 0;
        Routine Run() {
            co_yield nullptr;
            DestroyImmediate(sceneObject());
            ++own;  // members stay usable until the pass ends
            ++*after;
            // The routine reaches this yield but is never resumed, so the increment below does not
            // run and the count stays at 1.
            co_yield nullptr;
            ++*after;
        }
    };
    int after = 0;
    auto s = SceneObject::Create("a")->AddComponent<Self>();
    s->after = &after;
    s->StartRoutine(s->Run());
    Frame();
    EXPECT_TRUE(s == nullptr);
    Frame();
    EXPECT_EQ(after, 1);
}

// A wait under test. The make function builds a routine that sets the given int once its wait is
// over, and dt is the length of each frame.
struct WaitCase {
    const char* name;
    std::function<Routine(int*)> make;
    float dt;
    int frameOfResume;  // frame (1-based) in whose run the routine passes its wait
};

class WaitKinds : public EngineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitKinds, ResumesOnTheExpectedFrame) {
    auto h = SceneObject::Create("a")->AddComponent<Host>();
    int resumed = 0;
    h->StartRoutine(GetParam().make(&resumed));
    int at = 0;
    // Stops at the first frame in which the routine got past its wait. The limit of 12 keeps a
    // broken wait from looping forever; at then stays 0, which matches no case.
    for (int f = 1; f <= 12 && !at; ++f) {
        Frame(GetParam().dt);
        if (resumed) at = f;
    }
    EXPECT_EQ(at, GetParam().frameOfResume);
}

// Both parameters are copied into the coroutine, but the int behind done must live until the wait
// is over.
Routine AfterSeconds(int* done, float s) {
    co_yield WaitSeconds{s};
    *done = 1;
}

// The frame numbers follow from dt. Waiting 0.3 seconds in steps of 0.1 ends in frame 3; at half
// time scale each frame adds only 0.05, so it takes 6. The waits for a fixed step and for the end
// of the frame are both over within the first frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaitKinds,
    ::testing::Values(WaitCase{"nextFrame",
                               [](int* d) -> Routine {
                                   co_yield nullptr;
                                   *d = 1;
                               },
                               0.1f, 1},
                      WaitCase{"seconds", [](int* d) { return AfterSeconds(d, 0.3f); }, 0.1f, 3},
                      WaitCase{"secondsHalfScale",
                               [](int* d) {
                                   // Set before the routine is returned, so the slower scale
                                   // already applies when the wait starts.
                                   Time::SetTimeScale(0.5f);
                                   return AfterSeconds(d, 0.3f);
                               },
                               0.1f, 6},
                      WaitCase{"fixedStep",
                               [](int* d) -> Routine {
                                   co_yield WaitFixedStep{};
                                   *d = 1;
                               },
                               0.02f, 1},
                      WaitCase{"endOfFrame",
                               [](int* d) -> Routine {
                                   co_yield WaitEndOfFrame{};
                                   *d = 1;
                               },
                               0.1f, 1},
                      WaitCase{"until",
                               [](int* d) -> Routine {
                                   co_yield WaitUntil{[] { return Time::frameCount() >= 4; }};
                                   *d = 1;
                               },
                               0.1f, 4},
                      WaitCase{"async",
                               [](int* d) -> Routine {
                                   auto op = std::make_shared<AsyncOperation>();
                                   // The callback needs its own id to remove itself, but the id
                                   // exists only after Add returns. The shared int is filled in
                                   // afterwards and keeps both sides looking at the same value.
                                   auto id = std::make_shared<uint64_t>();
                                   *id = FrameServices::Add(FramePhase::Input, "complete", [op, id] {
                                       // Completes the operation in the input phase of frame 2,
                                       // and the waiting routine is expected to go on in that same
                                       // frame.
                                       if (Time::frameCount() != 2) return;
                                       op->Complete();
                                       FrameServices::Remove(*id);
                                   });
                                   co_yield op;
                                   *d = 1;
                               },
                               0.1f, 2},
                      WaitCase{"childRoutine",
                               [](int* d) -> Routine {
                                   // Static, so the pointer given to the child stays valid
                                   // whatever happens to the parent. Copying the child's result
                                   // shows that the child really finished first: its own wait
                                   // covers two frames, and the parent goes on in the third.
                                   static int childDone = 0;
                                   co_yield AfterSeconds(&childDone, 0.2f);
                                   *d = childDone;
                               },
                               0.1f, 3}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Routines, RealSecondsFollowTheInstalledClock) {
    auto clock = std::make_shared<corelib::FakeClock>();
    ClockGuard guard(clock);
    // Must follow the clock change, so that real time is counted from the fake clock. The final
    // reading of 1.1 is the sum of the two advances.
    TimeDriver::Reset();
    auto h = SceneObject::Create("a")->AddComponent<Host>();
    int done = 0;
    // The pointer goes in as a parameter and not as a capture. Captures live in the lambda object,
    // which is gone after this statement, while parameters are copied into the coroutine.
    h->StartRoutine([](int* d) -> Routine {
        co_yield WaitRealSeconds{1.0f};
        *d = 1;
    }(&done));
    // With game time frozen, only the clock can end the wait. The first two frames add up to 1.0
    // in dt but only 0.6 on the clock, so the routine must still be waiting.
    Time::SetTimeScale(0.0f);
    Frame(0.5f);
    clock->AdvanceSeconds(0.6);
    Frame(0.5f);
    EXPECT_EQ(done, 0);
    clock->AdvanceSeconds(0.5);
    Frame(0.5f);
    EXPECT_EQ(done, 1);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 1.1, 1e-9);
}

TEST_F(Routines, ExceptionInRoutineIsLoggedAndEndsIt) {
    auto h = SceneObject::Create("a")->AddComponent<Host>();
    // The throw happens in the second pass, inside Frame. It must not escape from there: the
    // routine ends and exactly one exception is logged.
    RoutineHandle r = h->StartRoutine([]() -> Routine {
        co_yield nullptr;
        throw corelib::FormatException("bad");
    }());
    Frame();
    EXPECT_FALSE(r.IsRunning());
    EXPECT_EQ(CountLog(LogType::Exception), 1u);
}

// Uses a routine without the engine fixture, stepping it by hand.
TEST(RoutineManual, StepsAndReleasesItsLocalsWhenDropped) {
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    // The shared pointer is moved into the coroutine's parameter, so the suspended routine becomes
    // its only owner and the weak pointer shows how long that lasts.
    Routine r = [](std::shared_ptr<int> keep) -> Routine {
        ++*keep;
        co_yield nullptr;
        ++*keep;
        co_yield nullptr;
    }(std::move(alive));
    EXPECT_TRUE(r.Step());
    EXPECT_EQ(*watch.lock(), 1);
    // Replacing the routine destroys the suspended coroutine together with its parameters,
    // although it never ran to its end.
    r = Routine();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace torvex::test
