// 200 frames of an ordinary busy game: three coroutines on three kinds of waits, a run on a
// pool thread every frame, asset callbacks and worker states calling back into the main state.
// Every coroutine resumes exactly as often as it waits, every callback and run arrives once.

#include <chrono>
#include <thread>

#include "LuaHostTestUtil.h"
#include "assets/AssetManager.h"
#include "lua_host/LuaStateThread.h"
#include "lua_host/LuaThreadManagerExtend.h"

namespace vask::test {
namespace {

class HostStressTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        CoreModule<ThreadManager>::Init();
        AssetManager::ResetStatic();
    }
    void TearDown() override {
        LuaStateThread::DisposeAll();
        AssetManager::ResetStatic();
        HostTest::TearDown();
    }
};

TEST_F(HostStressTest, TwoHundredBusyFramesLoseNoResume) {
    WriteBytes(root / "res" / "Data" / "dat_stress.txt", {'o', 'k'});
    torvex::SceneObject::Create("AssetManager")->AddComponent<AssetManager>();
    StartHost(R"lua(
        function dostring(chunk, name) return assert(loadstring(chunk, name))() end
        got = { wait = 0, step = 0, eof = 0, asset = 0, run = 0, worker = 0, reported = 0 }
        asked = { asset = 0, run = 0, worker = 0 }
        Game = { OnCatchLuaException = function() got.reported = got.reported + 1 end }
        coroutine.start(function() for i = 1, 20 do coroutine.wait(0.05); got.wait = got.wait + 1 end end)
        coroutine.start(function()
            for i = 1, 100 do
                coroutine.step(); got.step = got.step + 1
                pcall(ThreadManager.Run, i)  -- an error caught inside the coroutine
            end
        end)
        coroutine.start(function() for i = 1, 100 do coroutine.waitforendofframe(); got.eof = got.eof + 1 end end)
        beats = 0
        UpdateBeat:Add(function()
            if stop then return end
            beats = beats + 1
            asked.run = asked.run + 1
            ThreadManager.Run(function()
                local t = {}
                for i = 1, 300 do t[i] = { i } end
                got.run = got.run + 1
            end)
            if beats % 10 == 0 then
                asked.asset = asked.asset + 1
                AssetManager.LoadAssetAsync("dat_stress", function() got.asset = got.asset + 1 end)
            end
            if beats % 20 == 0 then
                asked.worker = asked.worker + 1
                LuaStateThread.Run("RunOnMain('got.worker = got.worker + 1')")
            end
        end)
    )lua");
    // Settled: every wait, run, callback and error report has arrived.
    // 200 frames in which the beat ran (a frame whose beat a run kept out does not count).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (Eval("beats") != "200" && std::chrono::steady_clock::now() < giveUp) Frame();
    Run("stop = true");
    auto settled = [&] {
        return Eval("got.step") == "100" && Eval("got.eof") == "100" && Eval("got.wait") == "20" &&
               Eval("got.run") == Eval("asked.run") && Eval("got.asset") == Eval("asked.asset") &&
               Eval("got.worker") == Eval("asked.worker") && Eval("got.reported") == "100" &&
               LuaThreadManagerExtend::LiveCount() == 0;
    };
    while (!settled() && std::chrono::steady_clock::now() < giveUp) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Eval("got.wait"), "20");
    EXPECT_EQ(Eval("got.step"), "100");
    EXPECT_EQ(Eval("got.eof"), "100");
    EXPECT_EQ(Eval("got.run"), Eval("asked.run"));
    EXPECT_EQ(Eval("got.asset"), Eval("asked.asset"));
    EXPECT_EQ(Eval("got.worker"), Eval("asked.worker"));
    EXPECT_EQ(Eval("got.reported"), "100") << "each caught error reported once";
    EXPECT_NE(Eval("asked.asset"), "0");
    EXPECT_NE(Eval("asked.worker"), "0");
    EXPECT_EQ(log->CountContaining(" err :"), 0u);
}

}  // namespace
}  // namespace vask::test
