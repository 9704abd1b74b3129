#pragma once
// Engine-internal state shared by the lifecycle, the frame loop and the routine scheduler.
// Main thread only.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/corelib/Value.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace torvex {

class Behaviour;
class ScriptComponent;
class SceneObject;
class Component;
class Transform;
struct ComponentClass;

namespace detail {

// A list of components for one per-frame occasion. Removal leaves a hole (safe while the list
// is walked); Compact closes the holes outside a walk.
struct OccasionList {
    std::vector<Behaviour*> items;
    bool holes = false;

    void Add(Behaviour* c, int32_t& slot) {
        if (slot >= 0) return;
        slot = static_cast<int32_t>(items.size());
        items.push_back(c);
    }
    void Remove(int32_t& slot) {
        if (slot < 0) return;
        items[static_cast<size_t>(slot)] = nullptr;
        slot = -1;
        holes = true;
    }
    void Compact(int32_t Behaviour::*slotMember);
};

struct PendingInvoke {
    ScriptComponent* owner = nullptr;
    std::string method;
    double due = 0.0;
    float repeat = 0.0f;
    bool cancelled = false;
    corelib::Value arg;
};

struct PendingDestroy {
    Ref<Object> target;
    double due = 0.0;
};

struct EngineState {
    OccasionList update, lateUpdate, fixedUpdate, gui;
    std::vector<Behaviour*> startQueue;
    std::vector<std::shared_ptr<RoutineState>> routines;
    std::vector<PendingInvoke> invokes;
    std::vector<PendingDestroy> destroys;
    int64_t fixedSteps = 0;
    int64_t endOfFramePhases = 0;
    int32_t nextRuntimeId = -1;
    int32_t nextStoredId = 1;
    int activeScene = 2;
    bool inDestroyPhase = false;
};

EngineState& Engine();
void ResetEngineState();

void LogOccasionError(const Component* context, std::exception_ptr e);

// Calls an occasion, logging an exception it throws with the component as context.
template <typename F>
void Guard(const Component* context, F&& fn) {
    try {
        fn();
    } catch (...) {
        LogOccasionError(context, std::current_exception());
    }
}

}  // namespace detail

// Occasion delivery and the state moves of components (implemented in Lifecycle.cpp).
struct Lifecycle {
    // A component was attached to `owner`; deliver creation when active.
    static void Attached(Component& c);
    // The active-in-hierarchy state of the subtree of `root` must be re-derived, with
    // occasions for every change.
    static void RefreshActive(SceneObject& root);
    static void BehaviourToggled(Behaviour& c);
    // Destruction of one component (not the transform), occasions first.
    static void DestroyComponent(Component& c);
    // Destruction of a scene object subtree.
    static void DestroySceneObject(SceneObject& o);
    static void FinishComponent(Component& c);
    // Marks destroyed and drops from the table, without occasions.
    static void Retire(Object& o);
    static void StopRoutinesOf(ScriptComponent& c, bool destroy);
    static void CancelInvokesOf(ScriptComponent& c);
    static void SetActiveRaw(SceneObject& o, bool active);
    static void SetScene(SceneObject& root, int scene);
    static void SetClass(Component& c, const ComponentClass& cls);

    // Occasion helpers.
    static void Awake(ScriptComponent& c);
    static void Enable(Behaviour& c);
    static void JoinFrameLists(Behaviour& c);
    static void LeaveFrameLists(Behaviour& c);
    static void Disable(Behaviour& c);
    // Awake of a script component, then enable when the behaviour is enabled.
    static void Wake(Behaviour& c);
    static void DeliverRectChange(SceneObject& o);
    static void DeliverParentChange(SceneObject& root, bool before);
};

}  // namespace torvex
