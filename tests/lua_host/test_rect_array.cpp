// The Rect value type (number 13) through Rect.New / Rect.Get, and the native array class's
// length and IndexAvailable.

#include <gtest/gtest.h>

#include "lua_host/LuaBaseExtend.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/lua/Convert.h"
#include "platform/lua/Guard.h"
#include "platform/lua/Stack.h"
#include "platform/lua/ValueTypes.h"
#include "test_cs_fixture.h"

namespace vask::test {
namespace {

using torvex::Rect;
using RectArray = ModuleTest;

// Reads the rectangle argument back as a new one: a Lua-callable that pushes and reads.
int EchoRectBody(lua_State* L) {
    // CheckValue leaves by an error unless argument 1 is a Rect, so the push below always has a
    // rectangle to work on.
    Rect r = luart::CheckValue<Rect>(L, 1);
    luart::Push(L, r);
    return 1;
}

TEST_F(RectArray, RectRoundTripsByValueAsValueTypeThirteen) {
    // Fractions that a float cannot hold exactly. Widening a float to a double and narrowing it
    // again gives the same float, so the exact comparisons below are valid.
    const Rect r(0.1f, -2.5f, 3.3f, 1e-3f);
    luart::Push(L, r);
    EXPECT_EQ(luart::GetValueType(L, -1), 13);
    EXPECT_EQ(luart::TypeNameAt(L, -1), "Rect");
    lua_setglobal(L, "r");
    lua_getglobal(L, "r");
    const Rect back = luart::CheckValue<Rect>(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(back.x, r.x);
    EXPECT_EQ(back.y, r.y);
    EXPECT_EQ(back.width, r.width);
    EXPECT_EQ(back.height, r.height);
    // The float 0.1f widens to about 0.1000000015, which is not the double that Lua reads from the
    // literal 0.1, hence false.
    EXPECT_EQ(Eval("r.x == 0.1, getmetatable(r).__vtype"), "false|13");  // floats travel as doubles
    // Through the general conversion and push (boxed struct values).
    lua_getglobal(L, "r");
    // The boxed value is a copy of its own: the stack slot is popped before the value is pushed
    // again.
    corelib::Value boxed = luart::ToValue(L, -1);
    lua_pop(L, 1);
    ASSERT_EQ(boxed.Kind(), corelib::ValueKind::Struct);
    luart::PushValue(L, boxed);
    EXPECT_EQ(luart::GetValueType(L, -1), 13);
    EXPECT_EQ(luart::ReadValue<Rect>(L, -1).width, r.width);
    lua_pop(L, 1);
    EXPECT_EQ(LuaValueTypeExtend::NewRect && LuaValueTypeExtend::GetRect, true);
    lua_register(L, "EchoRect", luart::Protect<EchoRectBody>);
    EXPECT_EQ(Eval("tostring(EchoRect(Rect.New(1, 2, 3, 4)))"), "Rect(1, 2, 3, 4)");
    // GetPackRect leaves one function on the stack, which has to be popped here.
    LuaValueTypeExtend::GetPackRect(*state);
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 1);
}

TEST_F(RectArray, ReadingAndCheckingRects) {
    // A Rect.Get that yields two numbers leaves width and height 0.
    Run("short = Rect.New(7, 8, 9, 10) function Rect.Get(v) return v.x, v.y end");
    // Register looks the Lua functions up again. Without this call the native side would still
    // hold the Rect.Get found earlier, and the replacement would go unused.
    LuaValueTypeExtend::Register(*state);
    lua_getglobal(L, "short");
    Rect r = luart::CheckValue<Rect>(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(r.x, 7);
    EXPECT_EQ(r.y, 8);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
    // Optional rect: nil passes; a plain table fails the check naming "Rect".
    lua_pushnil(L);
    EXPECT_TRUE(luart::IsOptionalValueType<Rect>(L, -1));
    lua_pop(L, 1);
    lua_register(L, "EchoRect", luart::Protect<EchoRectBody>);
    // Having the right fields is not enough. The metatable decides, which is why setmetatable({},
    // Rect) gets past the same check in the next test.
    const std::string err = ErrorOf("EchoRect({x = 1, y = 2, width = 3, height = 4})");
    EXPECT_NE(err.find("Rect expected, got table"), std::string::npos) << err;
    EXPECT_NE(ErrorOf("EchoRect(Vec2.New(1, 2))").find("Rect expected, got Vec2"), std::string::npos);
}

TEST_F(RectArray, FailingRectNewAndGetRaiseTheirErrors) {
    Run("function Rect.New() error('no rect today') end function Rect.Get() error('cannot read') end");
    LuaValueTypeExtend::Register(*state);
    const int top = lua_gettop(L);
    // Outside a Lua-callable: the Lua error exception.
    try {
        // Push calls the Lua function Rect.New, so an error raised there surfaces from a plain C++
        // call as a LuaException.
        luart::Push(L, Rect(1, 2, 3, 4));
        FAIL() << "no exception";
    } catch (const luart::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("no rect today"), std::string::npos);
    }
    // A failed push must take back whatever it had put on the stack for the call.
    EXPECT_EQ(lua_gettop(L), top);
    // Inside one: a Lua error.
    lua_register(L, "EchoRect", luart::Protect<EchoRectBody>);
    // The empty table carries the Rect metatable and passes the type check, so the error comes
    // from Rect.Get.
    Run("ok, err = pcall(EchoRect, setmetatable({}, Rect))");
    EXPECT_EQ(Eval("ok"), "false");
    EXPECT_NE(Global("err").find("cannot read"), std::string::npos);
    // With Rect.Get working again and Rect.New still failing, the read succeeds and the error
    // moves on to the push inside EchoRectBody.
    Run("Rect.Get = function(v) return v.x, v.y, v.width, v.height end");
    LuaValueTypeExtend::Register(*state);
    Run("ok, err = pcall(EchoRect, setmetatable({x = 1}, Rect))");
    EXPECT_NE(Global("err").find("no rect today"), std::string::npos);
}

TEST_F(RectArray, MissingRectFunctionsMakeEveryPushFail) {
    Run("Rect.New = nil");
    LuaValueTypeExtend::Register(*state);
    // A failed lookup leaves the handle empty, and the push then throws instead of calling
    // nothing.
    EXPECT_FALSE(LuaValueTypeExtend::NewRect);
    EXPECT_THROW(luart::Push(L, Rect()), std::exception);
    EXPECT_FALSE(warnings.empty());  // the lookup reported the missing function
}

TEST_F(RectArray, PushingRectsLeavesTheStackBalanced) {
    const int top = lua_gettop(L);
    // A leak of a single slot per round would show as 100 extra slots at the end.
    for (int i = 0; i < 100; ++i) {
        luart::Push(L, Rect(static_cast<float>(i), 0, 1, 1));
        (void)luart::ReadValue<Rect>(L, -1);
        // The push adds one value and the read adds none, so one pop per round restores the depth.
        lua_pop(L, 1);
    }
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(RectArray, ArrayLengthAndIndexAvailable) {
    LuaUtil::PushBytes(L, {1, 2, 3});
    lua_setglobal(L, "three");
    LuaUtil::PushBytes(L, {});
    lua_setglobal(L, "empty");
    // Indexes start at 0, so three[2] is the last of the three bytes.
    EXPECT_EQ(Eval("three.length, empty.length, three[2]"), "3|0|3");
    // The index is cut to a whole number before the range test: 2.9 becomes 2, which is below the
    // length 3, while 3 itself is already outside.
    EXPECT_EQ(Eval("three:IndexAvailable(0), three:IndexAvailable(2.9), three:IndexAvailable(3), "
                   "three:IndexAvailable(-1), empty:IndexAvailable(0)"),
              "true|true|false|false|false");
    // A receiver that is not an array gives false before the index is looked at, so even 'x'
    // raises nothing. On a real array the same index is an error.
    EXPECT_EQ(Eval("Array.IndexAvailable({}, 'x'), Array.IndexAvailable(nil, 1)"), "false|false");
    EXPECT_NE(ErrorOf("three:IndexAvailable('x')").find("number expected"), std::string::npos);
    EXPECT_NE(ErrorOf("three.length = 4"), "");  // read-only
}

TEST_F(RectArray, ArgumentResolvers) {
    auto go = torvex::SceneObject::Create("holder");
    torvex::Transform* t = go->transform();
    luart::PushObject(L, go.Get());
    luart::PushObject(L, t);
    lua_pushnumber(L, 1);
    // The depth before the three pushes: base + 1 is the scene object, base + 2 its transform and
    // base + 3 a number.
    const int base = lua_gettop(L) - 3;
    // Both resolvers accept either the object or one of its components and find the other from it.
    // A number yields null, not an error.
    EXPECT_EQ(LuaBaseExtend::GetGo(L, base + 1), go.Get());
    EXPECT_EQ(LuaBaseExtend::GetGo(L, base + 2), go.Get());
    EXPECT_EQ(LuaBaseExtend::GetGo(L, base + 3), nullptr);
    EXPECT_EQ(LuaBaseExtend::GetCmp<torvex::Transform>(L, base + 1), t);
    EXPECT_EQ(LuaBaseExtend::GetCmp<torvex::Transform>(L, base + 2), t);
    EXPECT_EQ(LuaBaseExtend::GetCmp<torvex::Transform>(L, base + 3), nullptr);
    lua_settop(L, base);
}

}  // namespace
}  // namespace vask::test
