/*
 * Makes the native modules available to require by storing their open functions in
 * package.preload, so each is opened when a script first asks for it.
 */
#include "platform/lua/NativeModules.h"

namespace luart {

int OpenPbModule(lua_State* L) {
    static const luaL_Reg kNone[] = {{nullptr, nullptr}};
    // An empty list still makes luaL_register create or reuse the global table and leave it on the
    // stack.
    luaL_register(L, "pb", kNone);
    lua_pushstring(L, kPbVersion);
    lua_setfield(L, -2, "_VERSION");
    return 1;
}

void PreloadNativeModules(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    const luaL_Reg modules[] = {{"cjson", luaopen_cjson},
                                {"cjson.safe", luaopen_cjson_safe},
                                {"lpeg", luaopen_lpeg},
                                {"struct", OpenStructModule},
                                {"pb", OpenPbModule}};
    for (const luaL_Reg& m : modules) {
        lua_pushcfunction(L, m.func);
        lua_setfield(L, -2, m.name);
    }
    lua_pop(L, 2);
}

}  // namespace luart
