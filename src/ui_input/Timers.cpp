/*
 * Runs timers as coroutines on a single host component that is created on first need. Start hands
 * a timer's coroutine to the host, which then drives its callbacks frame by frame until the period
 * is over or IsRun is cleared. Stopping just clears that flag, so the coroutine notices it on its
 * next check and still reaches DoFinish.
 */
#include "ui_input/Timers.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

namespace vask {

torvex::Ref<TimerUtility> TimerUtility::_instanc;

const corelib::Type& TimerUtility::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<TimerUtility>("TimerUtility", "Vask").Base<torvex::ScriptComponent>().Done();
    return t;
}

TimerUtility& TimerUtility::Instance() {
    if (!_instanc) {
        auto go = torvex::SceneObject::Create("[TimerManager]");
        _instanc = go->AddComponent<TimerUtility>();
        torvex::DontDestroyOnLoad(go);
    }
    return *_instanc;
}

torvex::RoutineHandle TimerUtility::_StartCoroutine(torvex::Routine routine) {
    return Instance().StartRoutine(std::move(routine));
}

void TimerUtility::OnDestroy() {
    // Only the current host clears the reference; a stray second one leaves it alone.
    if (_instanc.Raw() == this) _instanc.Reset();
}

void TimerUtility::BaseTimer::Start() {
    IsRun = true;
    _StartCoroutine(Run());
}

// The coroutine holds a shared pointer to its timer, so the timer must be owned by one.
torvex::Routine TimerUtility::BaseTimer::Run() { return Steps(std::static_pointer_cast<BaseTimer>(shared_from_this())); }

torvex::Routine TimerUtility::BaseTimer::Steps(std::shared_ptr<BaseTimer> self) {
    BaseTimer& t = *self;
    t.DoStart();
    float elapsed = 0.0f;
    auto step = [&] {
        const float dt = torvex::Time::deltaTime();
        elapsed += dt;
        t.DoRuning(dt, elapsed);
    };
    // With Duration 1 and frames of 0.4, elapsed goes 0.4, 0.8, 1.2, then the period expires. A
    // looping timer restarts from 0 and drops the extra 0.2.
    for (;;) {
        while (elapsed < t.Duration && t.IsRun) {
            co_yield nullptr;
            if (!t.IsRun) break;
            step();
        }
        // Tests the time, not IsRun: a stop during the last step still expires.
        if (elapsed >= t.Duration) t.DoExpiry();
        if (!(t.Looping && t.IsRun)) break;
        elapsed = 0.0f;
        if (t.Duration <= 0.0f) {
            // A period of no length: the next one waits for the next frame.
            co_yield nullptr;
            if (t.IsRun) step();
        }
    }
    co_yield nullptr;
    t.DoFinish();
}

// Handlers are cleared after OnFinish is raised, so a restarted task begins with none.
void TimerTask::DoFinish() {
    OnFinish.Raise();
    OnExpiry.Clear();
    OnStart.Clear();
    OnFinish.Clear();
    OnRun.Clear();
}

}  // namespace vask
