// Function and table handles: identity, counting, disposal, the call protocol.

#include <thread>

#include "LuaTestUtil.h"
#include "platform/lua/Guard.h"

namespace {

using luatest::LuaTest;

// Exercises function and table handles: repeated fetches return one handle whose count rises,
// Dispose lowers the count, and the registry slot is freed when it reaches zero. RefHolds checks
// this from the Lua side by raw comparison of the slot with a global, so a freed slot reads as
// false. Handles given up on another thread are queued until Collect runs. The call tests follow
// the order BeginPCall, Push, PCall, EndPCall and compare the stack top before and after.
bool RefHolds(lua_State* L, int ref, const char* global) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_getglobal(L, global);
    bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same;
}

TEST_F(LuaTest, SameFunctionGivesTheSameCountedHandle) {
    Run("function f() end");
    lua_getglobal(L, "f");
    auto a = luart::ToLuaFunction(L, -1);
    auto b = luart::ToLuaFunction(L, -1);
    lua_pop(L, 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount(), 2);
    int ref = a->GetReference();
    EXPECT_GT(ref, 0);
    // The count goes from 2 to 1, so the registry slot stays; the second Dispose takes it to 0 and
    // frees the slot.
    a->Dispose();
    EXPECT_TRUE(a->IsAlive());
    EXPECT_TRUE(RefHolds(L, ref, "f"));
    a->Dispose();
    EXPECT_FALSE(a->IsAlive());
    EXPECT_FALSE(RefHolds(L, ref, "f"));
    // A new handle of the same function after release.
    lua_getglobal(L, "f");
    auto c = luart::ToLuaFunction(L, -1);
    lua_pop(L, 1);
    EXPECT_TRUE(c->IsAlive());
    EXPECT_EQ(c->RefCount(), 1);
}

TEST_F(LuaTest, DisposeWithGenerationReleasesAtOrBelowIt) {
    Run("function f() end");
    lua_getglobal(L, "f");
    auto fn = luart::ToLuaFunction(L, -1);
    // The returned pointers are thrown away, yet the count still reaches 3: it follows fetches,
    // not the shared_ptr copies in C++.
    luart::ToLuaFunction(L, -1);
    luart::ToLuaFunction(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(fn->RefCount(), 3);
    fn->Dispose(1);  // 2 left: more than 1
    EXPECT_TRUE(fn->IsAlive());
    fn->Dispose(1);  // 1 left: released regardless
    EXPECT_FALSE(fn->IsAlive());
}

TEST_F(LuaTest, HandlesDroppedOnAnotherThreadWaitForCollect) {
    Run("function f() end; t = {}");
    lua_getglobal(L, "f");
    auto fn = luart::ToLuaFunction(L, -1);
    lua_pop(L, 1);
    // Both reference numbers are read before the handles move into the thread, because fn and
    // table are empty afterwards.
    int ref = fn->GetReference();
    auto table = state->GetTable("t");
    int tableRef = table->GetReference();
    std::thread([f = std::move(fn), t = std::move(table)]() mutable {
        f->Dispose();  // off the owner thread: queued
        t.reset();     // dropped without Dispose: queued as well
    }).join();
    // One entry for each handle. The join above guarantees that both drops are done, and the slots
    // stay filled because a Lua state must not be touched from a second thread.
    EXPECT_EQ(state->Context()->Link()->PendingCount(), 2u);
    EXPECT_TRUE(RefHolds(L, ref, "f"));
    EXPECT_TRUE(RefHolds(L, tableRef, "t"));
    state->Collect();
    EXPECT_EQ(state->Context()->Link()->PendingCount(), 0u);
    EXPECT_FALSE(RefHolds(L, ref, "f"));
    EXPECT_FALSE(RefHolds(L, tableRef, "t"));
}

TEST_F(LuaTest, GetFunctionResolvesDottedNamesAndCountsFetches) {
    Run("Game = { Sub = { Fn = function(a, b) result = a .. b end } }");
    auto fn = state->GetFunction("Game.Sub.Fn");
    ASSERT_TRUE(fn);
    auto again = state->GetFunction("Game.Sub.Fn");
    EXPECT_EQ(fn, again);
    EXPECT_EQ(fn->RefCount(), 2);
    // With false as the last argument a missing path gives null instead of a handle. Game.Sub does
    // exist, but it is a table, so the function lookup gives null too.
    EXPECT_EQ(state->GetFunction("Game.Missing.Fn", false), nullptr);
    EXPECT_EQ(state->GetFunction("Game.Sub", false), nullptr);

    int top = lua_gettop(L);
    fn->BeginPCall();
    EXPECT_TRUE(fn->IsInCall());
    fn->Push("x");
    fn->Push(std::string("y"));
    fn->PCall();
    fn->EndPCall();
    EXPECT_FALSE(fn->IsInCall());
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(GlobalString("result"), "xy");
}

TEST_F(LuaTest, FailedPCallRestoresTheTopAndThrows) {
    Run("function bad() error('bad call') end");
    auto fn = state->GetFunction("bad");
    int top = lua_gettop(L);
    fn->BeginPCall();
    // bad declares no parameters, so Lua discards the 1; it still sits on the stack before the
    // call and must be gone after the failure.
    fn->Push(1);
    try {
        fn->PCall();
        FAIL();
    } catch (const luart::LuaException& e) {
        EXPECT_NE(e.Message().find("bad call"), std::string::npos);
        EXPECT_NE(e.Message().find("stack traceback"), std::string::npos);
    }
    EXPECT_FALSE(fn->IsInCall());
    EXPECT_EQ(lua_gettop(L), top);
    fn->EndPCall();  // harmless after the failure
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaTest, InsideItsOwnCallIsNestingSafe) {
    Run("function rec(n) if n > 0 then CallAgain(n - 1) end end");
    // A lambda passed as a lua_CFunction cannot capture, so the handle and the log are static.
    static std::shared_ptr<luart::LuaFunction> gFn;
    static std::vector<bool> gSeen;
    gFn = state->GetFunction("rec");
    gSeen.clear();
    lua_register(L, "CallAgain", [](lua_State* L) -> int {
        return luart::Guarded(L, [](lua_State* s) {
            gSeen.push_back(gFn->IsInCall());
            gFn->Invoke(lua_tonumber(s, 1));
            gSeen.push_back(gFn->IsInCall());
            return 0;
        });
    });
    gFn->Invoke(2);
    EXPECT_FALSE(gFn->IsInCall());
    // Invoke(2) reaches CallAgain(1), which logs true and invokes rec(1); that reaches
    // CallAgain(0), which logs true and invokes rec(0). Each level then logs true again on its way
    // out, since the inner call must not clear the outer call's state.
    EXPECT_EQ(gSeen, (std::vector<bool>{true, true, true, true}));
    // The static outlives the test, so it is emptied here rather than holding a handle past the
    // fixture's state.
    gFn.reset();
}

TEST_F(LuaTest, CallByNameLooksUpEveryCall) {
    Run("M = { f = function(x) got = x end }");
    EXPECT_TRUE(state->CallByName("M.f", 5));
    EXPECT_EQ(GlobalNumber("got"), 5);
    // Replacing M.f changes the result for 5 from 5 to 10, which shows that no earlier lookup is
    // reused.
    Run("M.f = function(x) got = x * 2 end");
    EXPECT_TRUE(state->CallByName("M.f", 5));
    EXPECT_EQ(GlobalNumber("got"), 10);
    // A name that resolves to nothing gives false; a function that was found but raises an error
    // gives an exception.
    EXPECT_FALSE(state->CallByName("M.none"));
    EXPECT_THROW(state->CallByName("error", "x"), luart::LuaException);
}

TEST_F(LuaTest, TableHandleCallsByNameAndReadsABoolean) {
    Run("T = { yes = function() return true end, id = function(t, n) return t == T and n == 42 end }");
    auto t = state->GetTable("T");
    ASSERT_TRUE(t);
    EXPECT_EQ(state->GetTable("T"), t);
    EXPECT_TRUE(t->CallBool("yes"));
    // The table itself goes in as the first argument: id needs t == T as well as n == 42, so 42
    // gives true and 1 gives false.
    EXPECT_TRUE(t->CallBool("id", 42));
    EXPECT_FALSE(t->CallBool("id", 1));
    EXPECT_THROW(t->CallBool("missing"), luart::LuaException);
    EXPECT_EQ(state->GetTable("Nope", false), nullptr);
}

TEST_F(LuaTest, HandlesOutliveTheirState) {
    Run("function f() end");
    auto fn = state->GetFunction("f");
    state->Dispose();
    EXPECT_FALSE(fn->IsAlive());
    // Once the state is gone a call throws, while the Dispose and reset below must still finish
    // without an error.
    EXPECT_THROW(fn->Call(), corelib::InvalidOperationException);
    fn->Dispose();
    fn.reset();
}

}  // namespace

namespace {

using luatest::LuaTest;

TEST_F(LuaTest, InvokeResultReadsTheFirstResult) {
    Run("function up(s) return string.upper(s), 'ignored' end; function none() end; function num() return 7 end");
    auto up = state->GetFunction("up");
    int top = lua_gettop(L);
    EXPECT_EQ(up->InvokeResult<std::string>(std::string("abc")), "ABC");
    EXPECT_EQ(state->GetFunction("num")->InvokeResult<int>(), 7);
    // With no result at all, bool reads as false but a string has no such fallback and throws.
    EXPECT_FALSE(state->GetFunction("none")->InvokeResult<bool>());
    EXPECT_THROW(state->GetFunction("none")->InvokeResult<std::string>(), corelib::InvalidCastException);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_FALSE(up->IsInCall());
}

}  // namespace
