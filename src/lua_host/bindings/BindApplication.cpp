// Application: paths and system facts as static variables, with the RuntimePlatform and
// NetworkReachability enums.

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/Application.h"
#include "platform/lua/EnumValue.h"

namespace vask::bind {

namespace {

using torvex::Application;

template <auto Get>
int GetText(lua_State* L) {
    luart::Push(L, std::string(Get()));
    return 1;
}
template <auto Get>
void RegText(luart::LuaState& state, const char* name) {
    state.RegVar(name, luart::Protect<&GetText<Get>>, nullptr);
}

VASK_LUA_FN(GetPlatform) {
    luart::PushEnum(L, Application::platform());
    return 1;
}
VASK_LUA_FN(GetSystemMemorySize) {
    lua_pushnumber(L, Application::systemMemorySize());
    return 1;
}
VASK_LUA_FN(GetInternetReachability) {
    luart::PushEnum(L, Application::internetReachability());
    return 1;
}
VASK_LUA_FN(GetIsFocused) {
    luart::Push(L, Application::isFocused());
    return 1;
}
VASK_LUA_FN(GetIsInBackground) {
    luart::Push(L, Application::isInBackground());
    return 1;
}

}  // namespace

void BindApplication(luart::LuaState& state) {
    state.BeginEnum<torvex::RuntimePlatform>("RuntimePlatform");
    state.RegEnumValue("Linux", 0);
    state.RegEnumValue("Android", 1);
    state.RegEnumValue("IPhone", 2);
    state.RegEnumValue("Windows", 3);
    state.EndEnum();
    state.BeginEnum<torvex::NetworkReachability>("NetworkReachability");
    state.RegEnumValue("NotReachable", 0);
    state.RegEnumValue("ViaCarrierDataNetwork", 1);
    state.RegEnumValue("ViaLocalAreaNetwork", 2);
    state.EndEnum();

    state.BeginStaticLibs("Application");
    RegText<&Application::persistentDataPath>(state, "persistentDataPath");
    RegText<&Application::temporaryCachePath>(state, "temporaryCachePath");
    RegText<&Application::packagedFilesPath>(state, "packagedFilesPath");
    RegText<&Application::version>(state, "version");
    RegText<&Application::operatingSystem>(state, "operatingSystem");
    RegText<&Application::gameName>(state, "gameName");
    state.RegVar("platform", GetPlatform, nullptr);
    state.RegVar("systemMemorySize", GetSystemMemorySize, nullptr);
    state.RegVar("internetReachability", GetInternetReachability, nullptr);
    state.RegVar("isFocused", GetIsFocused, nullptr);
    state.RegVar("isInBackground", GetIsInBackground, nullptr);
    state.EndStaticLibs();
}

}  // namespace vask::bind
