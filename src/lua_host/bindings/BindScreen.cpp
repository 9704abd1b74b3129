// Screen: size, orientation, safe area and dots per inch as static variables.

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/Screen.h"

namespace vask::bind {

namespace {

using torvex::Screen;

VASK_LUA_FN(GetWidth) {
    lua_pushnumber(L, Screen::width());
    return 1;
}
VASK_LUA_FN(GetHeight) {
    lua_pushnumber(L, Screen::height());
    return 1;
}
VASK_LUA_FN(GetOrientation) {
    lua_pushnumber(L, Screen::orientation());
    return 1;
}
VASK_LUA_FN(SetOrientation) {
    Screen::SetOrientation(luart::CheckInt32(L, SetterValue(L)));
    return 0;
}
VASK_LUA_FN(GetDeviceOrientation) {
    lua_pushnumber(L, Screen::deviceOrientation());
    return 1;
}
VASK_LUA_FN(GetSafeArea) {
    luart::Push(L, Screen::safeArea());
    return 1;
}
VASK_LUA_FN(GetDpi) {
    lua_pushnumber(L, Screen::dpi());
    return 1;
}

}  // namespace

void BindScreen(luart::LuaState& state) {
    state.BeginStaticLibs("Screen");
    state.RegVar("width", GetWidth, nullptr);
    state.RegVar("height", GetHeight, nullptr);
    state.RegVar("orientation", GetOrientation, SetOrientation);
    state.RegVar("deviceOrientation", GetDeviceOrientation, nullptr);
    state.RegVar("safeArea", GetSafeArea, nullptr);
    state.RegVar("dpi", GetDpi, nullptr);
    state.EndStaticLibs();
}

}  // namespace vask::bind
