/*
 * Drives coroutine routines and delayed method calls from lists in the engine state. Launch queues
 * a routine and runs its first pass at once; later calls to Resume ask Ready whether a wait has
 * ended in the given phase and Step the routines that may go on. RunInvokes calls methods by name
 * when they are due. Both loops let the code they run add entries, and erase ended ones only after
 * the loop.
 */
#include "platform/engine/detail/Scheduler.h"

#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/Time.h"
#include "platform/engine/detail/Engine.h"

namespace torvex::detail {

namespace {

// Can be called again on the same state: the handle is taken out before destroy, so a destructor
// in the coroutine frame that reaches Stop finds nothing left to destroy.
void Finish(RoutineState& s) {
    s.finished = true;
    s.stopped = true;
    if (s.handle) {
        Routine::Handle h = std::exchange(s.handle, {});
        h.destroy();
    }
}

// One pass: runs to the next wait, then handles errors, the end, and yielded child routines.
void Step(const std::shared_ptr<RoutineState>& s) {
    auto& p = s->handle.promise();
    s->running = true;
    s->handle.resume();
    s->running = false;
    // Taken out of the promise first, since Finish destroys the frame the promise lives in.
    if (auto e = std::exchange(p.error, nullptr)) {
        EngineLog::Exception(e, s->owner);
        Finish(*s);
        return;
    }
    if (s->handle.done() || s->stopped) {
        Finish(*s);
        return;
    }
    if (Routine::Handle child = std::exchange(p.child, {})) {
        // The child's first pass runs now; the parent waits for its end.
        p.wait.routine = Scheduler::Launch(child, s->owner);
    }
}

// Serials are compared strictly: a wait with serial 10 is not ready while its counter is 10, only
// from 11 on.
bool Ready(RoutineState& s, RoutinePhase phase) {
    const Wait& w = s.handle.promise().wait;
    const EngineState& e = Engine();
    switch (w.kind) {
        case WaitKind::FixedStep: return phase == RoutinePhase::Fixed && e.fixedSteps > w.serial;
        case WaitKind::EndOfFrame: return phase == RoutinePhase::EndOfFrame && e.endOfFramePhases > w.serial;
        default: break;
    }
    if (phase != RoutinePhase::Frame || Time::frameCount() <= w.serial) return false;
    switch (w.kind) {
        case WaitKind::NextFrame: return true;
        case WaitKind::Seconds: return Time::time() >= w.target - 1e-6;
        case WaitKind::RealSeconds: return Time::realtimeSinceStartup() >= w.target;
        case WaitKind::Until: return !w.condition || w.condition();
        case WaitKind::While: return !w.condition || !w.condition();
        case WaitKind::Async: return !w.op || w.op->isDone();
        case WaitKind::Routine: {
            auto r = w.routine.lock();
            return !r || r->finished;
        }
        default: return false;
    }
}

}  // namespace

std::shared_ptr<RoutineState> Scheduler::Launch(Routine::Handle h, ScriptComponent* owner) {
    auto s = std::make_shared<RoutineState>();
    s->handle = h;
    s->owner = owner;
    Engine().routines.push_back(s);
    Step(s);
    return s;
}

void Scheduler::Stop(RoutineState& s) {
    s.stopped = true;
    // A running coroutine must not destroy its own frame, so here only the flag is set and Step
    // finishes the routine once it suspends.
    if (!s.running) Finish(s);
}

void Scheduler::Resume(RoutinePhase phase) {
    auto& list = Engine().routines;
    // Routines launched during the loop lie past n and wait for a later call; Launch already ran
    // their first pass.
    const size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        std::shared_ptr<RoutineState> s = list[i];
        if (!s || s->finished || s->running) continue;
        if (s->stopped || !s->handle) {
            Finish(*s);
            continue;
        }
        bool ready = false;
        // Until and While conditions are caller code and may throw, which ends the routine.
        try {
            ready = Ready(*s, phase);
        } catch (...) {
            EngineLog::Exception(std::current_exception(), s->owner);
            Finish(*s);
            continue;
        }
        if (ready) Step(s);
    }
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::shared_ptr<RoutineState>& s) { return !s || s->finished; }),
               list.end());
}

void Scheduler::RunInvokes() {
    auto& list = Engine().invokes;
    const size_t n = list.size();
    const double now = Time::time();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        if (list[i].cancelled || list[i].due > now + 1e-6) continue;
        // Copied out because the called method may add invokes and move the list's storage.
        ScriptComponent* owner = list[i].owner;
        std::string method = list[i].method;
        corelib::Value arg = list[i].arg;
        // Counts from the due time, not from now, so lateness does not add up: due 1.0 with repeat
        // 0.5, run at 1.2, is next due at 1.5.
        if (list[i].repeat > 0.0f) list[i].due += list[i].repeat;
        else list[i].cancelled = true;
        if (!Alive(owner)) continue;
        // Starts true so that a call that throws is not reported as a missing method.
        bool found = true;
        Guard(owner, [&] { found = owner->CallMethod(method, arg); });
        if (!found) {
            EngineLog::Error("Invoke: " + owner->ToString() + " has no method named \"" + method + "\".", owner);
            for (auto& inv : list)
                if (inv.owner == owner && inv.method == method) inv.cancelled = true;
        }
    }
    list.erase(std::remove_if(list.begin(), list.end(), [](const PendingInvoke& p) { return p.cancelled; }),
               list.end());
}

}  // namespace torvex::detail
