#pragma once
// The Lua classes of the net library: "WebDownTask".

namespace luart {
class LuaState;
}

namespace vask {

void BindNet(luart::LuaState& state);

}  // namespace vask
