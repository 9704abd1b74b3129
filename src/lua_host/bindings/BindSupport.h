#pragma once
// What every binding file shares: the receiver of a member, the value argument of a setter,
// class opening that remembers the class's run-time type (for typeof), and the extension
// hooks that later libraries fill.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Type.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Guard.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/Overload.h"
#include "platform/lua/Stack.h"

namespace vask::bind {

using luart::ThrowNilMember;

// The object at index 1 as a T; nil, a destroyed engine object or another class raise.
template <class T>
T& Self(lua_State* L, const char* member) {
    return luart::CheckSelf<T>(L, member);
}

// The value of a setter: (obj, v) for an instance variable, (v) for a static one.
inline int SetterValue(lua_State* L) { return lua_gettop(L); }

// What a class table stands for: the registered run-time type of its class (for typeof) and,
// for component classes, how to add and find one on a scene object.
struct ClassOps {
    const corelib::Type* type = nullptr;
    torvex::Component* (*add)(torvex::SceneObject& go) = nullptr;
    torvex::Component* (*get)(const torvex::SceneObject& go) = nullptr;
};

// Remembers the facts of a class table (kept in the state's registry).
void RememberClass(luart::LuaState& state, const luart::ClassInfo* cls, const ClassOps& ops);
// The facts of the class table at pos; null for anything else.
const ClassOps* ClassOpsAt(lua_State* L, int pos);

template <class T>
ClassOps OpsOf() {
    ClassOps ops;
    ops.type = corelib::Type::TryOf<T>();
    if constexpr (std::is_base_of_v<torvex::Component, T>) {
        if constexpr (std::is_same_v<T, torvex::RectTransform> ||
                      (std::is_default_constructible_v<T> && !std::is_base_of_v<torvex::Transform, T>)) {
            ops.add = [](torvex::SceneObject& go) -> torvex::Component* { return go.AddComponent<T>().Get(); };
        }
        ops.get = [](const torvex::SceneObject& go) -> torvex::Component* { return go.GetComponent<T>().Get(); };
    }
    return ops;
}

// BeginClass, remembering the class's facts.
template <class T, class Base>
luart::ClassInfo* OpenClass(luart::LuaState& state, const char* name) {
    luart::ClassInfo* cls = state.BeginClass<T, Base>(name);
    RememberClass(state, cls, OpsOf<T>());
    return cls;
}

// OpenClass for a declared class: the binder of the class now open.
template <luart::Name Q, class T, class Base>
luart::ClassBinder<Q, T> BindClass(luart::LuaState& state) {
    OpenClass<T, Base>(state, Q.Last());
    return luart::ClassBinder<Q, T>(state);
}

// Pushes a list of shared plain objects as a Lua table 1..n.
template <class Seq>
void PushObjectList(lua_State* L, const Seq& items) {
    lua_createtable(L, static_cast<int>(items.size()), 0);
    int i = 1;
    for (const auto& item : items) {
        luart::Push(L, item);
        lua_rawseti(L, -2, i++);
    }
}

// The registered type a Lua value names: a type object, a class table, a type name or an
// object of ours; null when it names none.
const corelib::Type* TypeArg(lua_State* L, int pos);
// Whether the value at pos is a type object (what typeof gives).
bool IsTypeObject(lua_State* L, int pos);
// Pushes the type object of `type` (nil for null).
void PushType(lua_State* L, const corelib::Type* type);

// Runs the fills of a declared extension hook (LuaBindHooks).
void RunHook(luart::LuaState& state, std::string_view name);

// The rect transform's Lua "GetLocalCorners" / "GetWorldCorners" (rect[, corners]): a new table
// of the four corners (bottom-left, top-left, top-right, bottom-right), or filled into a table or
// native array given as the second argument.
int RectTransformGetLocalCorners(lua_State* L);
int RectTransformGetWorldCorners(lua_State* L);

}  // namespace vask::bind

// Declares `int Name(lua_State*)` running Name##Body under Guarded.
#define VASK_LUA_FN(Name)                                              \
    int Name##Body(lua_State* L);                                      \
    int Name(lua_State* L) { return ::luart::Guarded(L, Name##Body); } \
    int Name##Body(lua_State* L)
