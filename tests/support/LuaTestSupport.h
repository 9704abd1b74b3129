#pragma once
// Helpers the Lua test fixtures share: a chunk's error text and the values of globals.

#include <string>

#include "platform/lua/LuaApi.h"
#include "platform/lua/LuaException.h"

namespace testsupport {

// The message of the LuaException `run` throws ("" when it returns).
template <class Run>
std::string LuaErrorOf(Run&& run) {
    try {
        run();
    } catch (const luart::LuaException& e) {
        return e.Message();
    }
    return "";
}

// The global `name` as a string ("<nil>" when it is not a string or number).
inline std::string GlobalString(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    std::string out = s ? std::string(s, len) : "<nil>";
    lua_pop(L, 1);
    return out;
}

// The global `name` as a number (0 when it is not one).
inline double GlobalNumber(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}

}  // namespace testsupport
