#include <gtest/gtest.h>

#include "platform/lua/LuaState.h"

namespace {

TEST(LuaStateTest, OpensAndRunsChunks) {
    luart::LuaState state;
    state.Start();
    state.DoString("x = 1 + 2", "t");
    lua_State* L = state.L();
    lua_getglobal(L, "x");
    EXPECT_EQ(lua_tonumber(L, -1), 3);
    lua_pop(L, 1);
}

}  // namespace
