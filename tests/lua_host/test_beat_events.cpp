/*
 * Runs the Lua host frame by frame and checks what reaches the scripts: the fixed, regular and
 * late beats, the Escape key, and application, scene, screen and memory events. Scripts record
 * what they receive in Lua globals, which the tests read back with Eval. Tracked native objects
 * show when a reference dropped by Lua is released natively, which waits for a beat instead of
 * happening at garbage collection. StartHost already runs two frames, so a test resets its records
 * or sets its handlers before the frame it examines.
 */
#include "LuaHostTestUtil.h"

#include <future>
#include <thread>

#include "platform/engine/Input.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Screen.h"
#include "platform/lua/Stack.h"

namespace vask::test {
namespace {

// A plain native object that records its release.
class Tracked : public corelib::Object {
public:
    explicit Tracked(std::shared_ptr<bool> released) : released_(std::move(released)) {}
    ~Tracked() override { *released_ = true; }

private:
    std::shared_ptr<bool> released_;
};

class BeatTest : public HostTest {
protected:
    // Pushes a tracked object as the global `name`.
    void PushTracked(const char* name, const std::shared_ptr<bool>& released) {
        // Once this returns, the Lua side holds the only reference to the object, so the flag
        // turns true exactly when that side lets go of it.
        lua_State* L = S().L();
        luart::PushObject(L, std::make_shared<Tracked>(released));
        lua_setglobal(L, name);
    }
};

TEST_F(BeatTest, ThreePhasesRunWithCollectAndStepCollect) {
    StartHost(R"(
        LOG = {}
        UpdateBeat:Add(function(dt, udt) LOG[#LOG + 1] = string.format('update %.4f %.4f', dt, udt) end)
        LateUpdateBeat:Add(function() LOG[#LOG + 1] = 'late' end)
        FixedUpdateBeat:Add(function(fdt) LOG[#LOG + 1] = string.format('fixed %.4f', fdt) end)
    )");
    auto updateReleased = std::make_shared<bool>(false), lateReleased = std::make_shared<bool>(false);
    PushTracked("U", updateReleased);
    PushTracked("LT", lateReleased);
    // Each handler drops its object and collects inside its own beat; the queued release is then
    // carried out after that beat, within the same frame. The recorders look up the global LOG
    // when called, so the new table takes their entries.
    Run(R"(
        UpdateBeat:Add(function() if U then U = nil; collectgarbage() end end)
        LateUpdateBeat:Add(function() if LT then LT = nil; collectgarbage() end end)
        LOG = {}
    )");
    Frame(0.02f);
    EXPECT_TRUE(*updateReleased) << "Collect after the regular beat releases what Lua freed";
    EXPECT_TRUE(*lateReleased) << "StepCollect after the late beat";
    EXPECT_EQ(Eval("table.concat(LOG, ',')"), "fixed 0.0200,update 0.0200 0.0200,late");
    EXPECT_EQ(lua_gettop(S().L()), 0);
}

TEST_F(BeatTest, UnCollectedWithoutTheBeat) {
    StartHost("");
    auto released = std::make_shared<bool>(false);
    PushTracked("U", released);
    // Collecting frees the userdata but just queues the native release, which survives a disabled
    // frame and is carried out once the host beats again.
    Run("U = nil; collectgarbage()");
    EXPECT_FALSE(*released) << "the main state defers releases to the beat";
    LuaManager::Instance()->SetEnabled(false);
    Frame();
    EXPECT_FALSE(*released) << "a disabled host does not beat";
    LuaManager::Instance()->SetEnabled(true);
    Frame();
    EXPECT_TRUE(*released);
}

TEST_F(BeatTest, PhasesSkipTheirFrameWhileAnotherThreadIsInsideTheState) {
    StartHost(R"(
        LOG = {}
        UpdateBeat:Add(function() LOG[#LOG + 1] = 'update' end)
        LateUpdateBeat:Add(function() LOG[#LOG + 1] = 'late' end)
        FixedUpdateBeat:Add(function() LOG[#LOG + 1] = 'fixed' end)
    )");
    auto released = std::make_shared<bool>(false);
    PushTracked("U", released);
    // Leaves a release pending and the log empty, so either a beat or a collect in the blocked
    // frame would show.
    Run("U = nil; collectgarbage(); LOG = {}");
    // held makes sure the thread is inside the gate before the frame starts; leave keeps it there
    // until the frame is over. A phase that waited for the gate instead of skipping would hang the
    // test, since leave is set after Frame returns.
    std::promise<void> held;
    std::promise<void> leave;
    std::thread holder([&] {
        MainStateGate::Guard inside;
        held.set_value();
        leave.get_future().wait();
    });
    held.get_future().wait();
    Frame(0.02f);
    // Must come before join(), which waits for the thread, and before Eval, which takes the gate
    // itself.
    leave.set_value();
    holder.join();
    EXPECT_FALSE(*released) << "no collect in a skipped frame";
    EXPECT_EQ(Eval("table.concat(LOG, ',')"), "");
    Frame(0.02f);
    EXPECT_TRUE(*released);
    EXPECT_EQ(Eval("table.concat(LOG, ',')"), "fixed,update,late");
    EXPECT_EQ(lua_gettop(S().L()), 0);
    EXPECT_FALSE(MainStateGate::Instance().IsHeld());
}

TEST_F(BeatTest, FailingBeatIsReportedSkipsEscapeAndBeatsAgain) {
    StartHost(R"(
        REPORTS = {}
        Game = { OnCatchLuaException = function(msg, stack) REPORTS[#REPORTS + 1] = msg end }
        FAIL = true
        ESC = 0
        LUA_M.OnPressEscape = function() ESC = ESC + 1 end
        UpdateBeat:Add(function() if FAIL then FAIL = false; error('beat broke') end end)
    )");
    // A press in the failed frame is lost, not kept for the next: after the second press ESC is 1,
    // not 2. FAIL is cleared before the error, so later beats run through.
    torvex::Input::PressKey(torvex::KeyCode::Escape);
    Frame();
    EXPECT_EQ(Eval("ESC"), "0") << "the failed frame does not report Escape";
    EXPECT_EQ(Eval("#REPORTS"), "1");
    EXPECT_NE(Eval("REPORTS[1]").find("beat broke"), std::string::npos);
    EXPECT_NE(Eval("REPORTS[1]").find("stack traceback"), std::string::npos);
    EXPECT_GE(log->CountContaining("beat broke"), 1u) << "the engine logs the beat's exception";
    EXPECT_EQ(lua_gettop(S().L()), 0);
    torvex::Input::PressKey(torvex::KeyCode::Escape);
    Frame();
    EXPECT_EQ(Eval("ESC"), "1");
}

TEST_F(BeatTest, EscapeReachesItsSlotOncePerPress) {
    StartHost("ESC = 0\nLUA_M.OnPressEscape = function() ESC = ESC + 1 end");
    Frame();
    EXPECT_EQ(Eval("ESC"), "0");
    torvex::Input::PressKey(torvex::KeyCode::Escape);
    Frame();
    Frame();
    EXPECT_EQ(Eval("ESC"), "1");
}

TEST_F(BeatTest, FailingEscapeSlotRestoresTheStack) {
    StartHost("LUA_M.OnPressEscape = function() error('esc broke') end");
    torvex::Input::PressKey(torvex::KeyCode::Escape);
    Frame();
    EXPECT_GE(log->CountContaining("esc broke"), 1u);
    EXPECT_EQ(lua_gettop(S().L()), 0);
}

TEST_F(BeatTest, ApplicationSceneScreenAndMemoryEventsReachTheirSlots) {
    torvex::SceneManager::AddScene("A", [] {});
    torvex::SceneManager::AddScene("B", [] {});
    torvex::SceneManager::LoadScene("A");
    StartHost(R"(
        EV = {}
        local function rec(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end
            return table.concat(t, ' ') end
        LUA_M.OnFocus = function(...) EV[#EV + 1] = 'focus ' .. rec(...) end
        LUA_M.OnPause = function(...) EV[#EV + 1] = 'pause ' .. rec(...) end
        LUA_M.OnSceneLoaded = function(...) EV[#EV + 1] = 'loaded ' .. rec(...) end
        LUA_M.OnActiveSceneChanged = function(...) EV[#EV + 1] = 'active ' .. rec(...) end
        LUA_M.OnScreenResize = function(...) EV[#EV + 1] = 'resize ' .. rec(...) end
        LUA_M.OnScreenRotation = function(...) EV[#EV + 1] = 'rotation ' .. rec(...) end
        LUA_M.OnDeviceRotation = function(...) EV[#EV + 1] = 'device ' .. rec(...) end
        LUA_M.OnMemoryWarning = function(...) EV[#EV + 1] = 'memory ' .. rec(...) end
    )");
    torvex::Application::DeliverFocus(false);
    torvex::Application::DeliverPause(true);
    torvex::Application::DeliverPause(false);
    // Each screen change gets a frame of its own, so that its event is recorded before the next
    // change. rec joins the arguments with spaces, so "resize " means the slot got none.
    torvex::Screen::SetSize(640, 480);
    Frame();
    torvex::Screen::SetOrientation(torvex::ScreenOrientation::LandscapeRight);
    Frame();
    torvex::Screen::SetDeviceOrientation(5);
    Frame();
    // Spaces around the level are ignored; a text that is no number still reaches the slot, as
    // level 0.
    LuaManager::Instance()->OnMemoryWarning(" 30 ");
    LuaManager::Instance()->OnMemoryWarning("low");
    torvex::SceneManager::LoadScene("B");
    EXPECT_EQ(Eval("table.concat(EV, ',')"),
              "focus false,pause true,pause false,resize ,rotation 4,device 5,memory 30,memory 0,active A B,loaded B");
    EXPECT_EQ(log->CountContaining("receive memory warning level = low"), 1u);
}

TEST_F(BeatTest, MemoryWarningByMessageReleasesAndCollectsAtFiftyOrMore) {
    StartHost("");
    std::vector<int32_t> levels;
    HostAssets::Ops ops;
    // Records the level and raises the release event, which runs the host's own hook; that hook
    // decides whether to collect.
    ops.releaseAsset = [&](int32_t level) {
        levels.push_back(level);
        HostAssets::RaiseRelease(level);
    };
    HostAssets::Set(ops);
    PushTracked("U", std::make_shared<bool>(false));
    // There is no collectgarbage() here, so the object stays uncollected until the release hook
    // does it. The disabled host does not empty the queue, so PendingCount tells the levels apart:
    // 0 after 10, 1 after 80.
    Run("U = nil");
    auto& translator = S().Context()->Translator();
    torvex::Player::SendMessage("LuaManager", "OnMemoryWarning", "10");
    LuaManager::Instance()->SetEnabled(false);  // no beat: only the release may collect
    Frame();
    EXPECT_EQ(translator.PendingCount(), 0u) << "below 50 the release hook does no Lua collection";
    torvex::Player::SendMessage("LuaManager", "OnMemoryWarning", "80");
    Frame();
    EXPECT_EQ(translator.PendingCount(), 1u) << "a full collection freed the userdata";
    EXPECT_EQ(levels, (std::vector<int32_t>{10, 80}));
}

TEST_F(BeatTest, RotationIsListenedToExactlyWhileItsSlotIsSet) {
    torvex::Screen::SetOrientation(torvex::ScreenOrientation::Portrait);
    StartHost("N = 0\nf = function() N = N + 1 end\nLUA_M.OnScreenRotation = f\nLUA_M.OnScreenRotation = f");
    torvex::Screen::SetOrientation(torvex::ScreenOrientation::LandscapeRight);
    Frame();
    EXPECT_EQ(Eval("N"), "1") << "setting twice does not listen twice";
    // Clearing the slot stops the listening, so the change back to Portrait leaves N at 1.
    Run("LUA_M.OnScreenRotation = nil");
    torvex::Screen::SetOrientation(torvex::ScreenOrientation::Portrait);
    Frame();
    EXPECT_EQ(Eval("N"), "1");
}

}  // namespace
}  // namespace vask::test
