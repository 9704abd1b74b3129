#pragma once
// The Lua module CS, reflection: numbers boxed as exact native types, new instances of types
// named at run time, static and instance methods, fields and properties by name.

namespace luart {
class LuaState;
}

namespace vask {

class LuaReflect {
public:
    // Reopens the global table CS and adds its 18 reflection functions.
    static void Register(luart::LuaState& state);
};

}  // namespace vask
