#pragma once
// Per-frame timers run as routines on one host object, "[TimerManager]", that survives scene
// loads. A timer calls DoStart inside Start, DoRuning every following frame, DoExpiry when a
// period is over and DoFinish one frame after it winds down.

#include <memory>

#include "platform/corelib/Object.h"
#include "platform/engine/Event.h"
#include "platform/engine/Routine.h"
#include "platform/engine/ScriptComponent.h"

namespace vask {

class TimerUtility : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The host; made on a new object "[TimerManager]" kept across scene loads when there is none.
    static TimerUtility& Instance();
    static torvex::RoutineHandle _StartCoroutine(torvex::Routine routine);

    void OnDestroy() override;

    // An abstract timer. A looping timer with a Duration of 0 or less expires at most once per
    // frame.
    class BaseTimer : public corelib::Object {
    public:
        float Duration = 0.0f;
        bool Looping = false;
        bool IsRun = false;

        // IsRun = true, then the first step of Run at once; the timer lives while it runs.
        void Start();
        void Stop() { IsRun = false; }
        torvex::Routine Run();

    protected:
        virtual void DoStart() = 0;
        virtual void DoRuning(float deltaTime, float time) = 0;
        virtual void DoFinish() = 0;
        virtual void DoExpiry() = 0;

    private:
        static torvex::Routine Steps(std::shared_ptr<BaseTimer> self);
    };

private:
    static torvex::Ref<TimerUtility> _instanc;
};

// A timer that raises an event for each step; its finish drops every handler.
class TimerTask : public TimerUtility::BaseTimer {
public:
    static std::shared_ptr<TimerTask> Make() { return std::make_shared<TimerTask>(); }

    torvex::Event<> OnExpiry;
    torvex::Event<> OnStart;
    torvex::Event<> OnFinish;
    torvex::Event<float, float> OnRun;

protected:
    void DoStart() override { OnStart.Raise(); }
    void DoRuning(float deltaTime, float time) override { OnRun.Raise(deltaTime, time); }
    void DoExpiry() override { OnExpiry.Raise(); }
    void DoFinish() override;
};

}  // namespace vask
