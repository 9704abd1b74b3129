/*
 * Tells which native value type a Lua value stands for, from the number in its metatable or the
 * kind of its boxed 64-bit integer, and leaves the stack as it was.
 */
#include "platform/lua/ValueType.h"

#include "platform/lua/NativeTypes.h"
#include "platform/lua/Stack.h"

namespace luart {

int GetValueType(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TTABLE) {
        if (!lua_getmetatable(L, idx)) return 0;
        lua_pushliteral(L, "__vtype");
        // Raw access, so no metamethod of the metatable can run here.
        lua_rawget(L, -2);
        int vt = lua_type(L, -1) == LUA_TNUMBER ? static_cast<int>(lua_tointeger(L, -1)) : 0;
        lua_pop(L, 2);
        return vt;
    }
    if (t == LUA_TUSERDATA) {
        if (auto* box = dynamic_cast<BoxedNumber*>(ToObject(L, idx))) {
            if (box->Kind() == NumberKind::Int64) return static_cast<int>(ValueType::Int64);
            if (box->Kind() == NumberKind::UInt64) return static_cast<int>(ValueType::UInt64);
        }
    }
    return 0;
}

}  // namespace luart
