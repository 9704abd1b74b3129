// Screen: size, orientation, safe area and dots per inch as static variables.

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/Screen.h"

namespace vask::bind {

void BindScreen(luart::LuaState& state) {
    using torvex::Screen;
    luart::StaticLib<"Screen">(state)
        .StaticReadOnly<"width", &Screen::width>()
        .StaticReadOnly<"height", &Screen::height>()
        .StaticVar<"orientation", &Screen::orientation, static_cast<void (*)(int)>(&Screen::SetOrientation)>()
        .StaticReadOnly<"deviceOrientation", &Screen::deviceOrientation>()
        .StaticReadOnly<"safeArea", &Screen::safeArea>()
        .StaticReadOnly<"dpi", &Screen::dpi>()
        .End();
}

}  // namespace vask::bind
