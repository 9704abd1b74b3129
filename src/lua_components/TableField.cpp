#include "lua_components/TableField.h"

#include "platform/lua/LuaException.h"

namespace vask {

namespace {

// t[key] for a table whose lookup reaches an __index function: run protected.
int IndexBody(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// Replaces the table on top with its field `name`.
void ReplaceWithField(lua_State* L, int top, int handler, std::string_view name) {
    for (int loop = 0; loop < 100; ++loop) {
        lua_pushlstring(L, name.data(), name.size());  // cur, key
        lua_rawget(L, -2);                             // cur, v
        if (!lua_isnil(L, -1) || !lua_getmetatable(L, -2)) {
            lua_remove(L, -2);
            return;
        }
        lua_pushliteral(L, "__index");  // cur, nil, mt, "__index"
        lua_rawget(L, -2);              // cur, nil, mt, h
        if (lua_istable(L, -1)) {
            lua_replace(L, -4);  // h, nil, mt
            lua_pop(L, 2);
            continue;
        }
        if (lua_isnil(L, -1)) {
            lua_pop(L, 2);       // cur, nil
            lua_remove(L, -2);   // nil
            return;
        }
        lua_pop(L, 3);  // cur
        break;
    }
    lua_pushcfunction(L, &IndexBody);
    lua_insert(L, -2);
    lua_pushlstring(L, name.data(), name.size());  // f, cur, key
    if (lua_pcall(L, 2, 1, handler) != 0) luart::ThrowCallError(L, top);
}

}  // namespace

void PushField(lua_State* L, int top, int handler, int table, std::string_view name) {
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, table);
    if (lua_isnil(L, -1) && lua_getmetatable(L, table)) {
        lua_pop(L, 2);
        lua_pushvalue(L, table);
        ReplaceWithField(L, top, handler, name);
    }
}

}  // namespace vask
