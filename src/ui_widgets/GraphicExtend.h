#pragma once
// Lua variables grafted onto engine classes while they are open: "abName", "spriteName", "text"
// and "packable" and the graphic loads ("LoadAsync", "LoadSync", "LoadMatAsync", "LoadMatSync",
// "UnLoad") on the canvas graphic class (hook "GraphicExtend.Register"), and the read-only
// "UISprite" on the scene-object and component classes (hook "TransformExtend.Register").

#include "platform/lua/LuaState.h"

namespace vask {

class GraphicExtend {
public:
    static void Register(luart::LuaState& state);
};

class TransformExtend {
public:
    static void Register(luart::LuaState& state);
};

}  // namespace vask
