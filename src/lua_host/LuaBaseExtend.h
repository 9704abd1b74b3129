#pragma once
// The native array class's length and IndexAvailable, and the routines that resolve a Lua
// argument to a scene object or one of its components.

#include <type_traits>

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/Stack.h"

namespace luart {
class LuaState;
}

namespace vask {

class LuaBaseExtend {
public:
    // Adds the read-only variable length and the function IndexAvailable to the class of
    // native arrays.
    static void ArrayReg(luart::LuaState& state);

    // The live T at pos; else the first T on the scene object of a live component or of a live
    // scene object at pos; else null.
    template <class T>
    static T* GetCmp(lua_State* L, int pos) {
        corelib::Object* obj = luart::ToObject(L, pos);
        if (!obj) return nullptr;
        if (auto* t = dynamic_cast<T*>(obj)) return t;
        torvex::SceneObject* go = SceneObjectOf(obj);
        return go ? Ptr<T>(go->GetComponent<T>()) : nullptr;
    }
    // As GetCmp, but a T missing on the scene object is added to it.
    template <class T>
    static T* GetOrAddCmp(lua_State* L, int pos) {
        corelib::Object* obj = luart::ToObject(L, pos);
        if (!obj) return nullptr;
        if (auto* t = dynamic_cast<T*>(obj)) return t;
        torvex::SceneObject* go = SceneObjectOf(obj);
        return go ? Ptr<T>(go->GetOrAddComponent<T>()) : nullptr;
    }
    // A live scene object at pos, else the scene object of a live component at pos, else null.
    static torvex::SceneObject* GetGo(lua_State* L, int pos) { return SceneObjectOf(luart::ToObject(L, pos)); }

private:
    static torvex::SceneObject* SceneObjectOf(corelib::Object* obj) {
        if (auto* go = dynamic_cast<torvex::SceneObject*>(obj)) return go;
        if (auto* c = dynamic_cast<torvex::Component*>(obj)) return c->sceneObject();
        return nullptr;
    }
    template <class T, class H>
    static T* Ptr(const H& handle) {
        if constexpr (std::is_pointer_v<H>) return handle;
        else return handle.Get();
    }
};

}  // namespace vask
