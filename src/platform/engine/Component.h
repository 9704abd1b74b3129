#pragma once
// Component: a part of a scene object. Behaviour: a component with an enabled flag.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/engine/Object.h"

namespace torvex {

class SceneObject;
class Transform;
class Component;
class ScriptComponent;

// Maps objects of an Instantiate source subtree to their copies.
class CloneMap {
public:
    void Add(const Object* source, Object* copy) { map_[source] = copy; }
    Object* Find(const Object* source) const {
        auto it = map_.find(source);
        return it == map_.end() ? nullptr : it->second;
    }
    // The copy of r when r points into the copied subtree, else r itself.
    template <typename T>
    Ref<T> Remap(const Ref<T>& r) const {
        if (Object* c = Find(r.Get())) return Ref<T>(dynamic_cast<T*>(c));
        return r;
    }
    template <typename T>
    T* Remap(T* p) const {
        if (Object* c = Find(p)) return dynamic_cast<T*>(c);
        return p;
    }

private:
    std::unordered_map<const Object*, Object*> map_;
};

// Per-class facts the engine needs to make and drive a component.
struct ComponentClass {
    std::shared_ptr<Component> (*create)() = nullptr;
    uint32_t occasions = 0;  // ScriptComponent occasion bits (see ScriptComponent.h)
    // The class's registered type (or its nearest registered base's); may throw.
    const corelib::Type* (*type)() = nullptr;
};

class Component : public Object {
public:
    // The owning scene object and its transform (never null for an attached component).
    SceneObject* sceneObject() const noexcept { return owner_; }
    Transform* transform() const noexcept;

    // A component's name is its scene object's name.
    const std::string& name() const override;
    void SetName(std::string name) override;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    // Instantiate: copies field values from `source` (an object of the same class) into this
    // fresh component. References into the copied subtree go through `map`. The engine first
    // copies every instance field the class registered with its corelib type (remapping engine
    // object values), then calls this for whatever is not registered. Overrides call their base
    // class's version first.
    virtual void CopyFieldsFrom(const Component& source, const CloneMap& map);

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    bool IsScriptComponent() const noexcept { return script_; }
    const ComponentClass* componentClass() const noexcept { return class_; }

protected:
    Component();
    bool OnDestroyNow() override;

private:
    friend class SceneObject;
    friend struct Lifecycle;
    friend struct CloneBuilder;
    SceneObject* owner_ = nullptr;
    const ComponentClass* class_ = nullptr;

protected:
    bool script_ = false;
};

class Behaviour : public Component {
public:
    bool enabled() const noexcept { return enabled_; }
    // Fires the enable or disable occasion when the object is active.
    void SetEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const noexcept;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

private:
    friend struct Lifecycle;
    bool enabled_ = true;
};

namespace detail {
template <typename T>
std::shared_ptr<Component> MakeComponent() {
    return std::make_shared<T>();
}
template <typename T>
constexpr uint32_t OccasionsOf();
void RememberComponentClass(const ComponentClass* c);
const ComponentClass* ComponentClassForType(const corelib::Type& type);
void CopyRegisteredFields(const Component& source, Component& copy, const CloneMap& map);
}  // namespace detail

// The class facts of T (one static instance per class).
template <typename T>
const ComponentClass& ComponentClassOf() {
    static const ComponentClass c = [] {
        ComponentClass k{&detail::MakeComponent<T>, detail::OccasionsOf<T>(), &corelib::Type::TryOf<T>};
        return k;
    }();
    static const bool remembered = (detail::RememberComponentClass(&c), true);
    (void)remembered;
    return c;
}

}  // namespace torvex
