#pragma once
// The numbering of Lua value types: tables (or, for the 64-bit integers, userdata) that stand
// for native values and cross between native code and Lua by value.

#include "platform/lua/LuaApi.h"

namespace luart {

enum class ValueType : int {
    None = 0,
    Vec3 = 1,
    Quat = 2,
    Vec2 = 3,
    Color = 4,
    Vec4 = 5,
    Ray = 6,         // reserved
    Bounds = 7,
    Touch = 8,       // reserved
    LayerMask = 9,   // reserved
    RaycastHit = 10, // reserved
    Int64 = 11,
    UInt64 = 12,
    Rect = 13,
    Last = 14,
};

inline constexpr int kValueTypeCount = static_cast<int>(ValueType::Last);

// The value type of the Lua value at idx: the "__vtype" field of a table's metatable, 11/12 for
// 64-bit integer userdata, else 0.
int GetValueType(lua_State* L, int idx);

}  // namespace luart
