#pragma once
// The Lua module "EF": motion effects on scene objects from scripts (spring jolts, spins and
// the tween operations), one raw function per entry. The target of every function is a scene
// object or a component standing for its object.

namespace luart {
class LuaState;
}

namespace vask {

class LuaEffect {
public:
    // Opens the module "EF" in the module open now and registers its 16 functions.
    static void Register(luart::LuaState& state);
};

}  // namespace vask
