#pragma once
// Native Lua modules: "cjson", "cjson.safe" and "lpeg" from the system's static libraries,
// "struct" (binary pack/unpack) and "pb" (no codec) of our own. Each open function registers
// its module in package.loaded and returns it.

#include "platform/lua/LuaApi.h"

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_lpeg(lua_State* L);
}

namespace luart {

int OpenStructModule(lua_State* L);
int OpenPbModule(lua_State* L);

// The text of pb._VERSION.
inline constexpr const char* kPbVersion = "pb (stub): this build carries no protocol-buffer codec";

// Puts all five modules into package.preload so that `require` finds them.
void PreloadNativeModules(lua_State* L);

}  // namespace luart
