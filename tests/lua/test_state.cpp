// The main state: lifecycle, disposal, the beat, worker holders.

#include "LuaTestUtil.h"

namespace {

using luatest::LuaTest;

// Follows the life of main and worker states: the first LuaState becomes main and gives the role
// up on Dispose, after which running a script throws. The beat tests drive FixedUpdate, Update and
// LateUpdate, which return true on failure and leave values on the stack for the caller to pop. A
// RawState runs scripts and carries native objects without taking the main role or the loader with
// it.
TEST_F(LuaTest, FirstStateIsMainUntilDisposed) {
    EXPECT_EQ(luart::LuaState::Main(), state.get());
    {
        // A second state may exist beside the main one; neither its creation nor its destruction
        // moves the role.
        luart::LuaState second;
        EXPECT_EQ(luart::LuaState::Main(), state.get());
    }
    state->Dispose();
    EXPECT_EQ(luart::LuaState::Main(), nullptr);
    EXPECT_EQ(state->L(), nullptr);
    // The role is free after Dispose, so the next state created takes it.
    luart::LuaState next;
    EXPECT_EQ(luart::LuaState::Main(), &next);
}

TEST_F(LuaTest, DisposeIsIdempotentAndReentrant) {
    int notified = 0;
    bool closedWhenNotified = false;
    auto loader = luart::ScriptLoader::Instance();
    state->AddDestroyListener([&] {
        ++notified;
        closedWhenNotified = !state->IsOpen();
        state->Dispose();  // teardown calling back into Dispose
    });
    // This listener would add 100, so the final count of 1 proves both that it was removed and
    // that the other one ran once, despite one nested and one repeated Dispose.
    int removed = state->AddDestroyListener([&] { notified += 100; });
    state->RemoveDestroyListener(removed);
    state->Dispose();
    state->Dispose();
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(closedWhenNotified);
    EXPECT_EQ(luart::ScriptLoader::Current(), nullptr);  // the loader went with the main state
    EXPECT_THROW(state->DoString("x = 1", "t"), corelib::InvalidOperationException);
}

TEST_F(LuaTest, HookFieldsStartAtZero) {
    EXPECT_EQ(state->onLuaCmpBind, 0);
    EXPECT_EQ(state->onLuaCmpDispose, 0);
    EXPECT_EQ(state->onLuaCmpLoad, 0);
    EXPECT_EQ(state->onLuaIs, 0);
}

TEST_F(LuaTest, BeatRunsTheEventListsAndLeavesTheHandler) {
    Run(R"(log = ""
           UpdateBeat:Add(function(dt, udt) log = log .. "u" .. dt .. "/" .. udt end)
           LateUpdateBeat:Add(function() log = log .. "l" end)
           FixedUpdateBeat:Add(function(self, fdt) log = log .. self.tag .. fdt end, { tag = "f" }))");
    int top = lua_gettop(L);
    EXPECT_FALSE(state->FixedUpdate(0.5f));
    // A successful beat leaves one value, the error handler, so each beat here is paired with a
    // pop of one.
    EXPECT_EQ(lua_gettop(L), top + 1);
    lua_pop(L, 1);
    EXPECT_FALSE(state->Update(0.25f, 0.5f));
    lua_pop(L, 1);
    state->Collect();
    EXPECT_FALSE(state->LateUpdate());
    // LateUpdate's handler is still on the stack during this step and is popped afterwards.
    state->StepCollect();
    lua_pop(L, 1);
    // The text follows the order of the calls: "f0.5" with the tag taken from self, then
    // "u0.25/0.5", then "l". These fractions are exact in binary, so they print without rounding
    // digits.
    EXPECT_EQ(GlobalString("log"), "f0.5u0.25/0.5l");
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaTest, FailingBeatLeavesHandlerAndMessage) {
    Run("UpdateBeat:Add(function() error('beat broke') end)");
    int top = lua_gettop(L);
    EXPECT_TRUE(state->Update(0, 0));
    // The handler lies below and the message above it, making two values. The assertion stops the
    // test before a wrong slot is read as the message.
    ASSERT_EQ(lua_gettop(L), top + 2);
    // Copied into a std::string because Lua may free its own string once it is popped.
    std::string message = lua_tostring(L, -1);
    EXPECT_NE(message.find("beat broke"), std::string::npos);
    EXPECT_NE(message.find("stack traceback"), std::string::npos);
    lua_pop(L, 2);
}

TEST_F(LuaTest, ListenersRemovedDuringTheBeatAreNotCalled) {
    Run(R"(calls = ""
           local b
           local function a() calls = calls .. "a"; UpdateBeat:Remove(b) end
           b = function() calls = calls .. "b" end
           UpdateBeat:Add(a); UpdateBeat:Add(b))");
    state->Update(0, 0);
    lua_pop(L, 1);
    state->Update(0, 0);
    lua_pop(L, 1);
    // In the first beat a runs and removes b before b's turn; in the second a runs alone, and
    // removing the absent b again must do no harm.
    EXPECT_EQ(GlobalString("calls"), "aa");
}

TEST(RawStateTest, WorkerStateHasLibrariesButNeverBecomesMain) {
    auto loader = luart::ScriptLoader::Instance();
    {
        luart::RawState worker;
        worker.OpenLibs();
        // No LuaState exists in this test, so Main stays null even with a worker open.
        EXPECT_EQ(luart::LuaState::Main(), nullptr);
        worker.DoString("x = string.rep('a', 3); ok = type(require) == 'function' and package.path == ''", "w");
        lua_getglobal(worker.L(), "x");
        EXPECT_STREQ(lua_tostring(worker.L(), -1), "aaa");
        lua_getglobal(worker.L(), "ok");
        EXPECT_TRUE(lua_toboolean(worker.L(), -1));
        lua_pop(worker.L(), 2);
        // Native objects arrive as userdata of the root class.
        auto obj = std::make_shared<luatest::PlainObject>(4);
        luart::Push(worker.L(), obj);
        EXPECT_EQ(luart::ToObject(worker.L(), -1), obj.get());
        lua_pop(worker.L(), 1);
        worker.Close();
        EXPECT_FALSE(worker.IsOpen());
        // A second Close must be harmless, and so must the destructor that follows.
        worker.Close();
    }
    EXPECT_EQ(luart::ScriptLoader::Current(), loader);  // closing a worker leaves the loader
    // The worker did not dispose the loader, so the test does, to keep it from carrying over into
    // later tests.
    loader->Dispose();
}

}  // namespace
