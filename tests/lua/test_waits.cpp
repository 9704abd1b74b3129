// The coroutine helpers over the wait functions.

#include <map>

#include "LuaTestUtil.h"
#include "platform/lua/WaitHost.h"

namespace {

using luart::WaitKind;
using luatest::LuaTest;

// Stands in for a real scheduler: it stores each requested wait with its resume callback, and
// nothing continues until the test calls Finish. A test can therefore inspect a coroutine between
// any two waits.
class FakeWaitHost : public luart::WaitHost {
public:
    struct Wait {
        WaitKind kind;
        double seconds;
        std::shared_ptr<corelib::Object> op;
        std::function<void()> resume;
    };
    int StartWait(WaitKind kind, double seconds, std::shared_ptr<corelib::Object> op,
                  std::function<void()> resume) override {
        // Ids count up from 1 and are not reused, so the first wait of a test is id 1, which
        // StopEndsTheWait relies on.
        waits[next] = Wait{kind, seconds, std::move(op), std::move(resume)};
        return next++;
    }
    void StopWait(int id) override {
        // The id is noted even when no such wait is pending; erasing an unknown key does nothing.
        stopped.push_back(id);
        waits.erase(id);
    }
    // Resumes the only pending wait, which must be of `kind`.
    void Finish(WaitKind kind) {
        ASSERT_EQ(waits.size(), 1u);
        auto it = waits.begin();
        ASSERT_EQ(it->second.kind, kind);
        // The callback is moved out and its entry erased before it is called, because resuming can
        // run the coroutine into its next wait, which adds to this same map. Erasing first leaves
        // just the new wait, so the next Finish again sees a size of 1.
        auto resume = std::move(it->second.resume);
        waits.erase(it);
        resume();
    }
    std::map<int, Wait> waits;
    std::vector<int> stopped;
    int next = 1;
};

class WaitsTest : public LuaTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the wait functions are registered on the state it
        // provides.
        LuaTest::SetUp();
        host = std::make_shared<FakeWaitHost>();
        luart::RegisterWaitFunctions(*state, host);
    }
    std::shared_ptr<FakeWaitHost> host;
};

TEST_F(WaitsTest, CoroutineWalksThroughEveryWait) {
    // Each letter is appended only after its wait returns, so `steps` shows how far the coroutine
    // has got. The extra argument "a" arrives as `tag`.
    Run(R"(steps = ""
           co = coroutine.start(function(tag)
               steps = steps .. tag
               coroutine.wait(1.5); steps = steps .. "b"
               coroutine.step(); steps = steps .. "c"
               coroutine.waitforfixedupdate(); steps = steps .. "d"
               coroutine.waitforendofframe(); steps = steps .. "e"
               coroutine.yieldop(op); steps = steps .. "f"
           end, "a"))");
    EXPECT_EQ(GlobalString("steps"), "a");  // the first pass runs inside start
    ASSERT_EQ(host->waits.size(), 1u);
    EXPECT_EQ(host->waits.begin()->second.seconds, 1.5);
    host->Finish(WaitKind::Seconds);
    EXPECT_EQ(GlobalString("steps"), "ab");
    host->Finish(WaitKind::NextFrame);
    host->Finish(WaitKind::FixedStep);
    host->Finish(WaitKind::EndOfFrame);
    EXPECT_EQ(GlobalString("steps"), "abcde");
    host->Finish(WaitKind::NextFrame);  // op is nil: yieldop waits for the next frame
    EXPECT_EQ(GlobalString("steps"), "abcdef");
    EXPECT_TRUE(host->waits.empty());
}

TEST_F(WaitsTest, YieldOnAnOperationPassesIt) {
    auto op = std::make_shared<luatest::PlainObject>(1);
    luart::Push(L, op);
    lua_setglobal(L, "op");
    Run("coroutine.start(function() coroutine.yieldop(op); done = true end)");
    ASSERT_EQ(host->waits.size(), 1u);
    // Compares shared pointers, so the host must receive the very object that was pushed, not a
    // copy.
    EXPECT_EQ(host->waits.begin()->second.op, op);
    host->Finish(WaitKind::Operation);
    EXPECT_TRUE(GlobalBool("done"));
}

TEST_F(WaitsTest, StopEndsTheWait) {
    // start runs up to the first wait before it returns, so stop finds wait 1 pending and must
    // cancel it at the host.
    Run("co = coroutine.start(function() coroutine.wait(1); reached = true end); coroutine.stop(co)");
    EXPECT_EQ(host->stopped, std::vector<int>{1});
    EXPECT_TRUE(host->waits.empty());
    EXPECT_FALSE(GlobalBool("reached"));
}

TEST_F(WaitsTest, ErrorAfterAWaitLeavesTheResume) {
    // start has returned by the time the error is raised, so the error can surface only through
    // the resume callback, and it leaves Finish as a LuaException. Without one, FAIL ends the
    // test.
    Run("coroutine.start(function() coroutine.wait(1); error('after wait') end)");
    try {
        host->Finish(WaitKind::Seconds);
        FAIL();
    } catch (const luart::LuaException& e) {
        EXPECT_NE(e.Message().find("after wait"), std::string::npos);
    }
}

}  // namespace

// ---- over the engine's routines ------------------------------------------------------------

#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/EngineWaitHost.h"

namespace {

// Adds nothing to its base; it gives EngineWaitHost a component whose routines serve the waits.
class HostComponent : public torvex::ScriptComponent {};

class EngineWaitsTest : public luatest::LuaTest {
protected:
    void SetUp() override {
        // The player is created before the base set-up and, in TearDown, dropped after the base
        // tear-down, so the base fixture's work happens with a live player at both ends.
        player = std::make_unique<torvex::Player>();
        LuaTest::SetUp();
        auto obj = torvex::SceneObject::Create("LuaHost");
        host = obj->AddComponent<HostComponent>();
        luart::RegisterWaitFunctions(*state, std::make_shared<luart::EngineWaitHost>(host));
    }
    void TearDown() override {
        LuaTest::TearDown();
        player.reset();
    }
    std::unique_ptr<torvex::Player> player;
    torvex::Ref<HostComponent> host;
};

TEST_F(EngineWaitsTest, WaitsAreServedByRoutinesOfTheHost) {
    Run(R"(steps = ""
           co = coroutine.start(function()
               coroutine.wait(0.05); steps = steps .. "s"
               coroutine.step(); steps = steps .. "n"
               coroutine.waitforendofframe(); steps = steps .. "e"
           end))");
    // Time reaches 0.02, 0.04 and 0.06 over the first three frames, so the 0.05 wait ends in the
    // third. The step takes the fourth, and the end of that same frame gives the "e".
    player->Frame(0.02f);
    EXPECT_EQ(GlobalString("steps"), "");
    player->Frames(3, 0.02f);
    EXPECT_EQ(GlobalString("steps"), "sne");
}

TEST_F(EngineWaitsTest, StoppedWaitNeverResumes) {
    Run("co = coroutine.start(function() coroutine.wait(0.01); reached = true end); coroutine.stop(co)");
    // The first frame of 0.02 would already outlast the wait of 0.01, so three frames are enough
    // to show a resume that should not happen.
    player->Frames(3, 0.02f);
    EXPECT_FALSE(GlobalBool("reached"));
}

}  // namespace
