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
    if (!s || s->owner != this) return;
    detail::Scheduler::Stop(*s);
}

void ScriptComponent::StopAllRoutines() { Lifecycle::StopRoutinesOf(*this, false); }

void ScriptComponent::RegisterMethod(std::string name, std::function<void()> fn) {
    methods_[std::move(name)].noArg = std::move(fn);
}

void ScriptComponent::RegisterMethod(std::string name, std::function<void(const std::string&)> fn) {
    methods_[std::move(name)].withArg = std::move(fn);
}

namespace {

// A reflected method of that name taking no argument or one text; the one-text form first
// when an argument is given.
const corelib::MethodInfo* ReflectedMethod(const ScriptComponent& c, std::string_view name, bool withArg) {
    const corelib::Type* t = c.GetType();
    if (!t) return nullptr;
    using corelib::BindingFlags;
    auto methods = t->GetMethods(name, BindingFlags::Instance | BindingFlags::Public | BindingFlags::NonPublic);
    const corelib::MethodInfo* none = nullptr;
    const corelib::MethodInfo* text = nullptr;
    for (const corelib::MethodInfo* m : methods) {
        if (m->isStatic) continue;
        if (m->parameterTypes.empty() && !none) none = m;
        if (m->parameterTypes.size() == 1 && m->parameterTypes[0] == &corelib::Type::Of<std::string>() && !text)
            text = m;
    }
    if (withArg && text) return text;
    return none ? none : text;
}

}  // namespace

bool ScriptComponent::HasMethod(std::string_view name) const {
    return methods_.find(std::string(name)) != methods_.end() || ReflectedMethod(*this, name, false);
}

bool ScriptComponent::CallMethod(std::string_view name, const std::string* arg) {
    auto it = methods_.find(std::string(name));
    if (it == methods_.end()) {
        const corelib::MethodInfo* m = ReflectedMethod(*this, name, arg != nullptr);
        if (!m) return false;
        corelib::Value self = corelib::Value::FromObject(shared_from_this());
        if (m->parameterTypes.empty()) {
            m->Invoke(self);
        } else {
            corelib::Value a(arg ? *arg : std::string());
            m->Invoke(self, std::span<const corelib::Value>(&a, 1));
        }
        return true;
    }
    // Copies: the method may register or replace methods.
    Method m = it->second;
    if (arg && m.withArg) m.withArg(*arg);
    else if (m.noArg) m.noArg();
    else if (m.withArg) m.withArg(std::string());
    return true;
}

void ScriptComponent::Invoke(std::string_view method, float delay) { InvokeRepeating(method, delay, 0.0f); }

void ScriptComponent::InvokeRepeating(std::string_view method, float delay, float repeatRate) {
    if (IsDestroyed()) return;
    double due = Time::time() + (delay > 0.0f ? delay : 0.0f);
    detail::Engine().invokes.push_back({this, std::string(method), due, repeatRate > 0.0f ? repeatRate : 0.0f, false});
}

void ScriptComponent::CancelInvoke(std::string_view method) {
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
