// The deterministic player clock: real time follows the frames, and pool work given in a frame
// is in by the next.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/corelib/ThreadPool.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "support/SteppedPlayer.h"

namespace torvex::test {
namespace {

TEST(FrameClockTest, RealTimeAdvancesByExactlyEachFramesStep) {
    corelib::Clock* before = &corelib::Clock::Current();
    {
        vask::test::SteppedPlayer p;
        struct Waiter : ScriptComponent {
            int64_t doneAt = 0;
            void Start() override {
                StartRoutine([](Waiter* self) -> Routine {
                    co_yield WaitRealSeconds{0.15f};  // from 0.1 s, in frame 1
                    self->doneAt = Time::frameCount();
                }(this));
            }
        };
        auto w = SceneObject::Create("w")->AddComponent<Waiter>();
        Time::SetTimeScale(0.5f);
        // Steps that are not whole ticks (1/60 s) must not drift either.
        const float steps[] = {0.1f, 0.1f, 0.1f, 1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f};
        double total = 0.0;
        for (float dt : steps) {
            p.Frame(dt);
            total += dt;
            EXPECT_NEAR(Time::realtimeSinceStartup(), total, 1e-7);
            EXPECT_NEAR(Time::realtimeSinceStartup(), Time::unscaledTime(), 1e-7);
        }
        EXPECT_NEAR(Time::time(), total * 0.5, 1e-6);
        EXPECT_EQ(w->doneAt, 3);  // 0.3 s of real time is the first frame past 0.25 s
        EXPECT_EQ(p.clock().UnixMilliseconds(), FrameClock::kStartUnixMilliseconds + 350);
        EXPECT_EQ(Time::LocalNow().year, 2024);
        EXPECT_EQ(&corelib::Clock::Current(), &p.clock());
    }
    EXPECT_EQ(&corelib::Clock::Current(), before);
}

TEST(FrameClockTest, PoolWorkGivenInAFrameIsDoneBeforeTheNext) {
    vask::test::SteppedPlayer p;
    struct Poster : ScriptComponent {
        std::shared_ptr<std::atomic<int>> done = std::make_shared<std::atomic<int>>(0);
        int postedIn = 0;
        void Update() override {
            if (Time::frameCount() != 2) return;
            auto d = done;
            corelib::ThreadPool::Shared().Post([d] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                ++*d;
            });
        }
    };
    auto c = SceneObject::Create("poster")->AddComponent<Poster>();
    p.Frames(2, 0.02f);
    EXPECT_EQ(c->done->load(), 1);
}

}  // namespace
}  // namespace torvex::test
