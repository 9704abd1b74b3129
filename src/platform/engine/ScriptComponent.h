#pragma once
// The base of scripted components: every occasion the engine delivers, routines, delayed
// calls by method name and calls by method name from messages.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace torvex {

// Occasion bits: which per-frame occasions a class overrides (only those are called).
enum OccasionBits : uint32_t {
    kOccasionUpdate = 1u << 0,
    kOccasionLateUpdate = 1u << 1,
    kOccasionFixedUpdate = 1u << 2,
    kOccasionGui = 1u << 3,
    kOccasionAllFrame = kOccasionUpdate | kOccasionLateUpdate | kOccasionFixedUpdate | kOccasionGui,
};

class ScriptComponent : public Behaviour {
public:
    ScriptComponent();
    ~ScriptComponent() override;

    // Occasions. Exceptions thrown here are caught, logged with this component as context, and
    // the engine goes on.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // Only when the rect of this object's rect transform really changed.
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    // The immediate-GUI pass of the render phase.
    virtual void OnGUI() {}
    // After a camera on this object rendered.
    virtual void OnPostRender(Component* /*camera*/) {}
    // Editor reset: restores the set-up defaults (called by tests).
    virtual void Reset() {}

    // Routines. Starting one on an object that is not active in the hierarchy logs an error
    // and gives an empty handle.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // Methods by name, for Invoke and messages: those registered here, then the instance
    // methods of the class's corelib type. A method takes no argument or one text.
    void RegisterMethod(std::string name, std::function<void()> fn);
    void RegisterMethod(std::string name, std::function<void(const std::string&)> fn);
    bool HasMethod(std::string_view name) const;
    // Calls the named method: with `arg` when it takes one text (a missing arg gives ""),
    // without when it takes none. False when there is no such method.
    bool CallMethod(std::string_view name, const std::string* arg = nullptr);

    // Calls the named method after `delay` seconds of scaled time (and then every
    // `repeatRate` seconds when it is positive).
    void Invoke(std::string_view method, float delay);
    void InvokeRepeating(std::string_view method, float delay, float repeatRate);
    void CancelInvoke(std::string_view method);
    void CancelInvoke();
    bool IsInvoking(std::string_view method) const;
    bool IsInvoking() const;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    // Lifecycle facts.
    bool HasAwoken() const noexcept { return awoken_; }
    bool HasStarted() const noexcept { return started_; }

private:
    friend struct Lifecycle;
    friend struct FrameLoop;
    friend class Player;

    struct Method {
        std::function<void()> noArg;
        std::function<void(const std::string&)> withArg;
    };

    uint32_t occasions_ = kOccasionAllFrame;
    bool awoken_ = false;
    bool started_ = false;
    bool enableDelivered_ = false;
    bool startQueued_ = false;
    bool destroyDelivered_ = false;
    int32_t updateSlot_ = -1;
    int32_t lateSlot_ = -1;
    int32_t fixedSlot_ = -1;
    int32_t guiSlot_ = -1;
    std::unordered_map<std::string, Method> methods_;
};

namespace detail {
template <typename T>
constexpr uint32_t OccasionsOf() {
    if constexpr (!std::is_base_of_v<ScriptComponent, T>) {
        return 0;
    } else {
        uint32_t m = 0;
        // A class that does not declare the occasion names ScriptComponent's own member.
        if constexpr (!std::is_same_v<decltype(&T::Update), void (ScriptComponent::*)()>) m |= kOccasionUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (ScriptComponent::*)()>) m |= kOccasionLateUpdate;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (ScriptComponent::*)()>) m |= kOccasionFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (ScriptComponent::*)()>) m |= kOccasionGui;
        return m;
    }
}
}  // namespace detail

}  // namespace torvex
