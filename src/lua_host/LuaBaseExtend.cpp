/*
 * Gives Lua's native array class a length and an index test; both resolve argument 1 to an array
 * and answer 0 or false when there is none.
 */
#include "lua_host/LuaBaseExtend.h"

#include "lua_host/LuaUtil.h"
#include "platform/lua/Guard.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/NativeTypes.h"

namespace vask {

namespace {

int Length(lua_State* L) {
    auto* arr = luart::ToObjectAs<luart::NativeArray>(L, 1);
    lua_pushnumber(L, arr ? arr->Length() : 0);
    return 1;
}

int IndexAvailable(lua_State* L) {
    auto* arr = luart::ToObjectAs<luart::NativeArray>(L, 1);
    bool ok = false;
    if (arr) {
        int32_t index = LuaUtil::CheckInt32(L, 2);
        // Indices count from zero: with a length of 3, 0 to 2 pass while 3 and -1 give false.
        ok = index >= 0 && index < arr->Length();
    }
    lua_pushboolean(L, ok ? 1 : 0);
    return 1;
}

}  // namespace

void LuaBaseExtend::ArrayReg(luart::LuaState& state) {
    state.BeginClass("Array", typeid(luart::NativeArray), typeid(corelib::Object));
    state.RegVar("length", luart::Protect<Length>, nullptr);
    state.RegFunction("IndexAvailable", luart::Protect<IndexAvailable>);
    state.EndClass();
}

}  // namespace vask
