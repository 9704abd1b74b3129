#pragma once
// The engine's rectangle as a Lua value type (number 13, "Rect"), built and read through the
// bootstrap's Rect.New and Rect.Get.

#include <memory>

#include "platform/engine/math/Rect.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/LuaFunction.h"

namespace luart {
class LuaState;
}

namespace vask {

class LuaValueTypeExtend {
public:
    // Fetches Rect.New and Rect.Get and installs the rectangle's push, check and read, its
    // value-type name and native type, and its boxed conversions. Once per state, right after
    // the state has started.
    static void Register(luart::LuaState& state);

    // Pushes the Rect.New function.
    static void GetPackRect(luart::LuaState& state);

    // The handles fetched by the last Register (empty when the function was missing).
    static std::shared_ptr<luart::LuaFunction> NewRect;
    static std::shared_ptr<luart::LuaFunction> GetRect;

    // The installed routines. A failing Rect.New or Rect.Get throws LuaException (a Lua error
    // inside a Lua-callable).
    static void PushRect(lua_State* L, const torvex::Rect& r);
    static torvex::Rect ReadRect(lua_State* L, int pos);
    static torvex::Rect CheckRect(lua_State* L, int pos);
};

}  // namespace vask
