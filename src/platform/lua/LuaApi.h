#pragma once
// The Lua C API of the VM this runtime sits on (LuaJIT 2.1, Lua 5.1 API).

#include <lua.hpp>
