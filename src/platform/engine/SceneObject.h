#pragma once
// Scene objects: named, layered, tagged nodes of the scene that carry components. Every scene
// object has a transform as its first component.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/Transform.h"

namespace torvex {

// A component handle: Ref<T> for engine classes, a plain pointer for interfaces.
template <typename T>
using ComponentHandle = std::conditional_t<std::is_base_of_v<Object, T>, Ref<T>, T*>;

class SceneObject final : public Object {
public:
    static constexpr int kLayerCount = 32;
    static constexpr const char* kDefaultName = "New Object";
    static constexpr const char* kDefaultTag = "Untagged";

    // A new active object at the root of the active scene.
    static Ref<SceneObject> Create(std::string name = kDefaultName);
    // A new object outside every scene (a stored template): never active in the hierarchy, so
    // its components get no occasions; Instantiate copies it into the scene.
    static Ref<SceneObject> CreateTemplate(std::string name = kDefaultName);
    // The first object active in the hierarchy with that name, or a path "a/b" from a root.
    static Ref<SceneObject> Find(std::string_view nameOrPath);

    explicit SceneObject(std::string name);
    ~SceneObject() override;

    Transform* transform() const noexcept { return transform_; }
    int layer() const noexcept { return layer_; }
    // Throws corelib::ArgumentOutOfRangeException outside 0..31.
    void SetLayer(int layer);
    const std::string& tag() const noexcept { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const noexcept { return tag_ == tag; }

    bool activeSelf() const noexcept { return activeSelf_; }
    bool activeInHierarchy() const noexcept { return activeInHierarchy_; }
    // Synchronous: enable (and first creation) or disable occasions of the components below
    // run inside the call.
    void SetActive(bool active);

    // The scene this object's root belongs to (0: none, a template).
    int sceneHandle() const noexcept;
    bool IsTemplate() const noexcept { return sceneHandle() == 0; }

    // Adds a component. Its Awake (and OnEnable) run inside the call when the object is
    // active in the hierarchy. Adding a RectTransform turns the transform into one.
    template <typename T>
    Ref<T> AddComponent() {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
        if constexpr (std::is_same_v<T, RectTransform>) {
            return Ref<RectTransform>(EnsureRectTransform());
        } else {
            static_assert(!std::is_base_of_v<Transform, T>, "a scene object has exactly one transform");
            auto c = std::static_pointer_cast<T>(ComponentClassOf<T>().create());
            Component* raw = c.get();
            Attach(std::move(c), ComponentClassOf<T>());
            return Ref<T>(static_cast<T*>(raw));
        }
    }
    // Adds a component made by `cls`.
    Ref<Component> AddComponent(const ComponentClass& cls);
    // Adds a component of a registered class that was added somewhere before (its factory is
    // known); corelib::ArgumentException otherwise.
    Ref<Component> AddComponent(const corelib::Type& type);
    // The first component that is an instance of the type (subclasses count).
    Ref<Component> GetComponent(const corelib::Type& type) const;
    // By class name: the full name first, then a registered class's Lua-visible name, then a
    // short name (ComponentClasses); none for an unknown name.
    Ref<Component> GetComponent(std::string_view typeName) const;

    // The first component that is a T (subclasses and interfaces count), in component order.
    template <typename T>
    ComponentHandle<T> GetComponent() const {
        for (Component* c : components_)
            if (auto* t = dynamic_cast<T*>(c)) return Handle<T>(t);
        return {};
    }
    // The first component whose class is exactly T.
    template <typename T>
    Ref<T> GetComponentExact() const {
        for (Component* c : components_)
            if (typeid(*c) == typeid(T)) return Ref<T>(static_cast<T*>(c));
        return {};
    }
    template <typename T>
    ComponentHandle<T> GetOrAddComponent() {
        if (auto h = GetComponent<T>()) return h;
        return AddComponent<T>();
    }
    // Replaces the content of `out` with every T, in component order.
    template <typename T>
    void GetComponents(std::vector<ComponentHandle<T>>& out) const {
        out.clear();
        for (Component* c : components_)
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(Handle<T>(t));
    }
    template <typename T>
    std::vector<ComponentHandle<T>> GetComponents() const {
        std::vector<ComponentHandle<T>> out;
        GetComponents<T>(out);
        return out;
    }
    // Self first, then descendants depth-first in sibling order; objects not active in the
    // hierarchy are skipped unless includeInactive.
    template <typename T>
    ComponentHandle<T> GetComponentInChildren(bool includeInactive = false) const {
        ComponentHandle<T> found{};
        WalkDown(includeInactive, true, [&](const SceneObject& o) {
            found = o.GetComponent<T>();
            return !static_cast<bool>(found);
        });
        return found;
    }
    template <typename T>
    std::vector<ComponentHandle<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<ComponentHandle<T>> out;
        WalkDown(includeInactive, true, [&](const SceneObject& o) {
            for (Component* c : o.components_)
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(Handle<T>(t));
            return true;
        });
        return out;
    }
    // Self first, then each ancestor.
    template <typename T>
    ComponentHandle<T> GetComponentInParent(bool includeInactive = false) const {
        for (const SceneObject* o = this; o; o = o->ParentObject()) {
            if (!includeInactive && !o->activeInHierarchy_) continue;
            if (auto h = o->GetComponent<T>()) return h;
        }
        return {};
    }
    template <typename T>
    std::vector<ComponentHandle<T>> GetComponentsInParent(bool includeInactive = false) const {
        std::vector<ComponentHandle<T>> out;
        for (const SceneObject* o = this; o; o = o->ParentObject()) {
            if (!includeInactive && !o->activeInHierarchy_) continue;
            for (Component* c : o->components_)
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(Handle<T>(t));
        }
        return out;
    }

    // Including the transform.
    int componentCount() const noexcept { return static_cast<int>(components_.size()); }
    // Throws corelib::ArgumentOutOfRangeException outside the range.
    Component* GetComponentAtIndex(int index) const;
    const std::vector<Component*>& components() const noexcept { return components_; }

    // Walks self and descendants depth-first in sibling order; `fn` returns false to stop.
    template <typename F>
    void WalkDown(bool includeInactive, bool includeSelf, F&& fn) const {
        WalkImpl(this, includeInactive, includeSelf, fn);
    }
    SceneObject* ParentObject() const noexcept;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

protected:
    bool OnDestroyNow() override;

private:
    friend struct Lifecycle;
    friend struct CloneBuilder;
    friend class Transform;
    friend class Component;
    friend class SceneManager;

    template <typename T>
    static ComponentHandle<T> Handle(T* t) {
        if constexpr (std::is_base_of_v<Object, T>) return Ref<T>(t);
        else return t;
    }
    template <typename F>
    static bool WalkImpl(const SceneObject* o, bool includeInactive, bool visit, F& fn) {
        if (!includeInactive && !o->activeInHierarchy_) return true;
        if (visit && !fn(*o)) return false;
        for (Transform* child : o->transform_->children())
            if (!WalkImpl(child->sceneObject(), includeInactive, true, fn)) return false;
        return true;
    }

    void Attach(std::shared_ptr<Component> c, const ComponentClass& cls);
    RectTransform* EnsureRectTransform();

    std::vector<Component*> components_;
    Transform* transform_ = nullptr;
    int layer_ = 0;
    std::string tag_ = kDefaultTag;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    int scene_ = 0;  // for root objects
};

// Deep copy of a scene object subtree: every component with its field values, references into
// the subtree pointing at the copies. The copy is top-level unless a parent is given (then it
// keeps its local values, or its world placement with worldPositionStays). Awake of the copies
// runs inside the call when the copy is active; otherwise on its first activation.
Ref<SceneObject> Instantiate(const SceneObject* original, Transform* parent = nullptr,
                             bool worldPositionStays = false);
// Copies the component's scene object and gives the matching component of the copy.
Ref<Component> Instantiate(const Component* original, Transform* parent = nullptr, bool worldPositionStays = false);

template <typename T>
Ref<T> Instantiate(const Ref<T>& original, Transform* parent = nullptr, bool worldPositionStays = false) {
    T* src = original.operator->();
    if constexpr (std::is_same_v<T, SceneObject>) {
        return Instantiate(static_cast<const SceneObject*>(src), parent, worldPositionStays);
    } else if constexpr (std::is_base_of_v<Component, T>) {
        return Instantiate(static_cast<const Component*>(src), parent, worldPositionStays).template As<T>();
    } else {
        return Ref<T>(std::static_pointer_cast<T>(detail_CloneObject(*src)));
    }
}

// Copies several subtrees together as top-level objects of the active scene, in order, keeping
// their names and local placement: references between them point at the copies. Every field is
// copied before the first copy wakes.
std::vector<Ref<SceneObject>> InstantiateAll(const std::vector<const SceneObject*>& originals);

// Keeps a top-level object (or a component's top-level object) across scene loads.
void DontDestroyOnLoad(Object* obj);
template <typename T>
void DontDestroyOnLoad(const Ref<T>& r) {
    DontDestroyOnLoad(static_cast<Object*>(r.Get()));
}

// The first live object of class T (for components: on an object active in the hierarchy,
// unless includeInactive); templates are never searched for components.
template <typename T>
Ref<T> FindObjectOfType(bool includeInactive = false);
template <typename T>
std::vector<Ref<T>> FindObjectsOfType(bool includeInactive = false);

namespace detail {
bool FindFilter(const Object& o, bool includeInactive);
}

template <typename T>
std::vector<Ref<T>> FindObjectsOfType(bool includeInactive) {
    std::vector<Ref<T>> out;
    ObjectTable::ForEachOf<T>([&](T& t) {
        if (detail::FindFilter(t, includeInactive)) out.emplace_back(&t);
        return true;
    });
    return out;
}
template <typename T>
Ref<T> FindObjectOfType(bool includeInactive) {
    Ref<T> found;
    ObjectTable::ForEachOf<T>([&](T& t) {
        if (!detail::FindFilter(t, includeInactive)) return true;
        found = Ref<T>(&t);
        return false;
    });
    return found;
}

}  // namespace torvex
