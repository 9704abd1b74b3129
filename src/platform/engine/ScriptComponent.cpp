/*
 * Runs routines, delayed calls and calls by name for a component. A name is looked up first among
 * the registered methods, then among the reflected ones of the component's type. Delayed calls are
 * entries in the engine's shared invokes list, each tagged with its owner and due time, and
 * cancelling or querying them filters that list by owner. Routines are handed to the scheduler,
 * which records the owner that StopRoutine later compares.
 */
#include "platform/engine/ScriptComponent.h"

#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/detail/Engine.h"
#include "platform/engine/detail/Scheduler.h"

namespace torvex {

ScriptComponent::ScriptComponent() { script_ = true; }
ScriptComponent::~ScriptComponent() = default;

RoutineHandle ScriptComponent::StartRoutine(Routine routine) {
    // An invalid or finished routine gives an empty handle without a log entry; only an inactive
    // or destroyed owner counts as an error.
    if (!routine.Valid() || routine.Done()) return {};
    if (IsDestroyed() || !sceneObject() || !sceneObject()->activeInHierarchy()) {
        EngineLog::Error("A routine cannot start on " + (sceneObject() ? sceneObject()->ToString() : TypeName()) +
                             ": the object is not active.",
                         this);
        return {};
    }
    return RoutineHandle(detail::Scheduler::Launch(routine.Release(), this));
}

void ScriptComponent::StopRoutine(const RoutineHandle& handle) {
    auto s = handle.State().lock();
    // The handle does not keep the routine alive, so a routine that is gone is ignored, as is one
    // started by another component.
    if (!s || s->owner != this) return;
    detail::Scheduler::Stop(*s);
}

void ScriptComponent::StopAllRoutines() { Lifecycle::StopRoutinesOf(*this, false); }

namespace {

using corelib::Type;
using corelib::Value;

// A reflected method of that name taking no argument or one: with a value, the one-parameter
// form that takes it first, then the no-parameter form, then any one-parameter form (whose
// call then reports the mismatch); without, the no-parameter form first.
const corelib::MethodInfo* ReflectedMethod(const ScriptComponent& c, std::string_view name, const Value& arg) {
    const Type* t = c.GetType();
    if (!t) return nullptr;
    using corelib::BindingFlags;
    auto methods = t->GetMethods(name, BindingFlags::Instance | BindingFlags::Public | BindingFlags::NonPublic);
    const corelib::MethodInfo* none = nullptr;
    const corelib::MethodInfo* one = nullptr;
    const corelib::MethodInfo* fitting = nullptr;
    for (const corelib::MethodInfo* m : methods) {
        if (m->isStatic) continue;
        if (m->parameterTypes.empty() && !none) none = m;
        if (m->parameterTypes.size() != 1) continue;
        if (!one) one = m;
        // Kept apart from `one` because of overloads: if the first one-parameter form cannot take
        // the value and the second can, `one` holds the first and `fitting` the second.
        if (!fitting && !arg.IsNone() && Type::CanCoerce(arg, *m->parameterTypes[0])) fitting = m;
    }
    if (arg.IsNone()) return none ? none : one;
    if (fitting) return fitting;
    return none ? none : one;
}

}  // namespace

bool ScriptComponent::HasMethod(std::string_view name) const {
    // Passing an empty value accepts a reflected form with no parameter or one, so a true result
    // does not promise that a given argument will convert.
    return methods_.find(std::string(name)) != methods_.end() || ReflectedMethod(*this, name, Value());
}

bool ScriptComponent::CallMethod(std::string_view name, const Value& arg) {
    auto it = methods_.find(std::string(name));
    if (it == methods_.end()) {
        const corelib::MethodInfo* m = ReflectedMethod(*this, name, arg);
        if (!m) return false;
        Value self = Value::FromObject(shared_from_this());
        if (m->parameterTypes.empty()) m->Invoke(self);
        else m->Invoke(self, std::span<const Value>(&arg, 1));
        return true;
    }
    // Copies: the method may register or replace methods.
    Method m = it->second;
    const std::string* text = arg.StringPtr();
    // The order decides between several forms under one name. With noArg and withText registered,
    // "hi" goes to withText, while the number 5 or no argument goes to noArg. With withText alone,
    // 5 is converted to text and no argument becomes an empty string.
    if (m.withValue && !arg.IsNone()) m.withValue(arg);
    else if (m.withText && text) m.withText(*text);
    else if (m.noArg) m.noArg();
    else if (m.withValue) m.withValue(arg);
    else if (m.withText) m.withText(arg.IsNone() ? std::string() : *Type::Coerce(arg, Type::Of<std::string>()).StringPtr());
    return true;
}

void ScriptComponent::Invoke(std::string_view method, float delay, Value arg) {
    if (IsDestroyed()) return;
    // A negative or NaN delay counts as 0. At time 10 a delay of 2.5 is due at 12.5; inside a
    // fixed step the base is the fixed time.
    double due = Time::time() + (delay > 0.0f ? delay : 0.0f);
    detail::Engine().invokes.push_back({this, std::string(method), due, 0.0f, false, std::move(arg)});
}

void ScriptComponent::InvokeRepeating(std::string_view method, float delay, float repeatRate) {
    Invoke(method, delay);
    // Invoke adds nothing for a destroyed component, and back() would then be another call's entry
    // or none at all, hence the second check. A repeat of 0 leaves a single call.
    if (!IsDestroyed() && repeatRate > 0.0f) detail::Engine().invokes.back().repeat = repeatRate;
}

void ScriptComponent::CancelInvoke(std::string_view method) {
    // Entries are flagged and stay in the list, which is why IsInvoking has to skip cancelled
    // ones.
    for (auto& inv : detail::Engine().invokes)
        if (inv.owner == this && inv.method == method) inv.cancelled = true;
}

void ScriptComponent::CancelInvoke() { Lifecycle::CancelInvokesOf(*this); }

bool ScriptComponent::IsInvoking(std::string_view method) const {
    const auto& v = detail::Engine().invokes;
    return std::any_of(v.begin(), v.end(),
                       [&](const detail::PendingInvoke& i) { return i.owner == this && !i.cancelled && i.method == method; });
}

bool ScriptComponent::IsInvoking() const {
    const auto& v = detail::Engine().invokes;
    return std::any_of(v.begin(), v.end(), [&](const detail::PendingInvoke& i) { return i.owner == this && !i.cancelled; });
}

}  // namespace torvex
