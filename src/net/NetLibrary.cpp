/*
 * Puts the net library's components, Lua binders and device-bridge start into the registries of
 * the engine and the Lua host. Only types and function addresses are handed over here, so no
 * socket, web request or device class is opened.
 */
#include "net/NetLibrary.h"

#include "lua_host/GameMain.h"
#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "net/LuaSDK.h"
#include "net/LuaServer.h"
#include "net/LuaWebExtend.h"
#include "net/NetBindings.h"
#include "net/SdkBindings.h"
#include "net/Server.h"
#include "net/WebDown.h"
#include "platform/engine/ComponentClasses.h"

namespace vask {

void NetLibrary::Register() {
    torvex::ComponentClasses::Register<WebDown>();
    torvex::ComponentClasses::Register<Server>();
    torvex::ComponentClasses::Register<LuaServer>();
    LuaBindCustom::Set("LuaServer.Register", &LuaServer::Register);
    LuaBinders::Add("Net", LuaBinders::NET, &BindNet);
    // Filled under the name "Net", the same name the binder above is added with.
    LuaBindHooks::Fill("LuaWebExtend.Register", "Net", &LuaWebExtend::Register);
    // The device SDK bridge.
    torvex::ComponentClasses::Register<SDK>();
    torvex::ComponentClasses::Register<LuaSDK>();
    GameMain::SetSdkStart(&LuaSDK::Init);
    LuaBinders::Add("SDK", LuaBinders::NET, &BindSdk);
}

}  // namespace vask
