// Time: the frame clock as static variables.

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/Time.h"

namespace vask::bind {

namespace {

using torvex::Time;

template <auto Get>
int GetNumber(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(Get()));
    return 1;
}
template <void (*Set)(float)>
int SetFloat(lua_State* L) {
    Set(luart::CheckFloat(L, SetterValue(L)));
    return 0;
}
template <auto Get>
void RegGet(luart::LuaState& state, const char* name) {
    state.RegVar(name, luart::Protect<&GetNumber<Get>>, nullptr);
}
template <auto Get, void (*Set)(float)>
void RegGetSet(luart::LuaState& state, const char* name) {
    state.RegVar(name, luart::Protect<&GetNumber<Get>>, luart::Protect<&SetFloat<Set>>);
}

VASK_LUA_FN(GetInFixedTimeStep) {
    luart::Push(L, Time::inFixedTimeStep());
    return 1;
}

}  // namespace

void BindTime(luart::LuaState& state) {
    state.BeginStaticLibs("Time");
    RegGet<&Time::deltaTime>(state, "deltaTime");
    RegGet<&Time::unscaledDeltaTime>(state, "unscaledDeltaTime");
    RegGetSet<&Time::fixedDeltaTime, &Time::SetFixedDeltaTime>(state, "fixedDeltaTime");
    RegGetSet<&Time::maximumDeltaTime, &Time::SetMaximumDeltaTime>(state, "maximumDeltaTime");
    RegGetSet<&Time::timeScale, &Time::SetTimeScale>(state, "timeScale");
    RegGet<&Time::frameCount>(state, "frameCount");
    RegGet<&Time::time>(state, "time");
    RegGet<&Time::unscaledTime>(state, "unscaledTime");
    RegGet<&Time::fixedTime>(state, "fixedTime");
    RegGet<&Time::realtimeSinceStartup>(state, "realtimeSinceStartup");
    state.RegVar("inFixedTimeStep", GetInFixedTimeStep, nullptr);
    state.EndStaticLibs();
}

}  // namespace vask::bind
