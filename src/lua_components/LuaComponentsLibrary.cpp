#include "lua_components/LuaComponentsLibrary.h"

#include "lua_components/LuaCmp.h"
#include "lua_host/LuaBindCustom.h"
#include "platform/engine/ComponentClasses.h"

namespace vask {

void LuaComponentsLibrary::Register() {
    LuaBindCustom::Set("LuaCmp.Register", &LuaCmp::Register);

    torvex::ComponentClasses::Register<LuaCmp>();
    torvex::ComponentClasses::Register<LuaCmpApp>();
    torvex::ComponentClasses::Register<LuaCmpItem>();
}

}  // namespace vask
