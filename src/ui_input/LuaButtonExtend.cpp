/*
 * Hands two native rect transform corner functions to a Lua state under their script names,
 * keeping no data itself.
 */
#include "ui_input/LuaButtonExtend.h"

#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/LuaState.h"

namespace vask {

void LuaButtonExtend::Register(luart::LuaState& state) {
    state.RegFunction("GetLocalCorners", &bind::RectTransformGetLocalCorners);
    state.RegFunction("GetWorldCorners", &bind::RectTransformGetWorldCorners);
}

}  // namespace vask
