#pragma once
// One Lua class of native objects in one state: its class table (what scripts see by name),
// the metatable of its instances, its variables and its base.

#include <string>
#include <typeindex>

#include "platform/lua/LuaApi.h"

namespace luart {

struct ClassInfo {
    std::string name;             // Lua name, e.g. "LuaCmp"
    int id = 0;                   // run-time type tag of the class's userdata (1, 2, …)
    const ClassInfo* base = nullptr;
    std::type_index type = typeid(void);
    int classRef = 0;             // registry ref of the class table
    int metaRef = 0;              // registry ref of the instance metatable
    int getRef = 0;               // registry ref of the getter table (name -> C function)
    int setRef = 0;               // registry ref of the setter table (name -> C function or false)
    bool isEnum = false;
    bool isStatic = false;        // a static library: no instances
    bool mainThreadOnly = false;  // engine objects: members refused off the main thread
    lua_CFunction indexGet = nullptr;  // obj[number]: called with (obj, key)
    lua_CFunction indexSet = nullptr;  // obj[number] = v: called with (obj, key, v)

    // True when this class is `other` or derives from it.
    bool IsA(const ClassInfo* other) const noexcept {
        for (const ClassInfo* c = this; c; c = c->base)
            if (c == other) return true;
        return false;
    }
};

}  // namespace luart
