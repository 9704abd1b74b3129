#pragma once
// The routine scheduler (engine-internal).

#include <memory>

#include "platform/engine/Routine.h"

namespace torvex::detail {

enum class RoutinePhase { Fixed, Frame, EndOfFrame };

struct Scheduler {
    // Registers a routine of `owner` and runs its first pass.
    static std::shared_ptr<RoutineState> Launch(Routine::Handle h, ScriptComponent* owner);
    // Ends the routine (at once when it is not running, else when it next waits).
    static void Stop(RoutineState& s);
    // Resumes every routine whose wait is over in this phase.
    static void Resume(RoutinePhase phase);
    // Delayed calls that are due.
    static void RunInvokes();
};

}  // namespace torvex::detail
