/*
 * Connects the Lua host to the registries that start-up reads: slots of the registration hub, hook
 * names, one ranked binder, the asset functions and two component classes. Nothing is bound to a
 * Lua state here; the functions are only stored for LuaBindCustom::Bind and LuaBinders::RunAll.
 * Registry calls replace or ignore what is already there, which makes a second call harmless.
 */
#include "lua_host/LuaHostLibrary.h"

#include "lua_host/GameMain.h"
#include "lua_host/HostAssets.h"
#include "lua_host/LuaBaseExtend.h"
#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaIO.h"
#include "lua_host/LuaManager.h"
#include "lua_host/LuaReflect.h"
#include "lua_host/LuaStateThread.h"
#include "lua_host/LuaStr.h"
#include "lua_host/LuaThreadManagerExtend.h"
#include "lua_host/LuaUtil.h"
#include "lua_host/bindings/GeneratedBindings.h"
#include "platform/engine/ComponentClasses.h"

namespace vask {

void LuaHostLibrary::Register() {
    // These names must match LuaBindCustom::Order() exactly, or Set throws. The order of these
    // lines has no effect on the order of registration.
    LuaBindCustom::Set("LuaManager.Register", &LuaManager::Register);
    LuaBindCustom::Set("LuaThreadManagerExtend.Register", &LuaThreadManagerExtend::Register);
    LuaBindCustom::Set("LuaUtil.Register", &LuaUtil::Register);
    LuaBindCustom::Set("LuaStr.Register", &LuaStr::Register);
    LuaBindCustom::Set("LuaIO.Register", &LuaIO::Register);
    LuaBindCustom::Set("LuaReflect.Register", &LuaReflect::Register);
    LuaBindCustom::Set("LuaStateThread.Register", &LuaStateThread::Register);
    LuaBindCustom::Set("LuaBaseExtend.ArrayReg", &LuaBaseExtend::ArrayReg);

    // Scene object and component: "LuaCmpExtend.*", "TransformExtend.Register"; rect transform:
    // "RectTransformExtend.Register". The graphic class of the UI layer runs "GraphicExtend.Register";
    // the web request "LuaWebExtend.Register".
    for (const char* hook : {"LuaCmpExtend.Register", "LuaCmpExtend.RegisterCmp", "TransformExtend.Register",
                             "GraphicExtend.Register", "RectTransformExtend.Register", "LuaWebExtend.Register"})
        LuaBindHooks::Declare(hook);
    // The name is the key: another Add under "LuaHost" would replace this binder.
    LuaBinders::Add("LuaHost", LuaBinders::LUA_HOST, &RegisterGeneratedBindings);

    HostAssets::UseAssetManager();

    torvex::ComponentClasses::Register<LuaManager>();
    torvex::ComponentClasses::Register<GameMain>();
}

}  // namespace vask
