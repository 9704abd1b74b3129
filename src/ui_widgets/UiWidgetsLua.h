#pragma once
// The Lua classes of the UI widgets library.

namespace luart {
class LuaState;
}

namespace vask {

void BindUiWidgets(luart::LuaState& state);
// The packable widgets' classes (UiWidgetsPackableLua.cpp), bound by BindUiWidgets.
void BindPackableWidgets(luart::LuaState& state);

}  // namespace vask
