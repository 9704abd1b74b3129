#pragma once
// Base of every engine object, the object table that owns them, and Ref<T>, the weak handle
// everyone else holds. A destroyed object reads as none through every Ref.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Flags.h"
#include "platform/corelib/Object.h"
#include "platform/corelib/Type.h"

namespace torvex {

// Thrown by Ref<T>::operator-> and operator* on a destroyed or never-set handle.
class MissingReferenceError : public corelib::SystemException {
public:
    MissingReferenceError() : SystemException("The engine object has been destroyed but is still being accessed.") {}
    explicit MissingReferenceError(std::string message) : SystemException(std::move(message)) {}
    const char* KindName() const noexcept override { return "MissingReferenceError"; }
};

enum class HideFlags : uint32_t {
    None = 0,
    HideInHierarchy = 1u << 0,
    HideInInspector = 1u << 1,
    DontSaveInEditor = 1u << 2,
    NotEditable = 1u << 3,
    DontSaveInBuild = 1u << 4,
    DontUnloadUnusedAsset = 1u << 5,
    DontSave = DontSaveInEditor | DontSaveInBuild | DontUnloadUnusedAsset,
    HideAndDontSave = HideInHierarchy | DontSave | NotEditable,
};
CORELIB_FLAG_OPERATORS(HideFlags)
constexpr bool HasFlag(HideFlags set, HideFlags f) { return (set & f) == f && f != HideFlags::None; }

struct Lifecycle;

class Object : public corelib::Object {
public:
    ~Object() override;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual const std::string& name() const { return name_; }
    virtual void SetName(std::string name);

    // Positive for objects loaded from storage, negative for objects made at run time.
    int32_t GetInstanceID() const noexcept { return instanceId_; }
    // Order of creation: larger for objects the table took later (0 before that); unique for
    // the life of the process, so it breaks ties between objects.
    uint64_t creationSerial() const noexcept { return serial_; }
    HideFlags hideFlags() const noexcept { return hideFlags_; }
    void SetHideFlags(HideFlags f) noexcept { hideFlags_ = f; }

    // True once destruction completed (and while it runs).
    bool IsDestroyed() const noexcept { return destroyed_; }
    // True between Destroy(obj) and the end of the frame that completes it.
    bool IsDestroyPending() const noexcept { return destroyPending_; }

    bool IsAlive() const noexcept override { return !destroyed_; }
    bool IsEngineObject() const noexcept override { return true; }
    // The registered run-time type ("Torvex.Object" and below).
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;
    // "name (TypeName)".
    std::string ToString() const override;
    // Short class name: the registered type's name, else the C++ class name without namespaces.
    std::string TypeName() const;

protected:
    Object();
    explicit Object(std::string name);

    // Called by DestroyImmediate while the object is still in the table; subclasses tear down
    // what they own (a scene object its components and children). False refuses the
    // destruction (the object stays).
    virtual bool OnDestroyNow() { return true; }
    // Instantiate support for objects other than scene objects and components; the default
    // refuses with NotSupportedException.
    virtual std::shared_ptr<Object> CloneObject() const;

private:
    friend class ObjectTable;
    friend struct Lifecycle;
    friend void DestroyImmediate(Object* obj);
    friend void Destroy(Object* obj, float delay);
    friend std::shared_ptr<Object> detail_CloneObject(const Object& src);

    std::string name_;
    int32_t instanceId_ = 0;
    HideFlags hideFlags_ = HideFlags::None;
    bool destroyed_ = false;
    bool destroyPending_ = false;
    bool named_ = false;  // in the name index (every object but components, which take their object's name)
    uint32_t tableIndex_ = UINT32_MAX;
    uint32_t classIndex_ = UINT32_MAX;
    uint64_t serial_ = 0;
};

// Weak handle to an engine object. Equals nullptr once the object is destroyed; -> and * on a
// dead handle throw MissingReferenceError. Copies are cheap; it never keeps the object alive.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : weak_(p), raw_(p.get()) {}
    // From a raw pointer to a table object (nullptr, or an object not owned by a shared_ptr,
    // gives an empty handle).
    explicit Ref(T* p) {
        if (!p) return;
        if (auto sp = p->weak_from_this().lock()) {
            weak_ = std::shared_ptr<T>(sp, p);
            raw_ = p;
        }
    }
    template <typename U>
        requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
    Ref(const Ref<U>& o) : weak_(o.weak_), raw_(o.raw_) {}

    // The object, or nullptr when it is gone or destroyed.
    T* Get() const noexcept {
        static_assert(std::is_base_of_v<Object, T>, "Ref<T> holds engine objects");
        if (!raw_ || weak_.expired() || raw_->IsDestroyed()) return nullptr;
        return raw_;
    }
    T* operator->() const {
        T* p = Get();
        if (!p) throw MissingReferenceError();
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const noexcept { return Get() != nullptr; }
    // The pointer even after destruction (identity only; never dereference a dead one).
    T* Raw() const noexcept { return raw_; }
    std::shared_ptr<T> Lock() const {
        if (!Get()) return nullptr;
        return weak_.lock();
    }
    void Reset() noexcept {
        weak_.reset();
        raw_ = nullptr;
    }

    // For corelib::Value and other weak holders.
    std::weak_ptr<corelib::Object> ToWeak() const { return std::weak_ptr<corelib::Object>(weak_.lock()); }
    static Ref FromWeak(const std::weak_ptr<corelib::Object>& w) {
        auto sp = w.lock();
        if (!sp) return {};
        auto t = std::dynamic_pointer_cast<T>(sp);
        return t ? Ref(t) : Ref();
    }
    // Checked down- or cross-cast; empty when the object is of another class.
    template <typename U>
    Ref<U> As() const {
        auto sp = weak_.lock();
        if (!sp) return {};
        return Ref<U>(std::dynamic_pointer_cast<U>(sp));
    }

    friend bool operator==(const Ref& r, std::nullptr_t) noexcept { return r.Get() == nullptr; }
    // Identity of the referenced object (a dead handle still equals another handle to the same
    // object; compare with nullptr for liveness).
    template <typename U>
    friend bool operator==(const Ref& a, const Ref<U>& b) noexcept {
        return static_cast<const Object*>(a.raw_) == static_cast<const Object*>(b.Raw());
    }
    friend bool operator==(const Ref& a, const T* b) noexcept { return a.Get() == b; }

private:
    template <typename U>
    friend class Ref;
    std::weak_ptr<T> weak_;
    T* raw_ = nullptr;
};

// The presence test: not null and not destroyed.
inline bool Alive(const Object* o) noexcept { return o && !o->IsDestroyed(); }
template <typename T>
bool Alive(const Ref<T>& r) noexcept {
    return r.Get() != nullptr;
}
template <typename T>
bool Alive(const std::shared_ptr<T>& p) noexcept {
    return Alive(static_cast<const Object*>(p.get()));
}
inline bool Alive(const corelib::Object* o) noexcept { return o && o->IsAlive(); }

// Every live engine object, owned here. Enumeration is in creation order; lookups by name, by
// class and by instance id go through indexes.
class ObjectTable {
public:
    // Takes ownership and gives the object its instance id and creation serial.
    static void Add(const std::shared_ptr<Object>& obj);
    static size_t Count() noexcept;
    // Snapshot of the live objects (not destroyed) of class T, in creation order.
    template <typename T>
    static std::vector<Ref<T>> All() {
        std::vector<Ref<T>> out;
        ForEachOf<T>([&](T& t) {
            out.emplace_back(&t);
            return true;
        });
        return out;
    }
    // Every live object in creation order; objects added during the walk are visited too.
    static void ForEach(const std::function<void(Object&)>& fn);
    // The live objects of class T (subclasses count) in creation order, through the class
    // index; `fn` returns false to stop. `fn` must not add or destroy objects.
    template <typename T, typename F>
    static void ForEachOf(F&& fn) {
        if constexpr (std::is_same_v<T, Object>) {
            ForEach([&](Object& o) { (void)fn(o); });
        } else {
            ForEachOfClass(
                typeid(T), [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; },
                [&](Object& o) { return fn(dynamic_cast<T&>(o)); });
        }
    }
    // The live objects whose own name is `name` (components are not in this index: they take
    // their scene object's name), in creation order; `fn` returns false to stop. `fn` must not
    // add, rename or destroy objects.
    static void ForEachNamed(std::string_view name, const std::function<bool(Object&)>& fn);
    static Object* FindById(int32_t instanceId) noexcept;
    // Destroys everything still in the table (engine shutdown).
    static void DestroyAll();
    // Frees destroyed objects (the player calls it at the end of each frame).
    static void ReleaseDestroyed();

private:
    friend class Object;
    friend void DestroyImmediate(Object* obj);
    friend struct Lifecycle;
    static void Remove(Object* obj);
    static void Renamed(Object& obj, const std::string& previous);
    static void CompactSlots();
    static void ForEachOfClass(const std::type_info& want, bool (*is)(const Object&),
                               const std::function<bool(Object&)>& fn);
};

// While one exists on this thread, new objects count as loaded from storage (positive ids).
class StorageLoadScope {
public:
    StorageLoadScope();
    ~StorageLoadScope();
    StorageLoadScope(const StorageLoadScope&) = delete;
    StorageLoadScope& operator=(const StorageLoadScope&) = delete;
};

// While one exists on this thread, new objects count as made at run time (negative ids), even
// inside a StorageLoadScope; a StorageLoadScope opened within it counts again. Copies are made
// under one.
class RunTimeScope {
public:
    RunTimeScope();
    ~RunTimeScope();
    RunTimeScope(const RunTimeScope&) = delete;
    RunTimeScope& operator=(const RunTimeScope&) = delete;

private:
    int saved_;
};

// Makes an engine object owned by the table.
template <typename T, typename... A>
Ref<T> New(A&&... args) {
    auto p = std::make_shared<T>(std::forward<A>(args)...);
    ObjectTable::Add(p);
    return Ref<T>(p);
}

// Destroys at the end of the frame (after `delay` seconds of scaled time, when given). The
// object stays alive until then.
void Destroy(Object* obj, float delay = 0.0f);
template <typename T>
void Destroy(const Ref<T>& r, float delay = 0.0f) {
    Destroy(static_cast<Object*>(r.Get()), delay);
}
// Destroys at once: occasions run, then the object reads as none.
void DestroyImmediate(Object* obj);
template <typename T>
void DestroyImmediate(const Ref<T>& r) {
    DestroyImmediate(static_cast<Object*>(r.Get()));
}

// Registers the engine classes with corelib's type registry (the player does it when made).
void RegisterEngineTypes();

// Copy of an object that is neither a scene object nor a component (assets); scene objects
// and components copy through SceneObject.h's Instantiate.
std::shared_ptr<Object> detail_CloneObject(const Object& src);

}  // namespace torvex

// Ref<T> as a reflected field or parameter: boxed as a weak engine-object value.
template <typename T>
struct corelib::ValueTraits<torvex::Ref<T>, void> {
    static const Type& DeclaredType() { return Type::Of<T>(); }
    static torvex::Ref<T> From(const Value& v) {
        if (v.IsNone()) return {};
        auto obj = v.RawObject();
        auto p = std::dynamic_pointer_cast<T>(obj);
        if (!p) detail::ThrowCast(v, Type::Of<T>());
        return torvex::Ref<T>(p);
    }
    static Value To(const torvex::Ref<T>& r) {
        if (!r) return Value();
        return Value::FromEngineObject(r.ToWeak());
    }
};

template <typename T>
struct std::hash<torvex::Ref<T>> {
    size_t operator()(const torvex::Ref<T>& r) const noexcept { return std::hash<const void*>()(r.Raw()); }
};
