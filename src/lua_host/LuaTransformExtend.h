#pragma once
// One coordinate of a transform's local position or of a rect transform's anchored position as
// a Lua variable: localX, localY, localZ, anchoredX, anchoredY.

namespace luart {
class LuaState;
}

namespace vask {

class LuaTransformExtend {
public:
    // Adds the five variables to the class that is open (the transform class, as the last step
    // of its registration).
    static void Register(luart::LuaState& state);
};

}  // namespace vask
