#pragma once
// Base of the module singletons: one live component per module type T, reachable through
// Instance(), started by Init() (found in the scene, else made from the object template named
// after the type, else made on a new object of that name), and kept under the root's object.

#include <string>
#include <typeinfo>

#include "core/ModuleStart.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScriptComponent.h"
#include "util/TorvexExtend.h"

namespace vask {

namespace detail {
// The plain class name of a type ("LuaSDK").
std::string PlainTypeName(const std::type_info& type);
// Keeps the object across scene loads when it has no parent.
void KeepIfTopLevel(torvex::Component* c);
// Moves the module's object under the root's object (see CoreModule::MoveToMain).
void MoveToMain(torvex::Component* module);
// Init step 3: a copy of the template named `typeName`, or none (both failures logged).
torvex::Ref<torvex::SceneObject> InstantiateTemplate(const std::string& typeName);
void LogMissingComponent(const std::string& typeName);
}  // namespace detail

template <class T>
class CoreModule : public torvex::ScriptComponent {
public:
    // The live module of type T, or none.
    static torvex::Ref<T> Instance() { return _Instance; }

    static void Init() { Init<T>(); }

    // Makes sure a module of type T exists, creating it as a C (T or a subclass of T).
    template <class C>
    static void Init() {
        static_assert(std::is_base_of_v<T, C>, "C must be T or derive from it");
        if (torvex::Alive(_Instance)) return;
        const std::string name = detail::PlainTypeName(typeid(C));
        if (auto found = torvex::FindObjectOfType<C>()) {
            _Instance = torvex::Ref<T>(found.Get());
        } else if (auto copy = detail::InstantiateTemplate(name)) {
            auto c = copy->template GetComponent<C>();
            if (!c) {
                torvex::Destroy(copy);
                detail::LogMissingComponent(name);
                _Instance = nullptr;
            } else {
                copy->SetName(name);
                _Instance = torvex::Ref<T>(c.Get());
            }
        }
        if (!torvex::Alive(_Instance)) {
            auto go = torvex::SceneObject::Create(name);
            _Instance = torvex::Ref<T>(go->template AddComponent<C>().Get());
        }
        detail::KeepIfTopLevel(_Instance.Get());
        MoveToMain();
        _Instance->OnInit();
    }

    // Moves the module's object under the root's object: activated, given the root's layer,
    // placed at the root's origin. A module on the root's own object stays there.
    static void MoveToMain() {
        if (T* m = _Instance.Get()) detail::MoveToMain(m);
    }

    // Editor-set: a later duplicate is destroyed instead of replacing this instance.
    bool mHold = false;

    // The module's initialisation hook; it may run twice and must tolerate that.
    virtual void OnInit() {}

    // The creation-time hook.
    void Awake() override {
        T* self = dynamic_cast<T*>(this);
        if (!self) return;
        if (T* live = _Instance.Get()) {
            if (live == self) return;
            if (live->mHold) {
                util::TorvexExtend::DestructIfOnly(this);
                return;
            }
            util::TorvexExtend::DestructIfOnly(live);
        }
        _Instance = torvex::Ref<T>(self);
        detail::KeepIfTopLevel(this);
        MoveToMain();
        OnInit();
    }

    // The destruction hook.
    void OnDestroy() override {
        if (_Instance.Raw() == dynamic_cast<T*>(this)) _Instance = nullptr;
    }

    void CopyFieldsFrom(const torvex::Component& source, const torvex::CloneMap& map) override {
        ScriptComponent::CopyFieldsFrom(source, map);
        mHold = static_cast<const CoreModule&>(source).mHold;
    }

protected:
    static inline torvex::Ref<T> _Instance;

    // T's run-time type (call once, from T::StaticType()): base the script component, serialized
    // field mHold.
    static const corelib::Type& RegisterModuleType(std::string fullName) {
        return corelib::Type::Register<T>(std::move(fullName), "Vask")
            .template Base<torvex::ScriptComponent>()
            .Field("mHold", &T::mHold)
            .Done();
    }
};

}  // namespace vask
