// Time: the frame clock as static variables.

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/Time.h"

namespace vask::bind {

namespace {

// Converts the integer count to a double, the number type Lua works with; whole numbers stay exact
// up to 2 to the power of 53.
double FrameCount() { return static_cast<double>(torvex::Time::frameCount()); }

}  // namespace

void BindTime(luart::LuaState& state) {
    using torvex::Time;
    // Only fixedDeltaTime, maximumDeltaTime and timeScale have setters. The rest is read-only, so
    // a script can tune the clock but cannot move it. The entries are bound to functions, not to
    // stored values, so each read gives the current state.
    luart::StaticLib<"Time">(state)
        .StaticReadOnly<"deltaTime", &Time::deltaTime>()
        .StaticReadOnly<"unscaledDeltaTime", &Time::unscaledDeltaTime>()
        .StaticVar<"fixedDeltaTime", &Time::fixedDeltaTime, &Time::SetFixedDeltaTime>()
        .StaticVar<"maximumDeltaTime", &Time::maximumDeltaTime, &Time::SetMaximumDeltaTime>()
        .StaticVar<"timeScale", &Time::timeScale, &Time::SetTimeScale>()
        .StaticReadOnly<"frameCount", &FrameCount>()
        .StaticReadOnly<"time", &Time::time>()
        .StaticReadOnly<"unscaledTime", &Time::unscaledTime>()
        .StaticReadOnly<"fixedTime", &Time::fixedTime>()
        .StaticReadOnly<"realtimeSinceStartup", &Time::realtimeSinceStartup>()
        .StaticReadOnly<"inFixedTimeStep", &Time::inFixedTimeStep>()
        .End();
}

}  // namespace vask::bind
