#pragma once
// LuaButtonExtend: puts the rect transform's corner functions "GetLocalCorners" and
// "GetWorldCorners" into the Lua class being declared when Register runs. Nothing in the host
// calls it.

namespace luart {
class LuaState;
}

namespace vask {

class LuaButtonExtend {
public:
    static void Register(luart::LuaState& state);
};

}  // namespace vask
