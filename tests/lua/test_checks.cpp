// Argument checks and their exact error texts.

#include <cmath>
#include <limits>

#include "LuaTestUtil.h"
#include "platform/lua/Guard.h"

namespace {

using luatest::LuaTest;
using luatest::PlainObject;

// The count check fails by throwing, and Guarded turns that into a Lua error, so the return is
// reached only with exactly two arguments.
int TwoArgs(lua_State* L) {
    return luart::Guarded(L, [](lua_State* s) {
        luart::CheckArgsCount(s, 2);
        return 0;
    });
}

// An overload set chosen by count, then by Lua type: (string) | (number) | (obj, boolean).
int Pick(lua_State* L) {
    // lua_type looks at the actual type without conversion, so '1' would take the string branch
    // here, unlike in a binder overload set that tries number first. ThrowArgError does not come
    // back, so the final return always has one pushed result to hand over.
    return luart::Guarded(L, [](lua_State* s) {
        int n = lua_gettop(s);
        if (n == 1 && lua_type(s, 1) == LUA_TSTRING) luart::Push(s, "string");
        else if (n == 1 && lua_type(s, 1) == LUA_TNUMBER) luart::Push(s, "number");
        else if (n == 2 && luart::IsObject<PlainObject>(s, 1) && lua_isboolean(s, 2)) luart::Push(s, "object");
        else luart::ThrowArgError(s, "Picker.Pick");
        return 1;
    });
}

int WantsString(lua_State* L) {
    return luart::Guarded(L, [](lua_State* s) {
        // The result can be empty, which stands for nil or a missing argument. The brackets keep
        // an empty string, shown as [], apart from that case.
        auto v = luart::CheckString(s, 1);
        luart::Push(s, v ? "[" + *v + "]" : std::string("null"));
        return 1;
    });
}

int WantsPlain(lua_State* L) {
    return luart::Guarded(L, [](lua_State* s) {
        luart::CheckObject<PlainObject>(s, 1);
        return 0;
    });
}

class ChecksTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        lua_register(L, "TwoArgs", TwoArgs);
        lua_register(L, "Pick", Pick);
        lua_register(L, "WantsString", WantsString);
        lua_register(L, "WantsPlain", WantsPlain);
        state->BeginModule(nullptr);
        // Declared without members, since these tests only pass instances as arguments.
        state->BeginClass<PlainObject>("PlainObject");
        state->EndClass();
        state->EndModule();
    }

    // The message of a Lua error, without its traceback.
    std::string Message(const std::string& call) {
        // ok and err are deliberately globals, so that GlobalString can read err after the chunk
        // ends. If the text holds no traceback, find gives npos and substr keeps the whole
        // message.
        Run("ok, err = pcall(function() " + call + " end)");
        std::string err = GlobalString("err");
        return err.substr(0, err.find("\nstack traceback"));
    }
};

TEST_F(ChecksTest, ExactErrorTexts) {
    EXPECT_EQ(Message("TwoArgs(1, 2, 3)"), "no overload for method takes '3' arguments");
    EXPECT_EQ(Message("TwoArgs()"), "no overload for method takes '0' arguments");
    EXPECT_EQ(Message("Pick(true)"), "invalid arguments to method: Picker.Pick");
    EXPECT_EQ(Message("Pick({}, true)"), "invalid arguments to method: Picker.Pick");
    EXPECT_EQ(Message("WantsString({})"), "bad argument #1 to 'WantsString' (string expected, got table)");
    EXPECT_EQ(Message("WantsPlain(1)"), "bad argument #1 to 'WantsPlain' (PlainObject expected, got number)");
    // The matching count must pass: Run would throw and fail the test otherwise.
    Run("TwoArgs(1, 2)");
}

TEST_F(ChecksTest, OverloadsByCountThenType) {
    luart::Push(L, std::make_shared<PlainObject>());
    lua_setglobal(L, "p");
    // The last call shows that nil is accepted in an object position, as long as the count and the
    // boolean fit.
    Run("a = Pick('s'); b = Pick(1); c = Pick(p, false); d = Pick(nil, true)");
    EXPECT_EQ(GlobalString("a"), "string");
    EXPECT_EQ(GlobalString("b"), "number");
    EXPECT_EQ(GlobalString("c"), "object");
    EXPECT_EQ(GlobalString("d"), "object");
}

TEST_F(ChecksTest, StringCheckAcceptsStringsNumbersNativeStringsAndNil) {
    luart::PushNativeString(L, "native");
    lua_setglobal(L, "ns");
    // The call without arguments reads index 1 above the stack top, where Lua reports no value at
    // all; it has to give the same result as an explicit nil.
    Run("a = WantsString('x'); b = WantsString(3); c = WantsString(nil); d = WantsString(ns); e = WantsString()");
    EXPECT_EQ(GlobalString("a"), "[x]");
    EXPECT_EQ(GlobalString("b"), "[3]");
    EXPECT_EQ(GlobalString("c"), "null");
    EXPECT_EQ(GlobalString("d"), "[native]");
    EXPECT_EQ(GlobalString("e"), "null");
}

TEST_F(ChecksTest, NumberChecks) {
    // These checks are called straight from C++ with no Guarded around them, so a failure arrives
    // as a C++ exception. Each pushed value is popped again to keep index -1 on the value under
    // test.
    lua_pushstring(L, "12.5");
    EXPECT_EQ(luart::CheckNumber(L, -1), 12.5);  // numeric strings pass
    lua_pop(L, 1);
    // One integer rule for every Lua number: truncated toward zero, NaN 0, the rest clamped.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in;
        int32_t out;
    };
    // Casting NaN or an out-of-range double to int32_t is undefined in C++, so those inputs need
    // their own rule. 2147483647.5 lies above the maximum yet truncates to exactly 2147483647, and
    // 1e12 is clamped to the same value. Both the stack reader and the bare conversion must agree.
    for (const Case& c : {Case{-2.7, -2}, Case{2.7, 2}, Case{std::nan(""), 0}, Case{1e12, kMax}, Case{-1e12, kMin},
                          Case{inf, kMax}, Case{-inf, kMin}, Case{2147483647.5, kMax}, Case{-2147483648.5, kMin}}) {
        lua_pushnumber(L, c.in);
        EXPECT_EQ(luart::CheckInt32(L, -1), c.out) << c.in;
        EXPECT_EQ(luart::TruncateToInt32(c.in), c.out) << c.in;
        lua_pop(L, 1);
    }
    lua_pushnumber(L, 1);
    // Lua would treat 1 as true in a condition, but the boolean check accepts no number.
    EXPECT_THROW(luart::CheckBoolean(L, -1), luart::LuaException);
    lua_pop(L, 1);
}

// Needs no Lua state, so it uses plain TEST. Whole numbers print without a decimal point, and 1e21
// switches to an exponent with a capital E and a plus sign.
TEST(NamesTest, TypeAndStatusNames) {
    EXPECT_STREQ(luart::LuaTypeConstName(LUA_TTABLE), "LUA_TTABLE");
    EXPECT_STREQ(luart::LuaTypeConstName(LUA_TNONE), "LUA_TNONE");
    EXPECT_STREQ(luart::StatusName(0), "0");
    EXPECT_STREQ(luart::StatusName(LUA_YIELD), "LUA_YIELD");
    EXPECT_STREQ(luart::StatusName(LUA_ERRSYNTAX), "LUA_ERRSYNTAX");
    EXPECT_STREQ(luart::StatusName(LUA_ERRERR), "LUA_ERRERR");
    EXPECT_EQ(luart::NumberText(3), "3");
    EXPECT_EQ(luart::NumberText(0.5), "0.5");
    EXPECT_EQ(luart::NumberText(1e21), "1E+21");
}

}  // namespace

#include "platform/lua/Overload.h"

namespace {

// The second argument is the stack index where matching starts: from 2, double and PlainObject are
// compared with slots 2 and 3. The string left in slot 4 does not spoil that match, so a caller
// that cares about the argument count must compare it separately.
TEST_F(ChecksTest, MatchArgsTestsTypesInOrder) {
    luart::Push(L, torvex::Vec3(1, 2, 3));
    lua_pushnumber(L, 2);
    luart::Push(L, std::make_shared<PlainObject>());
    lua_pushstring(L, "s");
    EXPECT_TRUE((luart::MatchArgs<torvex::Vec3, double, PlainObject, std::string>(L, 1)));
    EXPECT_FALSE((luart::MatchArgs<PlainObject, double>(L, 1)));
    EXPECT_FALSE((luart::MatchArgs<torvex::Rect>(L, 1)));
    EXPECT_TRUE((luart::MatchArgs<double, PlainObject>(L, 2)));
    EXPECT_FALSE((luart::MatchArgs<bool>(L, 2)));
    lua_settop(L, 0);
}

}  // namespace
