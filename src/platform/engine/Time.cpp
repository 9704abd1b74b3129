/*
 * Keeps the frame clock: scaled, unscaled and fixed time in one shared state. For each frame
 * BeginFrame adds the frame's delta, TakeFixedSteps turns the accumulated scaled time into a
 * number of steps, BeginFixedStep opens each step and EndFixedSteps closes the run. While inFixed
 * is set, deltaTime and time answer with the fixed values, so the same calling code works in both
 * phases.
 */
#include "platform/engine/Time.h"

#include <cmath>

#include "platform/corelib/Exceptions.h"

namespace torvex {

namespace {

struct TimeState {
    float delta = 0.0f;
    float unscaledDelta = 0.0f;
    float fixedDelta = 0.02f;
    float maximumDelta = 1.0f / 3.0f;
    float scale = 1.0f;
    int64_t frames = 0;
    double time = 0.0;
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    double accumulator = 0.0;
    bool inFixed = false;
    int64_t startTicks = 0;
};

TimeState& S() {
    static TimeState s;
    return s;
}

}  // namespace

float Time::deltaTime() noexcept { return S().inFixed ? S().fixedDelta : S().delta; }
float Time::unscaledDeltaTime() noexcept { return S().unscaledDelta; }
float Time::fixedDeltaTime() noexcept { return S().fixedDelta; }
void Time::SetFixedDeltaTime(float seconds) {
    // The negated comparison also refuses NaN. A zero step would never shrink the accumulator, and
    // TakeFixedSteps would not end.
    if (!(seconds > 0.0f) || !std::isfinite(seconds))
        throw corelib::ArgumentOutOfRangeException("value", "The fixed time step must be positive.");
    S().fixedDelta = seconds;
}
float Time::maximumDeltaTime() noexcept { return S().maximumDelta; }
void Time::SetMaximumDeltaTime(float seconds) {
    if (!(seconds > 0.0f) || !std::isfinite(seconds))
        throw corelib::ArgumentOutOfRangeException("value", "The maximum time step must be positive.");
    S().maximumDelta = seconds;
}
float Time::timeScale() noexcept { return S().scale; }
void Time::SetTimeScale(float scale) {
    if (!(scale >= 0.0f) || !std::isfinite(scale))
        throw corelib::ArgumentOutOfRangeException("value", "The time scale must be zero or positive.");
    S().scale = scale;
}
int64_t Time::frameCount() noexcept { return S().frames; }
double Time::time() noexcept { return S().inFixed ? S().fixedTime : S().time; }
double Time::unscaledTime() noexcept { return S().unscaledTime; }
double Time::fixedTime() noexcept { return S().fixedTime; }
double Time::realtimeSinceStartup() noexcept {
    // The ticks are subtracted as integers first, so a large clock value costs no precision.
    return static_cast<double>(corelib::Clock::Current().SteadyTicks() - S().startTicks) /
           static_cast<double>(corelib::kTicksPerSecond);
}
bool Time::inFixedTimeStep() noexcept { return S().inFixed; }
int64_t Time::ticks() noexcept { return corelib::Clock::Current().SteadyTicks(); }
corelib::CivilTime Time::LocalNow() { return corelib::Clock::Current().LocalNow(); }

void TimeDriver::Reset() {
    S() = TimeState{};
    // Must follow the assignment above, which zeroes startTicks. A test's clock has to be
    // installed before this call.
    S().startTicks = corelib::Clock::Current().SteadyTicks();
}

void TimeDriver::BeginFrame(float dt) {
    TimeState& s = S();
    if (!(dt >= 0.0f) || !std::isfinite(dt)) dt = 0.0f;
    s.frames += 1;
    s.unscaledDelta = dt;
    s.delta = dt * s.scale;
    s.time += s.delta;
    s.unscaledTime += dt;
    // The cap limits fixed steps, not time itself: a 0.5 s frame at scale 1 moves time by 0.5 but
    // adds only 1/3 here, which pays for 16 steps of 0.02.
    s.accumulator += std::fmin(static_cast<double>(s.delta), static_cast<double>(s.maximumDelta));
}

int TimeDriver::TakeFixedSteps() {
    TimeState& s = S();
    int n = 0;
    // A small tolerance keeps dt == fixedDelta at one step per frame despite float rounding.
    const double step = s.fixedDelta;
    // What is left carries over: 0.05 with a step of 0.02 gives 2 steps and leaves about 0.01.
    while (s.accumulator + 1e-7 >= step) {
        s.accumulator -= step;
        ++n;
    }
    // The tolerance can take the last step slightly below zero.
    if (s.accumulator < 0.0) s.accumulator = 0.0;
    return n;
}

void TimeDriver::BeginFixedStep() {
    S().inFixed = true;
    S().fixedTime += S().fixedDelta;
}

void TimeDriver::EndFixedSteps() { S().inFixed = false; }

}  // namespace torvex
