#pragma once
// The Lua classes of the device SDK bridge: "CoreModule_SDK" (Init, Instance) and "SDK" with its
// calls, "shortTimeOut", "isEnabled", "status", and "GetExt" / "SetExt".

#include "platform/lua/LuaState.h"

namespace vask {

void BindSdk(luart::LuaState& state);

}  // namespace vask
