#pragma once
// The Lua classes of the UI widgets library.

namespace luart {
class LuaState;
}

namespace vask {

void BindUiWidgets(luart::LuaState& state);

}  // namespace vask
