#pragma once
// Frame time. The player advances it once per frame; real time comes from corelib::Clock, so
// tests install a FakeClock and never wait.

#include <cstdint>

#include "platform/corelib/Clock.h"

namespace torvex {

class Time {
public:
    // Scaled seconds of this frame (the fixed delta inside a fixed step).
    static float deltaTime() noexcept;
    static float unscaledDeltaTime() noexcept;
    static float fixedDeltaTime() noexcept;
    // Throws corelib::ArgumentOutOfRangeException for a value that is not positive.
    static void SetFixedDeltaTime(float seconds);
    // The largest scaled delta one frame feeds into fixed steps.
    static float maximumDeltaTime() noexcept;
    static void SetMaximumDeltaTime(float seconds);
    static float timeScale() noexcept;
    // Throws corelib::ArgumentOutOfRangeException for a negative or non-finite scale.
    static void SetTimeScale(float scale);
    // Frames begun since start-up (0 before the first frame).
    static int64_t frameCount() noexcept;
    // Scaled seconds since start-up at the start of this frame (the fixed time inside a step).
    static double time() noexcept;
    static double unscaledTime() noexcept;
    static double fixedTime() noexcept;
    // Seconds of the clock since the player started; runs on while paused or scaled to 0.
    static double realtimeSinceStartup() noexcept;
    static bool inFixedTimeStep() noexcept;
    // 100 ns ticks of the clock (monotonic), and local wall-clock time.
    static int64_t ticks() noexcept;
    static corelib::CivilTime LocalNow();

private:
    friend class Player;
    friend struct TimeDriver;
};

// Used by the player to move time forward.
struct TimeDriver {
    static void Reset();
    static void BeginFrame(float dt);
    // Number of fixed steps this frame's scaled delta pays for (after the accumulator).
    static int TakeFixedSteps();
    static void BeginFixedStep();
    static void EndFixedSteps();
};

}  // namespace torvex
