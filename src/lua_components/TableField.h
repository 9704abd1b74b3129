#pragma once
// The read of a table's field by name as an ordinary indexed read, for native calls made outside
// any Lua frame: __index tables are followed raw, an __index function runs protected.

#include <string_view>

#include "platform/lua/LuaApi.h"

namespace vask {

// Pushes field `name` of the table at the absolute index `table`. An __index function runs
// protected under the message handler at `handler`; its failure throws LuaException after the
// stack is cut back to `top`.
void PushField(lua_State* L, int top, int handler, int table, std::string_view name);

}  // namespace vask
