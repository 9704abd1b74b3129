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
#include "platform/engine/detail/ComponentPool.h"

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
    uint32_t occasions = 0;  // occasion bits of a Behaviour class (see OccasionBits)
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
    bool IsBehaviour() const noexcept { return behaviour_; }

    // Asked before the component joins `owner`: a class that needs another component on its
    // object throws corelib::InvalidOperationException when it is missing (nothing is added).
    virtual void CheckRequiredComponents(const SceneObject& /*owner*/) const {}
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
    bool behaviour_ = false;
};

// Occasion bits: the occasions a Behaviour class overrides. Only those are delivered (a class
// that does not override Update never joins the update list).
enum OccasionBits : uint32_t {
    kOccasionUpdate = 1u << 0,
    kOccasionLateUpdate = 1u << 1,
    kOccasionFixedUpdate = 1u << 2,
    kOccasionGui = 1u << 3,
    kOccasionEnable = 1u << 4,
    kOccasionDisable = 1u << 5,
    kOccasionRectChanged = 1u << 6,
    kOccasionParentChanged = 1u << 7,  // before and after
    kOccasionPostRender = 1u << 8,
    kOccasionAllFrame = kOccasionUpdate | kOccasionLateUpdate | kOccasionFixedUpdate | kOccasionGui,
    kOccasionAll = kOccasionAllFrame | kOccasionEnable | kOccasionDisable | kOccasionRectChanged |
                   kOccasionParentChanged | kOccasionPostRender,
};

// A component with an enabled flag, and the base of every component that receives occasions:
// engine components (canvas, graphics, cameras, colliders, audio sources, ...) derive from it
// directly and override the occasions they need; ScriptComponent adds creation, start,
// destruction, application events, routines and calls by name.
class Behaviour : public Component {
public:
    bool enabled() const noexcept { return enabled_; }
    // Fires the enable or disable occasion when the object is active.
    void SetEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const noexcept;

    // Occasions. Exceptions thrown here are caught, logged with this component as context, and
    // the engine goes on. Per-frame occasions start after the component's start phase.
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    // The immediate-GUI pass of the frame.
    virtual void OnGUI() {}
    // Only when the rect of this object's rect transform really changed.
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    // After a camera on this object rendered.
    virtual void OnPostRender(Component* /*camera*/) {}

    // True once the start phase took the component (its per-frame occasions run from then on).
    bool HasStarted() const noexcept { return started_; }
    uint32_t occasions() const noexcept { return occasions_; }

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

protected:
    Behaviour();

private:
    friend struct Lifecycle;
    friend struct FrameLoop;
    friend class Player;
    bool enabled_ = true;
    uint32_t occasions_ = kOccasionAll;
    bool enableDelivered_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    int32_t updateSlot_ = -1;
    int32_t lateSlot_ = -1;
    int32_t fixedSlot_ = -1;
    int32_t guiSlot_ = -1;
};

namespace detail {
template <typename T>
std::shared_ptr<Component> MakeComponent() {
#if defined(__SANITIZE_ADDRESS__)
    // Plain heap blocks, so AddressSanitizer still sees every freed component.
    return std::make_shared<T>();
#else
    return std::allocate_shared<T>(PoolAllocator<T>());
#endif
}
// The occasion bits of class T: those of Behaviour's occasions that T (or a base between it and
// Behaviour) overrides.
template <typename T>
constexpr uint32_t OccasionsOf() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        using Plain = void (Behaviour::*)();
        uint32_t m = 0;
        // A class that does not declare the occasion names Behaviour's own member.
        if constexpr (!std::is_same_v<decltype(&T::Update), Plain>) m |= kOccasionUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), Plain>) m |= kOccasionLateUpdate;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), Plain>) m |= kOccasionFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::OnGUI), Plain>) m |= kOccasionGui;
        if constexpr (!std::is_same_v<decltype(&T::OnEnable), Plain>) m |= kOccasionEnable;
        if constexpr (!std::is_same_v<decltype(&T::OnDisable), Plain>) m |= kOccasionDisable;
        if constexpr (!std::is_same_v<decltype(&T::OnRectTransformDimensionsChange), Plain>) m |= kOccasionRectChanged;
        if constexpr (!std::is_same_v<decltype(&T::OnBeforeTransformParentChanged), Plain> ||
                      !std::is_same_v<decltype(&T::OnTransformParentChanged), Plain>)
            m |= kOccasionParentChanged;
        if constexpr (!std::is_same_v<decltype(&T::OnPostRender), void (Behaviour::*)(Component*)>)
            m |= kOccasionPostRender;
        return m;
    }
}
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
