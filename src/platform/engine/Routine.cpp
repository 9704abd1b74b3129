/*
 * Stamps waits with the engine's counters as they begin, tells whether a started routine still
 * runs, and resumes a routine by hand.
 */
#include "platform/engine/Routine.h"

#include "platform/engine/Time.h"
#include "platform/engine/detail/Engine.h"

namespace torvex {

namespace detail {

void BeginWait(Wait& w, WaitKind kind) {
    // Clears the condition, operation or routine left by the previous wait.
    w = Wait{};
    w.kind = kind;
    const EngineState& e = Engine();
    switch (kind) {
        case WaitKind::FixedStep: w.serial = e.fixedSteps; break;
        case WaitKind::EndOfFrame: w.serial = e.endOfFramePhases; break;
        case WaitKind::Seconds:
            w.serial = Time::frameCount();
            // Only the start time; yield_value adds the seconds, so 0.5 at time 10 gives 10.5.
            w.target = Time::time();
            break;
        case WaitKind::RealSeconds:
            w.serial = Time::frameCount();
            w.target = Time::realtimeSinceStartup();
            break;
        default: w.serial = Time::frameCount(); break;
    }
}

}  // namespace detail

bool RoutineHandle::IsRunning() const noexcept {
    auto s = state_.lock();
    return s && !s->finished && !s->stopped;
}

bool Routine::Step() {
    if (!h_ || h_.done()) return false;
    h_.resume();
    // Taking the error out of the promise means it is thrown once; the next Step finds the routine
    // done.
    if (auto e = std::exchange(h_.promise().error, nullptr)) std::rethrow_exception(e);
    return !h_.done();
}

}  // namespace torvex
