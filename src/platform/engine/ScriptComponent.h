#pragma once
// The base of scripted components: creation, start, destruction and application occasions on
// top of Behaviour's, routines, delayed calls by method name and calls by method name from
// messages.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/corelib/Value.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace torvex {

class ScriptComponent : public Behaviour {
public:
    ScriptComponent();
    ~ScriptComponent() override;

    // Occasions besides Behaviour's. Exceptions thrown here are caught, logged with this
    // component as context, and the engine goes on.
    virtual void Awake() {}
    virtual void Start() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // Editor reset: restores the set-up defaults (called by tests).
    virtual void Reset() {}

    // Routines. Starting one on an object that is not active in the hierarchy logs an error
    // and gives an empty handle.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // Methods by name, for Invoke and messages: those registered here, then the instance
    // methods of the class's corelib type. A method takes no argument, one text, or one value
    // of any kind (a name may carry several forms):
    //   RegisterMethod("Ping", [] { ... });
    //   RegisterMethod("OnAnswer", [](const std::string& text) { ... });
    //   RegisterMethod("OnValue", [](const corelib::Value& v) { ... });
    template <typename F>
    void RegisterMethod(std::string name, F fn) {
        if constexpr (std::is_invocable_v<F&>) {
            methods_[std::move(name)].noArg = std::move(fn);
        } else if constexpr (std::is_invocable_v<F&, const corelib::Value&>) {
            methods_[std::move(name)].withValue = std::move(fn);
        } else {
            static_assert(std::is_invocable_v<F&, const std::string&>,
                          "a method takes no argument, one text or one corelib::Value");
            methods_[std::move(name)].withText = std::move(fn);
        }
    }
    bool HasMethod(std::string_view name) const;
    // Calls the named method with `arg` (none: no argument). A method that takes none is called
    // without it; one that takes a parameter gets `arg` converted to the parameter's type (none
    // gives the type's empty value; a value that does not convert throws
    // corelib::ArgumentException). False when there is no such method.
    bool CallMethod(std::string_view name, const corelib::Value& arg = {});

    // Calls the named method (with `arg`) after `delay` seconds of scaled time.
    void Invoke(std::string_view method, float delay, corelib::Value arg = {});
    // The same, then every `repeatRate` seconds when it is positive.
    void InvokeRepeating(std::string_view method, float delay, float repeatRate);
    void CancelInvoke(std::string_view method);
    void CancelInvoke();
    bool IsInvoking(std::string_view method) const;
    bool IsInvoking() const;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    // Lifecycle facts.
    bool HasAwoken() const noexcept { return awoken_; }

private:
    friend struct Lifecycle;
    friend struct FrameLoop;
    friend class Player;

    struct Method {
        std::function<void()> noArg;
        std::function<void(const std::string&)> withText;
        std::function<void(const corelib::Value&)> withValue;
    };

    bool awoken_ = false;
    bool destroyDelivered_ = false;
    std::unordered_map<std::string, Method> methods_;
};

}  // namespace torvex
