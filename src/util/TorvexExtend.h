#pragma once
// Helpers over engine objects: children from templates or empty, safe destruction, layers down a
// hierarchy, component searches, one local axis, vector rotations with snapping of tiny values,
// bounds volume and the tests of a finished web request.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/web/WebRequest.h"

namespace torvex {
class Camera;
}

namespace vask::util {

class TorvexExtend {
public:
    using Vec3 = torvex::Vec3;

    // Rotation of `vector` about `axis` by `angle` radians in 32-bit floats; the vector itself
    // for a zero vector, a zero axis or a vector parallel to the axis. Components below 1e-10
    // in magnitude become exactly 0.
    static Vec3 RotateAxis(const Vec3& vector, const Vec3& axis, float angle);
    static Vec3 RotateX(const Vec3& vector, float angleX);
    static Vec3 RotateY(const Vec3& vector, float angleY);
    static Vec3 RotateZ(const Vec3& vector, float angleZ);

    // Size greater than 0 on all three axes.
    static bool HasVolume(const torvex::Bounds& bounds);

    // Tests of a finished request (false for none). `HasGetResError`: an error text, or a
    // response whose status line lacks " 20" and whose body starts with "<!DOCTYPE HTML".
    static bool HasGetResError(const torvex::WebRequest* request);
    // The error text is exactly "404 Not Found", or, without one, the status line holds it.
    static bool Is404NotFound(const torvex::WebRequest* request);
    // The error text starts with "Bad file length".
    static bool IsBadFileLength(const torvex::WebRequest* request);

    // The same tests over the parts of a finished request.
    static bool HasGetResError(const std::optional<std::string>& error, const std::optional<std::string>& status,
                               std::string_view body);
    static bool Is404NotFound(const std::optional<std::string>& error, const std::optional<std::string>& status);
    static bool IsBadFileLength(const std::optional<std::string>& error);

    // ---- Scene objects (main thread). Objects that are not alive count as absent. ----

    // A copy of `templ` named `name` (the template's own name when empty) under `parent`:
    // with `initTrans` it keeps its world placement while attached and then gets local zero,
    // identity and one; otherwise it keeps its local values. None when either is not alive.
    static torvex::Ref<torvex::SceneObject> AddChild(const torvex::Ref<torvex::SceneObject>& parent,
                                                     const torvex::Ref<torvex::SceneObject>& templ,
                                                     std::string_view name, bool initTrans);
    // A new empty child named `name` ("New GameObject" when empty) on the parent's layer.
    static torvex::Ref<torvex::SceneObject> AddChild(const torvex::Ref<torvex::SceneObject>& parent,
                                                     std::string_view name, bool initTrans);

    static void Destruct(torvex::Object* obj, float delay = 0.0f);
    template <typename T>
    static void Destruct(const torvex::Ref<T>& obj, float delay = 0.0f) {
        Destruct(static_cast<torvex::Object*>(obj.Get()), delay);
    }
    static void DestructGameObject(const torvex::Component* cmp, float delay = 0.0f);
    // Destroys the component's whole object when it holds fewer than 3 components (its
    // transform and this one), else the component alone.
    static void DestructIfOnly(const torvex::Component* cmp);
    // Children from the last to the first: deactivated, parked under `root` (top level when
    // absent) keeping their world placement, and destroyed at the end of the frame.
    static void DestroyAllChild(torvex::Transform* trans, torvex::Transform* root);
    static void DestroyChilds(const torvex::SceneObject* obj, torvex::Transform* root);
    static void DestroyChilds(const torvex::Component* cmp, torvex::Transform* root);

    // The layer of the object and every descendant, inactive ones included.
    static void SetLayer(torvex::SceneObject* obj, int layer);
    static void SetLocalX(torvex::Transform* trans, float x);
    static void SetLocalY(torvex::Transform* trans, float y);
    static void SetLocalZ(torvex::Transform* trans, float z);

    // The pointer's screen position (depth 0) through `camera` (the main one when none) as a
    // point in `trans`'s local space; the zero vector when either is not alive.
    static Vec3 GetMousePosition(const torvex::Transform* trans, const torvex::Camera* camera = nullptr);
    // The camera's view (viewport (0, 0, 0) to (1, 1, 1)) in `trans`'s local space as x, y,
    // width, height; all zero when either is not alive.
    static torvex::Rect GetScreenRect(const torvex::Transform* trans, const torvex::Camera* camera = nullptr);

    // The first transform from `trans` (with `self`) or its parent upward whose object has the tag.
    static torvex::Transform* FindInParentByTag(torvex::Transform* trans, std::string_view tag, bool self);

    // Component searches: depth first, a transform's own components before its children,
    // children in index order, inactive objects included. Each exists with the component type
    // as a type parameter and as a registered type.
    template <typename T>
    static T* SearchComponent(const torvex::Transform* trans) {
        return static_cast<T*>(First(trans, true, IsA<T>));
    }
    static torvex::Component* SearchComponent(const torvex::Transform* trans, const corelib::Type& type);
    template <typename T>
    static void SearchComponents(const torvex::Transform* trans, std::vector<T*>& list) {
        Walk(trans, true, [&](torvex::Component& c) {
            if (auto* t = dynamic_cast<T*>(&c)) list.push_back(t);
            return true;
        });
    }
    static void SearchComponents(const torvex::Transform* trans, const corelib::Type& type,
                                 std::vector<torvex::Component*>& list);
    // In the subtree of the object (with `self`) or of its children only.
    template <typename T>
    static T* GetComponentInAllChild(const torvex::SceneObject* obj, bool self) {
        return torvex::Alive(obj) ? static_cast<T*>(First(obj->transform(), self, IsA<T>)) : nullptr;
    }
    template <typename T>
    static T* GetComponentInAllChild(const torvex::Component* cmp, bool self) {
        return torvex::Alive(cmp) ? GetComponentInAllChild<T>(cmp->sceneObject(), self) : nullptr;
    }
    static torvex::Component* GetComponentInAllChild(const torvex::SceneObject* obj, const corelib::Type& type,
                                                     bool self);
    static torvex::Component* GetComponentInAllChild(const torvex::Component* cmp, const corelib::Type& type,
                                                     bool self);
    template <typename T>
    static std::vector<T*> GetComponentsInAllChild(const torvex::SceneObject* obj, bool self) {
        std::vector<T*> out;
        out.reserve(4);
        if (!torvex::Alive(obj)) return out;
        Walk(obj->transform(), self, [&](torvex::Component& c) {
            if (auto* t = dynamic_cast<T*>(&c)) out.push_back(t);
            return true;
        });
        return out;
    }
    template <typename T>
    static std::vector<T*> GetComponentsInAllChild(const torvex::Component* cmp, bool self) {
        return torvex::Alive(cmp) ? GetComponentsInAllChild<T>(cmp->sceneObject(), self) : std::vector<T*>();
    }
    static std::vector<torvex::Component*> GetComponentsInAllChild(const torvex::SceneObject* obj,
                                                                   const corelib::Type& type, bool self);
    static std::vector<torvex::Component*> GetComponentsInAllChild(const torvex::Component* cmp,
                                                                   const corelib::Type& type, bool self);
    // The first component of T on the nearest ancestor that has one (never the object itself).
    template <typename T>
    static T* FindCmpInParent(const torvex::Transform* trans) {
        if (!torvex::Alive(trans)) return nullptr;
        for (const torvex::Transform* p = trans->parent(); p; p = p->parent()) {
            for (torvex::Component* c : p->sceneObject()->components()) {
                if (auto* t = dynamic_cast<T*>(c); t && torvex::Alive(t)) return t;
            }
        }
        return nullptr;
    }

private:
    template <typename T>
    static bool IsA(const torvex::Component& c) {
        return dynamic_cast<const T*>(&c) != nullptr;
    }
    // The first live component of the subtree that `match` accepts.
    template <typename P>
    static torvex::Component* First(const torvex::Transform* trans, bool self, P&& match) {
        torvex::Component* found = nullptr;
        Walk(trans, self, [&](torvex::Component& c) {
            if (torvex::Alive(&c) && match(c)) found = &c;
            return found == nullptr;
        });
        return found;
    }
    // Visits the components of the subtree in search order until `fn` answers false.
    template <typename F>
    static bool Walk(const torvex::Transform* trans, bool self, F&& fn) {
        if (!torvex::Alive(trans)) return true;
        if (self) {
            for (torvex::Component* c : trans->sceneObject()->components()) {
                if (!fn(*c)) return false;
            }
        }
        for (torvex::Transform* child : trans->children()) {
            if (!Walk(child, true, fn)) return false;
        }
        return true;
    }
};

}  // namespace vask::util
