// No C++ exception crosses a Lua frame: Guarded bodies turn exceptions into Lua errors.

#include <stdexcept>

#include "LuaTestUtil.h"
#include "platform/lua/Guard.h"

namespace {

using luatest::LuaTest;

bool gDestructorRan = false;

struct Sentinel {
    ~Sentinel() { gDestructorRan = true; }
};

int ThrowingBody(lua_State* L) {
    Sentinel s;
    lua_pushnumber(L, 1);  // something on the stack that must not leak into the error
    throw corelib::ArgumentException("boom from native");
}
int Throwing(lua_State* L) { return luart::Guarded(L, ThrowingBody); }

int ThrowsUnknown(lua_State* L) {
    return luart::Guarded(L, [](lua_State*) -> int { throw 42; });
}

// A Lua error raised inside the body reaches Lua unchanged.
int RaisesLuaError(lua_State* L) {
    return luart::Guarded(L, [](lua_State* s) -> int { return luaL_error(s, "lua side error"); });
}

int Doubles(lua_State* L) {
    return luart::Guarded(L, [](lua_State* s) {
        lua_pushnumber(s, luart::CheckNumber(s, 1) * 2);
        return 1;
    });
}

// Calls the global `again` from native code: Lua -> native -> Lua recursion when `again` calls it
// back. Its frame is as large as a deep native call chain's (binder, conversions, host layers).
int CallsBack(lua_State* L) {
    return luart::Guarded(L, [](lua_State* s) {
        volatile char frame[16 * 1024];
        frame[0] = 0;
        frame[sizeof frame - 1] = frame[0];
        lua_getglobal(s, "again");
        if (lua_pcall(s, 0, 0, 0) != 0) return lua_error(s);
        return 0;
    });
}

class GuardTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        gDestructorRan = false;
        lua_register(L, "Throwing", Throwing);
        lua_register(L, "ThrowsUnknown", ThrowsUnknown);
        lua_register(L, "RaisesLuaError", RaisesLuaError);
        lua_register(L, "Doubles", Doubles);
        lua_register(L, "ProtectedThrowing", luart::Protect<ThrowingBody>);
        lua_register(L, "CallsBack", CallsBack);
    }
};

TEST_F(GuardTest, EndlessRecursionThroughNativeCodeIsALuaErrorNotACrash) {
    Run("depth = 0 function again() depth = depth + 1 CallsBack() end ok, msg = pcall(again)");
    EXPECT_FALSE(GlobalBool("ok"));
    EXPECT_NE(GlobalString("msg").find("C stack overflow"), std::string::npos) << GlobalString("msg");
    EXPECT_LE(GlobalNumber("depth"), 201);
    // Recursion below the limit still works, and the state stays usable.
    Run("n = 0 function again() n = n + 1 if n < 50 then CallsBack() end end again()");
    EXPECT_EQ(GlobalNumber("n"), 50);
}

TEST_F(GuardTest, NativeExceptionBecomesLuaErrorWithItsMessage) {
    Run("ok, msg = pcall(Throwing)");
    EXPECT_FALSE(GlobalBool("ok"));
    EXPECT_EQ(GlobalString("msg"), "boom from native");
    EXPECT_TRUE(gDestructorRan);
    // The conversion is recorded as the thread's last native exception, with the cause inside.
    auto last = luart::LastNativeException();
    ASSERT_TRUE(last);
    try {
        std::rethrow_exception(last);
    } catch (const luart::LuaException& e) {
        EXPECT_EQ(e.Message(), "boom from native");
        ASSERT_TRUE(e.InnerException());
        EXPECT_THROW(std::rethrow_exception(e.InnerException()), corelib::ArgumentException);
    }
}

TEST_F(GuardTest, ProtectWrapsABody) {
    Run("ok, msg = pcall(ProtectedThrowing)");
    EXPECT_FALSE(GlobalBool("ok"));
    EXPECT_EQ(GlobalString("msg"), "boom from native");
    EXPECT_TRUE(gDestructorRan);
}

TEST_F(GuardTest, NonStandardExceptionAndLuaErrorsPassAsLuaErrors) {
    Run("ok1, msg1 = pcall(ThrowsUnknown); ok2, msg2 = pcall(RaisesLuaError)");
    EXPECT_FALSE(GlobalBool("ok1"));
    EXPECT_EQ(GlobalString("msg1"), "unknown native exception");
    EXPECT_FALSE(GlobalBool("ok2"));
    EXPECT_NE(GlobalString("msg2").find("lua side error"), std::string::npos) << GlobalString("msg2");
}

TEST_F(GuardTest, ErrorInsideNativeCallReachesNativeCallerAsLuaException) {
    int top = lua_gettop(L);
    try {
        Run("Throwing()");
        FAIL() << "no exception";
    } catch (const luart::LuaException& e) {
        EXPECT_NE(e.Message().find("boom from native"), std::string::npos);
        EXPECT_NE(e.Message().find("stack traceback"), std::string::npos);
    }
    EXPECT_EQ(lua_gettop(L), top);
    Run("x = Doubles(21)");
    EXPECT_EQ(GlobalNumber("x"), 42);
}

TEST_F(GuardTest, EveryLuaExceptionIsReported) {
    std::vector<std::string> reports;
    luart::SetErrorReportHook([&](const std::string& msg, const std::string&) {
        reports.push_back(msg);
        throw luart::LuaException("inside the report");  // not reported again
    });
    EXPECT_THROW(Run("error('script failed')"), luart::LuaException);
    luart::SetErrorReportHook(nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("script failed"), std::string::npos);
}

TEST(LuaExceptionTest, StackTextComesFromInnerLuaException) {
    luart::LuaException inner("first");
    luart::LuaException outer("second", std::make_exception_ptr(inner));
    EXPECT_EQ(outer.StackTrace(), inner.StackTrace());
    luart::LuaException fromNative("third", std::make_exception_ptr(std::runtime_error("cause")));
    EXPECT_EQ(fromNative.StackTrace().rfind("Exception: cause\n", 0), 0u);
}

}  // namespace
