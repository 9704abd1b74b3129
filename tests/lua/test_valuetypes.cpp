// Value types cross by value; Rect is value type 13.

#include "LuaTestUtil.h"
#include "platform/lua/Convert.h"
#include "platform/lua/Guard.h"

namespace {

using luatest::LuaTest;
using torvex::Bounds;
using torvex::Color;
using torvex::Quat;
using torvex::Rect;
using torvex::Vec2;
using torvex::Vec3;
using torvex::Vec4;

// Pushes the value, stores it as global v, then reads it back.
template <class T>
T RoundTrip(lua_State* L, const T& value) {
    // Each step here leaves the stack balanced: setting the global pops the pushed value, and the
    // final pop removes the one read back. The global v stays set after the return, so a test can
    // look at it from a script.
    luart::Push(L, value);
    lua_setglobal(L, "v");
    lua_getglobal(L, "v");
    T back = luart::CheckValue<T>(L, -1);
    lua_pop(L, 1);
    return back;
}

TEST_F(LuaTest, VectorsQuaternionColourAndBoundsRoundTrip) {
    // 1.5 and -2 have exact binary forms, and a float widened to a Lua double narrows back
    // unchanged, so these tests compare with plain equality instead of a tolerance.
    Vec2 v2 = RoundTrip(L, Vec2(1.5f, -2));
    EXPECT_EQ(v2.x, 1.5f);
    EXPECT_EQ(v2.y, -2);
    Vec3 v3 = RoundTrip(L, Vec3(1, 2, 3));
    EXPECT_EQ(v3.z, 3);
    // Must run before the Vec4 round trip, which overwrites the global v that this chunk inspects.
    Run("t = tostring(v); vt = getmetatable(v).__vtype");
    EXPECT_EQ(GlobalString("t"), "Vec3(1, 2, 3)");
    EXPECT_EQ(GlobalNumber("vt"), 1);
    Vec4 v4 = RoundTrip(L, Vec4(1, 2, 3, 4));
    EXPECT_EQ(v4.w, 4);
    Quat q = RoundTrip(L, Quat(0, 0, 0.5f, 0.25f));
    EXPECT_EQ(q.z, 0.5f);
    EXPECT_EQ(q.w, 0.25f);
    Color c = RoundTrip(L, Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(c.r, 0.1f);
    EXPECT_EQ(c.a, 0.4f);
    Bounds b = RoundTrip(L, Bounds(Vec3(1, 2, 3), Vec3(2, 4, 6)));
    EXPECT_EQ(b.center.y, 2);
    EXPECT_EQ(b.Size().z, 6);
}

TEST_F(LuaTest, RectIsValueTypeThirteen) {
    Rect r(0.1f, 2, 3.25f, 4);
    luart::Push(L, r);
    EXPECT_EQ(luart::GetValueType(L, -1), 13);
    EXPECT_EQ(luart::TypeNameAt(L, -1), "Rect");
    lua_setglobal(L, "r");
    Run("x, y, w, h = Rect.Get(r); made = Rect.New(1, 2, 3, 4)");
    // Lua hands back a double, so it is narrowed to the float width in which the component was
    // given.
    EXPECT_EQ(static_cast<float>(GlobalNumber("x")), 0.1f);
    EXPECT_EQ(GlobalNumber("h"), 4);
    lua_getglobal(L, "r");
    Rect back = luart::CheckValue<Rect>(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(back.x, r.x);
    EXPECT_EQ(back.y, r.y);
    EXPECT_EQ(back.width, r.width);
    EXPECT_EQ(back.height, r.height);
    lua_getglobal(L, "made");
    EXPECT_TRUE(luart::IsValueType<Rect>(L, -1));
    EXPECT_EQ(luart::GetValueType(L, -1), 13);
    lua_pop(L, 1);
}

// Lets nil or a Rect through as an optional argument; anything else goes on to CheckValue, which
// raises the error. Guarded wraps the body so that the failure reaches Lua as an error that pcall
// can catch.
int CheckRect(lua_State* L) {
    return luart::Guarded(L, [](lua_State* s) {
        if (!luart::IsOptionalValueType<Rect>(s, 1)) luart::CheckValue<Rect>(s, 1);
        lua_pushboolean(s, 1);
        return 1;
    });
}

TEST_F(LuaTest, RectChecks) {
    lua_register(L, "CheckRect", CheckRect);
    // The empty table is the rejected case. Its pcall keeps the error inside the chunk, so Run
    // returns and the globals can be checked.
    Run("a = CheckRect(nil); b = CheckRect(Rect.New(1, 1, 1, 1)); ok, err = pcall(CheckRect, {})");
    EXPECT_TRUE(GlobalBool("a"));
    EXPECT_TRUE(GlobalBool("b"));
    EXPECT_FALSE(GlobalBool("ok"));
    EXPECT_NE(GlobalString("err").find("Rect expected, got table"), std::string::npos);
    // With a Rect.Get that gives only two numbers, width and height read 0.
    Run("odd = Rect.New(1, 2, 3, 4); function TwoOnly(v) return v.x, v.y end");
    // luaL_ref pops the function and returns its registry key, so storing that key makes ReadValue
    // unpack through TwoOnly. odd holds (1, 2, 3, 4), yet its 3 and 4 must not come back by
    // another route.
    lua_getglobal(L, "TwoOnly");
    state->Context()->rectGetRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "odd");
    Rect r = luart::ReadValue<Rect>(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
}

TEST_F(LuaTest, GeneralConversion) {
    Run("function f() end; t = { 1 }; s = 'text'; n = 2.5; b = true");
    // Converts before popping, so a call leaves the stack height unchanged. A name that was never
    // assigned pushes nil, which becomes None.
    auto at = [&](const char* name) {
        lua_getglobal(L, name);
        corelib::Value v = luart::ToValue(L, -1);
        lua_pop(L, 1);
        return v;
    };
    EXPECT_EQ(at("n"), corelib::Value(2.5));
    EXPECT_EQ(at("s"), corelib::Value("text"));
    EXPECT_EQ(at("b"), corelib::Value(true));
    EXPECT_TRUE(at("missing").IsNone());
    EXPECT_EQ(at("f").Kind(), corelib::ValueKind::LuaFunction);
    EXPECT_EQ(at("t").Kind(), corelib::ValueKind::LuaTable);
    // 1 << 60 lies above 2^53, past which a double cannot hold every whole number, so this checks
    // the 64-bit integer path.
    luart::Push(L, int64_t{1} << 60);
    EXPECT_EQ(luart::ToValue(L, -1), corelib::Value(int64_t{1} << 60));
    lua_pop(L, 1);
    // Pushing values back.
    luart::Push(L, corelib::Value(uint16_t{7}));
    EXPECT_EQ(lua_tonumber(L, -1), 7);
    luart::Push(L, corelib::Value::FromString(std::nullopt));
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 2);
    // A Lua function handle pushes the function it refers to.
    corelib::Value fv = at("f");
    // The function was already popped inside `at`, so the handle alone leads back to it. Raw
    // equality accepts only the very same function, not a wrapper around it.
    luart::Push(L, fv);
    lua_getglobal(L, "f");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 2);
}

}  // namespace
