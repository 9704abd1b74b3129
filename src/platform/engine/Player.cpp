/*
 * Drives the engine one frame at a time, on the thread that built the player. Frame passes each
 * stage through FrameServices, and FrameLoop does the component work: queued components are
 * started, join the per-callback lists and are then visited by the fixed, update, late and GUI
 * passes. Messages from other threads wait in a mutex-guarded queue until the next frame delivers
 * them. Construction resets the shared engine state, and shutdown saves preferences before objects
 * and state are torn down.
 */
#include "platform/engine/Player.h"

#include <mutex>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Application.h"
#include "platform/engine/FrameServices.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/PreferenceStore.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/engine/audio/Audio.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/TextComponents.h"
#include "platform/engine/ui/UiComponents.h"
#include "platform/engine/detail/Engine.h"
#include "platform/engine/detail/Scheduler.h"
#include "platform/engine/web/WebRequest.h"

namespace torvex {

struct FrameLoop {
    // Starts queued components and then adds them to the frame lists, so no update callback comes
    // before Start. The loop uses an index and rereads the size because Start may queue more
    // components, which then start in this same pass.
    static void RunStarts() {
        auto& q = detail::Engine().startQueue;
        for (size_t i = 0; i < q.size(); ++i) {
            Behaviour* c = q[i];
            if (!c) continue;
            // Flag and slot are cleared before Start runs, so the component no longer counts as
            // queued while its own code executes.
            c->startQueued_ = false;
            q[i] = nullptr;
            if (c->started_ || !c->enableDelivered_ || c->IsDestroyed()) continue;
            // Set before the call, so a Start that throws or leads back here is not run a second
            // time.
            c->started_ = true;
            if (c->IsScriptComponent()) {
                auto* s = static_cast<ScriptComponent*>(c);
                detail::Guard(s, [&] { s->Start(); });
            }
            // Checked again because Start may have disabled or destroyed the component.
            if (c->enableDelivered_ && !c->IsDestroyed()) Lifecycle::JoinFrameLists(*c);
        }
        q.clear();
    }

    static constexpr size_t kPrefetchAhead = 8;

    // Calls `fn` on every component of the list (all started); an exception skips one
    // component.
    template <typename F>
    static void Run(detail::OccasionList& list, int32_t Behaviour::*slot, F fn) {
        list.Compact(slot);
        // The size is fixed after compacting, so components appended during the pass wait for the
        // next one. Entries can be null and are skipped.
        const size_t n = list.items.size();
        size_t i = 0;
        while (i < n) {
            // The try block surrounds the inner loop, so it is entered once per pass plus once per
            // exception. The index lives outside it: with five entries and a throw at index 2,
            // that entry is logged and the loop resumes at 3.
            try {
                for (; i < n; ++i) {
                    // Components are scattered over the heap: ask for one a few calls ahead.
                    if (i + kPrefetchAhead < n) __builtin_prefetch(list.items[i + kPrefetchAhead]);
                    Behaviour* c = list.items[i];
                    if (c) fn(c);
                }
            } catch (...) {
                detail::LogOccasionError(list.items[i], std::current_exception());
                ++i;
            }
        }
    }

    static void RunDestroys() {
        auto& d = detail::Engine().destroys;
        const double now = Time::time();
        for (size_t i = 0; i < d.size(); ++i) {
            // The tolerance absorbs rounding in the clock: an object due at 2.0 is destroyed when
            // the time is 1.9999995.
            if (d[i].due > now + 1e-6) continue;
            // The target is copied out and its entry reset before destruction, since destroying an
            // object can run code that adds entries and moves the vector's storage. The reset also
            // marks the entry for the erase below.
            Ref<Object> t = d[i].target;
            d[i].target.Reset();
            if (Object* o = t.Get()) DestroyImmediate(o);
        }
        std::erase_if(d, [](const detail::PendingDestroy& p) { return !p.target; });
    }

    // Reaches enabled script components whether or not they have started. The pointer is fetched
    // per step because an earlier callback may have destroyed a later component.
    static void Broadcast(const std::function<void(ScriptComponent&)>& fn) {
        for (auto& r : ObjectTable::All<ScriptComponent>()) {
            ScriptComponent* c = r.Get();
            if (c && c->enableDelivered_) detail::Guard(c, [&] { fn(*c); });
        }
    }
};

namespace {

struct Message {
    std::string object, method;
    corelib::Value arg;
};

// The mutex guards only the message queue; the current player pointer is read and written without
// it.
struct PlayerState {
    Player* current = nullptr;
    std::mutex messageMutex;
    std::vector<Message> messages;
};

PlayerState& P() {
    // Allocated once and never freed, so the state stays usable while other static objects are
    // being destroyed at exit.
    static PlayerState* s = new PlayerState();
    return *s;
}

void DeliverMessages() {
    std::vector<Message> batch;
    {
        // The lock covers only the swap. Receivers run without it, so they can call SendMessage
        // without deadlocking, and what they send goes out in the next frame.
        std::lock_guard lock(P().messageMutex);
        batch.swap(P().messages);
    }
    for (const Message& m : batch) {
        Ref<SceneObject> target = SceneObject::Find(m.object);
        if (!target) {
            EngineLog::Warning("Message \"" + m.method + "\" has no receiver: no active object named \"" + m.object +
                               "\".");
            continue;
        }
        bool delivered = false;
        std::vector<Ref<ScriptComponent>> comps = target->GetComponents<ScriptComponent>();
        for (auto& r : comps) {
            ScriptComponent* c = r.Get();
            if (!c) continue;
            // CallMethod stands left of the || so that it runs on every component; the other way
            // round, the first receiver would stop the rest from being called. One success is
            // enough to suppress the warning.
            detail::Guard(c, [&] { delivered = c->CallMethod(m.method, m.arg) || delivered; });
        }
        if (!delivered)
            EngineLog::Warning("Message \"" + m.method + "\" has no receiver on " + target->ToString() + ".",
                               target.Get());
    }
}

// Clears what a previous player in this process left behind. Shutdown resets only objects, engine
// state and preferences, so time, scenes, screen, input, application and audio state last until
// the next construction.
void ResetEngine() {
    ObjectTable::DestroyAll();
    detail::ResetEngineState();
    TimeDriver::Reset();
    SceneManager::Reset();
    Screen::Reset();
    Input::Reset();
    Application::Reset();
    PreferenceStore::Unload();
    AudioMixer::Reset();
}

}  // namespace

Player::Player() {
    // Thrown before anything is touched, so the existing player keeps its state. The destructor
    // does not run for a failed construction and so cannot clear the current pointer.
    if (P().current) throw corelib::InvalidOperationException("Only one player can exist at a time.");
    SetMainThread();
    RegisterEngineTypes();
    AudioMixer::Install();
    RegisterUiComponents();
    RegisterControlComponents();
    RegisterTextComponents();
    EngineLog::Reset();
    ResetEngine();
    {
        std::lock_guard lock(P().messageMutex);
        P().messages.clear();
    }
    // Set last, so a construction that throws earlier leaves room for another attempt.
    P().current = this;
}

Player::~Player() {
    // An exception leaving a destructor would end the program. After Quit this second Shutdown
    // skips the save.
    try {
        Shutdown();
    } catch (...) {
    }
    P().current = nullptr;
}

Player* Player::Current() noexcept { return P().current; }

// The save must precede Unload, which discards values in memory. A failed save is recorded and
// logged, and the teardown still goes on.
void Player::Shutdown() {
    if (!quit_) {
        quit_ = true;
        try {
            PreferenceStore::Save();
        } catch (const std::exception& e) {
            preferencesSaved_ = false;
            EngineLog::Exception(e);
        }
    }
    ObjectTable::DestroyAll();
    detail::ResetEngineState();
    PreferenceStore::Unload();
}

void Player::Frame(float dt) {
    // Tested before the thread check, so a frame after quitting returns quietly on any thread.
    if (quit_) return;
    if (!IsMainThread()) throw corelib::InvalidOperationException("Frames run on the main thread.");
    auto& e = detail::Engine();
    TimeDriver::BeginFrame(dt);

    FrameServices::Run(FramePhase::Messages, [] {
        EngineLog::DrainToMainThread();
        Application::DeliverPending();
        DeliverMessages();
    });
    // Finished transfers are visible to Update and routines of this frame.
    FrameServices::Run(FramePhase::WebStep, [] { WebRequests::StepAll(); });
    FrameServices::Run(FramePhase::SceneSwitch, [] { SceneManager::ProcessPending(); });
    FrameServices::Run(FramePhase::Starts, [] { FrameLoop::RunStarts(); });

    // With zero steps neither FixedUpdate nor the fixed routines run in this frame. With several,
    // services joined to the fixed phase run once per step, and each step resumes its routines
    // before the next begins.
    const int steps = TimeDriver::TakeFixedSteps();
    for (int k = 0; k < steps; ++k) {
        TimeDriver::BeginFixedStep();
        FrameServices::Run(FramePhase::FixedStep, [&] {
            FrameLoop::Run(e.fixedUpdate, &Behaviour::fixedSlot_, [](Behaviour* c) { c->FixedUpdate(); });
        });
        ++e.fixedSteps;
        detail::Scheduler::Resume(detail::RoutinePhase::Fixed);
    }
    TimeDriver::EndFixedSteps();

    FrameServices::Run(FramePhase::Input);
    // A second pass starts components queued by fixed steps or input handling, so they get their
    // first Update in this frame.
    FrameServices::Run(FramePhase::InputStarts, [] { FrameLoop::RunStarts(); });
    FrameServices::Run(FramePhase::Update, [&] {
        FrameLoop::Run(e.update, &Behaviour::updateSlot_, [](Behaviour* c) { c->Update(); });
    });
    FrameServices::Run(FramePhase::DelayedCalls, [] { detail::Scheduler::RunInvokes(); });
    FrameServices::Run(FramePhase::Routines, [] { detail::Scheduler::Resume(detail::RoutinePhase::Frame); });
    FrameServices::Run(FramePhase::LateUpdate, [&] {
        FrameLoop::Run(e.lateUpdate, &Behaviour::lateSlot_, [](Behaviour* c) { c->LateUpdate(); });
    });

    // These phases have no engine work of their own here; only services that joined them run.
    FrameServices::Run(FramePhase::CanvasLayout);
    FrameServices::Run(FramePhase::CanvasGraphics);
    FrameServices::Run(FramePhase::Render);
    FrameServices::Run(FramePhase::Gui, [&] {
        FrameLoop::Run(e.gui, &Behaviour::guiSlot_, [](Behaviour* c) { c->OnGUI(); });
    });

    FrameServices::Run(FramePhase::EndOfFrame, [&] {
        ++e.endOfFramePhases;
        detail::Scheduler::Resume(detail::RoutinePhase::EndOfFrame);
    });
    // Comes after all component callbacks, so an object whose delay ends in this frame still takes
    // part in it.
    FrameServices::Run(FramePhase::Destroys, [] { FrameLoop::RunDestroys(); });
    FrameServices::Run(FramePhase::Release, [] {
        ObjectTable::ReleaseDestroyed();
        Input::EndFrame();
    });
}

void Player::Frames(int count, float dt) {
    for (int i = 0; i < count; ++i) Frame(dt);
}

void Player::Boot() {
    if (!startScene_.empty()) SceneManager::LoadScene(startScene_);
}

void Player::Quit() {
    if (quit_) return;
    // Callbacks run before the save in Shutdown, so preferences they set are still written.
    FrameLoop::Broadcast([](ScriptComponent& c) { c.OnApplicationQuit(); });
    Application::RaiseQuitting();
    Shutdown();
}

void Player::SendMessage(std::string objectName, std::string method, corelib::Value arg) {
    // Works without a player too, but constructing one empties the queue.
    std::lock_guard lock(P().messageMutex);
    P().messages.push_back({std::move(objectName), std::move(method), std::move(arg)});
}

void Player::DeliverPostRender(Component& camera) {
    SceneObject* o = camera.sceneObject();
    if (!o || !o->activeInHierarchy()) return;
    for (auto& r : o->GetComponents<Behaviour>()) {
        Behaviour* c = r.Get();
        // The occasion flag and the enabled state are tested per behaviour at call time, so one
        // callback can disable the next.
        if (c && (c->occasions() & kOccasionPostRender) && c->isActiveAndEnabled())
            detail::Guard(c, [&] { c->OnPostRender(&camera); });
    }
}

namespace detail {
// Application events reach the components through here.
void BroadcastFocus(bool focused) {
    FrameLoop::Broadcast([focused](ScriptComponent& c) { c.OnApplicationFocus(focused); });
}
void BroadcastPause(bool paused) {
    FrameLoop::Broadcast([paused](ScriptComponent& c) { c.OnApplicationPause(paused); });
}
}  // namespace detail

}  // namespace torvex
