// Native modules through require.

#include "LuaTestUtil.h"
#include "platform/lua/NativeModules.h"

namespace {

using luatest::LuaTest;

// Runs short scripts that load native modules with require and reads the results back from
// globals, covering JSON, LPeg patterns, binary packing and pb. The last test opens modules by
// hand with OpenLib, relying on the module it leaves on the stack, and stores one under _LOADED
// for require to find.
TEST_F(LuaTest, CjsonAndSafeVariant) {
    Run(R"(local cjson = require("cjson")
           local t = cjson.decode('{"a":[1,2,3],"b":"x"}')
           sum = t.a[1] + t.a[2] + t.a[3]; b = t.b
           text = cjson.encode({ 5 })
           local safe = require("cjson.safe")
           bad, err = safe.decode("{oops"))");
    EXPECT_EQ(GlobalNumber("sum"), 6);
    EXPECT_EQ(GlobalString("b"), "x");
    EXPECT_EQ(GlobalString("text"), "[5]");
    // The safe variant reports bad input as nil plus a message, where plain cjson raises an error;
    // GlobalString shows nil as "<nil>".
    EXPECT_EQ(GlobalString("bad"), "<nil>");
    EXPECT_NE(GlobalString("err"), "<nil>");
    EXPECT_NE(ErrorOf("require('cjson').decode('{oops')"), "");
}

TEST_F(LuaTest, Lpeg) {
    Run(R"(local lpeg = require("lpeg")
           local digits = lpeg.C(lpeg.R("09")^1)
           n = digits:match("123abc"))");
    EXPECT_EQ(GlobalString("n"), "123");
}

TEST_F(LuaTest, StructPackUnpackSize) {
    Run(R"(local struct = require("struct")
           s = struct.pack(">i2Bs", -2, 255, "hi")
           a, b, c, nextPos = struct.unpack(">i2Bs", s)
           size = struct.size("<i4dB")
           le = struct.pack("<I4", 1)
           f = struct.unpack("<f", struct.pack("<f", 0.5))
           c0a, c0b = struct.unpack("Bc0", struct.pack("Bc0", 3, "abc"))
           ok, err = pcall(struct.unpack, ">i4", "ab"))");
    EXPECT_EQ(GlobalNumber("a"), -2);
    EXPECT_EQ(GlobalNumber("b"), 255);
    EXPECT_EQ(GlobalString("c"), "hi");
    // The packed string takes 2 + 1 + 3 bytes, as "hi" ends with a zero byte; positions count from
    // 1, so the next one is 7.
    EXPECT_EQ(GlobalNumber("nextPos"), 7);
    // Without alignment the size is the plain sum 4 + 8 + 1.
    EXPECT_EQ(GlobalNumber("size"), 13);
    // The length is given because the zero bytes would otherwise cut the expected string after its
    // first byte.
    EXPECT_EQ(GlobalString("le"), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(GlobalNumber("f"), 0.5);
    // c0 takes its length from the number read just before it, here 3, and that number is consumed
    // rather than returned.
    EXPECT_EQ(GlobalString("c0a"), "abc");
    EXPECT_FALSE(GlobalBool("ok"));
    EXPECT_NE(GlobalString("err").find("data string too short"), std::string::npos);
}

TEST_F(LuaTest, StructAlignment) {
    Run(R"(local struct = require("struct")
           aligned = struct.size("!4 B i4")
           packed = struct.size("B i4"))");
    // With alignment 4 the byte is followed by 3 bytes of padding, so 1 + 3 + 4 = 8; without it 1
    // + 4 = 5.
    EXPECT_EQ(GlobalNumber("aligned"), 8);
    EXPECT_EQ(GlobalNumber("packed"), 5);
}

TEST_F(LuaTest, PbOpensAndSaysItHasNoCodec) {
    Run("v = require('pb')._VERSION");
    EXPECT_EQ(GlobalString("v"), luart::kPbVersion);
    EXPECT_NE(GlobalString("v").find("no protocol-buffer codec"), std::string::npos);
}

TEST_F(LuaTest, OpenLibLeavesTheModuleOnTheStack) {
    int top = lua_gettop(L);
    state->OpenLib(luart::OpenStructModule);
    EXPECT_EQ(lua_gettop(L), top + 1);
    EXPECT_TRUE(lua_istable(L, -1));
    lua_settop(L, top);
    // The host's sequence: cjson stored by hand under _LOADED.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    state->OpenLib(luaopen_cjson);
    // The module is on top with the _LOADED table under it, hence index -2; the call pops the
    // module.
    lua_setfield(L, -2, "cjson");
    lua_settop(L, 0);
    Run("ok = type(require('cjson').encode) == 'function'");
    EXPECT_TRUE(GlobalBool("ok"));
}

}  // namespace
