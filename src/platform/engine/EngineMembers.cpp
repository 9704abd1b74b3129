/*
 * Describes the engine's object classes and static services to the corelib type registry, so that
 * their members can be reached through boxed values. Each AddMembers overload fills the builder of
 * one class. Members whose C++ signature boxes as it stands go to the builder directly; the others
 * go through the Members helper, which wraps a free function taking the target first.
 * RegisterServiceTypes instead registers complete types, one empty struct standing for each
 * service. Both it and the Transform overload first make sure that the math value types are
 * registered.
 */
#include "platform/engine/EngineMembers.h"

#include <string>
#include <tuple>
#include <utility>

#include "platform/engine/Application.h"
#include "platform/engine/EngineModule.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Quat.h"
#include "platform/engine/math/Vec.h"

namespace torvex::detail {

namespace {

using corelib::Value;

// Members over free functions that take the target first, for the members whose C++ form does
// not box directly (raw object pointers, overloads, views).
template <typename T>
class Members {
public:
    // Meant as a temporary at the head of a chain. Each Fn or Prop call hands its finished record
    // to the builder at once, so nothing is lost when the temporary goes.
    explicit Members(corelib::TypeBuilder<T>& b) : b_(b) {}

    // Adds a method. R and A are deduced from the function pointer, with the target kept out of A.
    // One name may be added several times with different parameters, as Transform does for
    // SetParent, Rotate and LookAt.
    template <typename R, typename... A>
    Members& Fn(std::string name, R (*fn)(T&, A...)) {
        corelib::MethodInfo m;
        m.name = name;
        m.returnType = corelib::detail::ReturnType<R>();
        // Lists what the caller passes, without the target: a function taking (Transform&, Vec3,
        // float) yields Vec3 and float.
        m.parameterTypes = corelib::detail::ParamTypes<std::tuple<A...>>::Get();
        // The invoker outlives this Members object, so it captures the member info and the
        // function pointer by value and never touches `this`.
        m.invoker = [info = Info(name), fn](const Value& target, std::span<const Value> args) {
            // The function works on a reference taken from hold, so hold must stay in scope until
            // the call has returned and its result is boxed.
            auto hold = corelib::detail::HoldTarget<T>(info, target);
            return Call(fn, *hold, args, std::index_sequence_for<A...>());
        };
        b_.Method(std::move(m));
        return *this;
    }
    // Adds a property from a getter and an optional setter. V is deduced from the setter when
    // there is one and is R otherwise, so the two may differ in type.
    template <typename R, typename V = R>
    Members& Prop(std::string name, R (*get)(T&), void (*set)(T&, V) = nullptr) {
        corelib::PropertyInfo p;
        p.name = name;
        p.propertyType = corelib::detail::ReturnType<R>();
        // Built once and copied into both lambdas, which are kept after this call has ended.
        const corelib::MemberInfo info = Info(name);
        p.getter = [info, get](const Value& target, std::span<const Value>) {
            auto hold = corelib::detail::HoldTarget<T>(info, target);
            return corelib::ValueTraits<corelib::detail::Plain<R>>::To(get(*hold));
        };
        // Without a set function the setter is left alone, as for the transform and root
        // properties, which pass only a getter.
        if (set) {
            p.setter = [info, set](Value& target, const Value& v, std::span<const Value>) {
                auto hold = corelib::detail::HoldTarget<T>(info, target);
                set(*hold, corelib::ValueTraits<corelib::detail::Plain<V>>::From(v));
            };
        }
        b_.Property(std::move(p));
        return *this;
    }

private:
    // The member's identity, given to HoldTarget together with the target. The declaring type is
    // kept as a pointer inside the stored lambdas, so the object behind Raw() must stay at its
    // address for as long as they can be called.
    corelib::MemberInfo Info(const std::string& name) {
        corelib::MemberInfo info;
        info.name = name;
        info.declaringType = &b_.Raw();
        return info;
    }
    template <typename R, typename... A, std::size_t... I>
    static Value Call(R (*fn)(T&, A...), T& self, std::span<const Value> args, std::index_sequence<I...>) {
        // decltype(auto) passes on the exact result type of fn, so a void or reference return
        // reaches CallAndBox unchanged.
        return corelib::detail::CallAndBox<R>([&]() -> decltype(auto) {
            return fn(self, corelib::ValueTraits<corelib::detail::Plain<A>>::From(args[I])...);
        });
    }

    // Borrowed from the AddMembers caller; it must outlive this object.
    corelib::TypeBuilder<T>& b_;
};

// Wraps a raw object pointer in a Ref, the form in which objects are given to callers here. A null
// pointer is wrapped too, for example the transform of a component without an owner.
template <typename T>
Ref<T> RefOf(T* p) {
    return Ref<T>(p);
}

// Static services: a registered class with static properties only.
struct TimeService {};
struct ApplicationService {};
struct ScreenService {};

// The value types the members take and give, registered once before the first of them.
void RegisterValueTypes() {
    // The initialiser of a local static runs once, even with several threads calling, so whichever
    // caller comes first does the work and later ones pass through. If it throws, the next call
    // runs it again from the top. Only Rect gets fields and a constructor here; the others are
    // registered by name alone.
    static const bool once = [] {
        using corelib::Type;
        (void)Type::Register<Vec2>("Torvex.Vec2", kEngineModule).Done();
        (void)Type::Register<Vec3>("Torvex.Vec3", kEngineModule).Done();
        (void)Type::Register<Vec4>("Torvex.Vec4", kEngineModule).Done();
        (void)Type::Register<Quat>("Torvex.Quat", kEngineModule).Done();
        (void)Type::Register<Color>("Torvex.Color", kEngineModule).Done();
        (void)Type::Register<Rect>("Torvex.Rect", kEngineModule)
            .Field("x", &Rect::x)
            .Field("y", &Rect::y)
            .Field("width", &Rect::width)
            .Field("height", &Rect::height)
            .Constructor<float, float, float, float>()
            .Done();
        return true;
    }();
    (void)once;
}

}  // namespace

void AddMembers(corelib::TypeBuilder<Object>& b) {
    b.Method("GetInstanceID", &Object::GetInstanceID).Method("ToString", &Object::ToString);
}

void AddMembers(corelib::TypeBuilder<SceneObject>& b) {
    b.Method("SetActive", &SceneObject::SetActive)
        .Property("layer", &SceneObject::layer, &SceneObject::SetLayer)
        .Property("activeSelf", &SceneObject::activeSelf)
        .Property("activeInHierarchy", &SceneObject::activeInHierarchy);
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // compiler could not deduce R, V and A, since deduction does not look through the lambda's
    // conversion.
    Members<SceneObject>(b)
        .Prop("transform", +[](SceneObject& o) { return RefOf(o.transform()); })
        .Prop("tag", +[](SceneObject& o) { return o.tag(); }, +[](SceneObject& o, std::string t) { o.SetTag(std::move(t)); })
        .Fn("CompareTag", +[](SceneObject& o, std::string t) { return o.CompareTag(t); });
}

void AddMembers(corelib::TypeBuilder<Component>& b) {
    // The tag belongs to the scene object, so the setter writes it there and the component must be
    // attached. The getter's deduced return type drops the reference that tag() returns, so a
    // string copy is boxed.
    Members<Component>(b)
        .Prop("sceneObject", +[](Component& c) { return RefOf(c.sceneObject()); })
        .Prop("transform", +[](Component& c) { return RefOf(c.transform()); })
        .Prop("tag", +[](Component& c) { return c.tag(); },
              +[](Component& c, std::string t) { c.sceneObject()->SetTag(std::move(t)); })
        .Fn("CompareTag", +[](Component& c, std::string t) { return c.CompareTag(t); });
}

// Read-only, because the value is worked out at each read from the enabled flag, the object's
// active state and whether the component is destroyed.
void AddMembers(corelib::TypeBuilder<Behaviour>& b) {
    b.Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);
}

void AddMembers(corelib::TypeBuilder<Transform>& b) {
    // Comes before the first Property call, since the members below take and return Vec3 and Quat.
    RegisterValueTypes();
    b.Property("position", &Transform::position, &Transform::SetPosition)
        .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Property("rotation", &Transform::rotation, &Transform::SetRotation)
        .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("lossyScale", &Transform::lossyScale)
        .Property("right", &Transform::right)
        .Property("up", &Transform::up)
        .Property("forward", &Transform::forward)
        .Property("childCount", &Transform::childCount)
        .Property("hasChanged", &Transform::hasChanged, &Transform::SetHasChanged)
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("DetachChildren", &Transform::DetachChildren)
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Method("TransformDirection", &Transform::TransformDirection)
        .Method("InverseTransformDirection", &Transform::InverseTransformDirection)
        .Method("TransformVector", &Transform::TransformVector)
        .Method("InverseTransformVector", &Transform::InverseTransformVector)
        .Method("RotateAround", &Transform::RotateAround)
        .Method("SetPositionAndRotation", &Transform::SetPositionAndRotation)
        .Method("SetLocalPositionAndRotation", &Transform::SetLocalPositionAndRotation);
    // Objects cross this boundary as Refs: results are wrapped by RefOf and arguments unwrapped by
    // Get(). For the names with several forms, the parameter list of each lambda picks the C++
    // call. Assigning parent does the same as SetParent with one argument, which leaves the second
    // one to Transform; the longer form passes `stays` on.
    Members<Transform>(b)
        .Prop("parent", +[](Transform& t) { return RefOf(t.parent()); },
              +[](Transform& t, Ref<Transform> p) { t.SetParent(p.Get()); })
        .Prop("root", +[](Transform& t) { return RefOf(t.root()); })
        .Fn("GetChild", +[](Transform& t, int32_t i) { return RefOf(t.GetChild(i)); })
        .Fn("Find", +[](Transform& t, std::string path) { return RefOf(t.Find(path)); })
        .Fn("IsChildOf", +[](Transform& t, Ref<Transform> a) { return t.IsChildOf(a.Get()); })
        .Fn("SetParent", +[](Transform& t, Ref<Transform> p) { t.SetParent(p.Get()); })
        .Fn("SetParent", +[](Transform& t, Ref<Transform> p, bool stays) { t.SetParent(p.Get(), stays); })
        .Fn("Translate", +[](Transform& t, Vec3 d) { t.Translate(d); })
        .Fn("Rotate", +[](Transform& t, Vec3 e) { t.Rotate(e); })
        .Fn("Rotate", +[](Transform& t, Vec3 axis, float angle) { t.Rotate(axis, angle); })
        .Fn("LookAt", +[](Transform& t, Vec3 p) { t.LookAt(p); })
        .Fn("LookAt", +[](Transform& t, Vec3 p, Vec3 up) { t.LookAt(p, up); });
}

// Registers the services as static types whose accessors are static functions, so no target object
// is involved. A property given one function can only be read: the Application setters are not
// exposed, while fixedDeltaTime, maximumDeltaTime, timeScale and the screen orientation can be
// written. The cast on SetOrientation selects its int overload. Unlike RegisterValueTypes this has
// no guard of its own, so each call registers the three types again.
void RegisterServiceTypes() {
    using corelib::Type;
    // Makes the value types available even when no Transform members have been added yet.
    RegisterValueTypes();
    (void)Type::Register<TimeService>("Torvex.Time", kEngineModule)
        .Flags(corelib::TypeFlags::Static)
        .Property("deltaTime", &Time::deltaTime)
        .Property("unscaledDeltaTime", &Time::unscaledDeltaTime)
        .Property("fixedDeltaTime", &Time::fixedDeltaTime, &Time::SetFixedDeltaTime)
        .Property("maximumDeltaTime", &Time::maximumDeltaTime, &Time::SetMaximumDeltaTime)
        .Property("timeScale", &Time::timeScale, &Time::SetTimeScale)
        .Property("frameCount", &Time::frameCount)
        .Property("time", &Time::time)
        .Property("unscaledTime", &Time::unscaledTime)
        .Property("fixedTime", &Time::fixedTime)
        .Property("realtimeSinceStartup", &Time::realtimeSinceStartup)
        .Property("inFixedTimeStep", &Time::inFixedTimeStep)
        .Done();
    (void)Type::Register<ApplicationService>("Torvex.Application", kEngineModule)
        .Flags(corelib::TypeFlags::Static)
        .Property("persistentDataPath", &Application::persistentDataPath)
        .Property("temporaryCachePath", &Application::temporaryCachePath)
        .Property("packagedFilesPath", &Application::packagedFilesPath)
        .Property("version", &Application::version)
        .Property("operatingSystem", &Application::operatingSystem)
        .Property("gameName", &Application::gameName)
        .Property("systemMemorySize", &Application::systemMemorySize)
        .Property("isFocused", &Application::isFocused)
        .Property("isInBackground", &Application::isInBackground)
        .Done();
    (void)Type::Register<ScreenService>("Torvex.Screen", kEngineModule)
        .Flags(corelib::TypeFlags::Static)
        .Property("width", &Screen::width)
        .Property("height", &Screen::height)
        .Property("orientation", &Screen::orientation, static_cast<void (*)(int)>(&Screen::SetOrientation))
        .Property("deviceOrientation", &Screen::deviceOrientation)
        .Property("dpi", &Screen::dpi)
        .Done();
}

}  // namespace torvex::detail
