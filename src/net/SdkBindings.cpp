/*
 * Publishes the device bridge to Lua as two classes, the module base and the SDK class built on
 * it. The SDK calls are bound as static functions, so scripts need no instance to use them. Both
 * classes are opened and closed between BeginModule and EndModule, the base first because the
 * second names it as its parent.
 */
#include "net/SdkBindings.h"

#include "lua_host/bindings/BindSupport.h"
#include "net/LuaSDK.h"
#include "platform/lua/Binder.h"

namespace vask {

namespace {

// Plain functions around the inherited statics, whose addresses the binder takes as template
// arguments.
void ModuleInit() { CoreModule<SDK>::Init(); }
torvex::Ref<SDK> ModuleInstance() { return CoreModule<SDK>::Instance(); }

}  // namespace

void BindSdk(luart::LuaState& state) {
    state.BeginModule(nullptr);
    luart::Class<"CoreModule_SDK", CoreModule<SDK>, torvex::ScriptComponent>(state)
        .Fn<"Init", &ModuleInit>()
        .Raw("__eq", luart::ObjectEquals)
        .Raw("__tostring", luart::ObjectToString)
        .StaticReadOnly<"Instance", &ModuleInstance>()
        .End();

    // Kept in a variable and not ended in the chain, because LuaSDK adds its own members before
    // End. Writing "isEnabled" from Lua runs the whole switch, while "shortTimeOut" is a bare
    // field.
    auto sdk = bind::BindClass<"SDK", SDK, CoreModule<SDK>>(state);
    sdk.Fn<"SdkInit", &SDK::SdkInit>()
        .Fn<"GetAllSdk", &SDK::GetAllSdk>()
        .Fn<"GetSdkId", &SDK::GetSdkId>()
        .Fn<"GetPermissions", &SDK::GetPermissions>()
        .Fn<"CheckPermission", &SDK::CheckPermission>()
        .Fn<"RequestPermissions", &SDK::RequestPermissions>()
        .Fn<"GetConfig", &SDK::GetConfig>()
        .Fn<"SetConfig", &SDK::SetConfig>()
        .Fn<"GetChannel", &SDK::GetChannel>()
        .Fn<"Login", &SDK::Login>()
        .Fn<"Logout", &SDK::Logout>()
        .Fn<"Pay", &SDK::Pay>()
        .Fn<"ShowAccountCenter", &SDK::ShowAccountCenter>()
        .Fn<"ShowExitView", &SDK::ShowExitView>()
        .Fn<"Share", &SDK::Share>()
        .Fn<"Invite", &SDK::Invite>()
        .Fn<"Invoke", &SDK::Invoke>()
        .Raw("__eq", luart::ObjectEquals)
        .Raw("__tostring", luart::ObjectToString)
        .StaticField<"shortTimeOut", &SDK::shortTimeOut>()
        .StaticVar<"isEnabled", &SDK::isEnabled, &SDK::SetIsEnabled>()
        .StaticReadOnly<"status", &SDK::status>();
    LuaSDK::Register(state);  // "GetExt" and "SetExt", while the class is open
    sdk.End();
    state.EndModule();
}

}  // namespace vask
