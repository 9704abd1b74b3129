// Timer routines frame by frame, the host object, and the press effect.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Input.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "support/LuaTestSupport.h"
#include "ui_input/LuaFixture.h"
#include "support/SteppedPlayer.h"
#include "ui_input/PressEffect.h"
#include "ui_input/Timers.h"

namespace vask {
namespace {

using torvex::Ref;
using torvex::SceneObject;

// Turns a task's events into a list of strings and compares the list whole, so a missing, extra or
// misplaced event fails the test. Events raised inside Start before the first step carry frame 0.
// The handlers capture the fixture, so a hooked task must not fire after its test ends.
class TimerTest : public ::testing::Test {
protected:
    // Records "<frame>:<event>" for each event of the task.
    std::shared_ptr<TimerTask> Task(float duration, bool looping) {
        auto t = TimerTask::Make();
        t->Duration = duration;
        t->Looping = looping;
        Hook(*t);
        return t;
    }
    void Hook(TimerTask& t) {
        t.OnStart.Subscribe([this] { trace_.push_back(std::to_string(frame_) + ":start"); });
        t.OnRun.Subscribe([this](float dt, float time) {
            trace_.push_back(std::to_string(frame_) + ":run " + std::to_string(dt).substr(0, 4) + " " +
                             std::to_string(time).substr(0, 4));
        });
        t.OnExpiry.Subscribe([this] { trace_.push_back(std::to_string(frame_) + ":expiry"); });
        t.OnFinish.Subscribe([this] { trace_.push_back(std::to_string(frame_) + ":finish"); });
    }
    // The counter goes up before the step, so the events of the first step read 1. Floats hold a
    // quarter second exactly, so two steps meet a Duration of 0.5 without rounding.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ++frame_;
            sp_.Frame(0.25f);
        }
    }
    using Trace = std::vector<std::string>;

    vask::test::SteppedPlayer sp_;
    int frame_ = 0;
    Trace trace_;
};

TEST_F(TimerTest, OneShot) {
    auto t = Task(0.5f, false);
    t->Start();
    EXPECT_TRUE(t->IsRun);
    Frames(4);
    EXPECT_EQ(trace_, (Trace{"0:start", "1:run 0.25 0.25", "2:run 0.25 0.50", "2:expiry", "3:finish"}));
}

TEST_F(TimerTest, OneShotOfNoLengthExpiresInsideStart) {
    auto t = Task(0.0f, false);
    // The expiry fires before Start returns, with no run event, while the finish still waits for
    // the first step.
    t->Start();
    EXPECT_EQ(trace_, (Trace{"0:start", "0:expiry"}));
    Frames(3);
    EXPECT_EQ(trace_, (Trace{"0:start", "0:expiry", "1:finish"}));
}

TEST_F(TimerTest, LoopingUntilStop) {
    auto t = Task(0.5f, true);
    t->Start();
    Frames(3);
    // Stop falls halfway through the second round: no run or expiry follows, and the finish
    // arrives in the second step after it, not at once.
    t->Stop();
    Frames(3);
    EXPECT_EQ(trace_, (Trace{"0:start", "1:run 0.25 0.25", "2:run 0.25 0.50", "2:expiry", "3:run 0.25 0.25",
                             "5:finish"}));
}

TEST_F(TimerTest, LoopingOfNoLengthExpiresOncePerFrame) {
    auto t = Task(0.0f, true);
    t->Start();  // must not hang
    Frames(2);
    // One more expiry follows Stop, without a run before it, and then the finish a frame later.
    t->Stop();
    Frames(3);
    EXPECT_EQ(trace_, (Trace{"0:start", "0:expiry", "1:run 0.25 0.25", "1:expiry", "2:run 0.25 0.25", "2:expiry",
                             "3:expiry", "4:finish"}));
}

TEST_F(TimerTest, AFinishedTaskStartsAgainWithoutHandlers) {
    auto t = Task(0.25f, false);
    t->Start();
    Frames(3);
    const Trace first = trace_;
    EXPECT_EQ(first.back(), "2:finish");
    // The finish emptied the events, so a second Start records nothing; a reused task has to be
    // hooked again first.
    t->Start();
    Frames(3);
    EXPECT_EQ(trace_, first);
    EXPECT_TRUE(t->OnRun.Empty());
    EXPECT_TRUE(t->OnFinish.Empty());
}

TEST_F(TimerTest, TheHostSurvivesSceneLoadsAndIsMadeAgainAfterItsDestruction) {
    TimerUtility& host = TimerUtility::Instance();
    EXPECT_EQ(host.sceneObject()->name(), "[TimerManager]");
    EXPECT_EQ(&TimerUtility::Instance(), &host);
    // From here on host refers to a destroyed object and must not be used. Instance has to notice
    // the loss and build a new host, which must then step the task below.
    torvex::DestroyImmediate(host.sceneObject());
    TimerUtility& again = TimerUtility::Instance();
    EXPECT_TRUE(torvex::Alive(&again));
    EXPECT_EQ(again.sceneObject()->name(), "[TimerManager]");
    auto t = Task(0.25f, false);
    t->Start();
    Frames(3);
    EXPECT_EQ(trace_.back(), "2:finish");
}

// ---------------------------------------------------------------------------------------------

// TimerTask from Lua: a script records "<frame>:<event>" into the global `trace`.
class TimerLuaTest : public TimerTest {
protected:
    // note returns a closure that reads the global frame when the event fires, not when it is
    // hooked. Handlers are added by assigning the sum back to the event, the form the binding
    // accepts.
    void SetUp() override {
        lua_ = std::make_unique<test::UiInputLua>();
        Run(R"(
            frame = 0
            trace = {}
            function note(what) return function(...)
                local parts = {frame .. ":" .. what}
                for _, v in ipairs({...}) do parts[#parts + 1] = string.format("%.2f", v) end
                trace[#trace + 1] = table.concat(parts, " ")
            end end
            function hook(t)
                t.OnStart = t.OnStart + note("start")
                t.OnRun = t.OnRun + note("run")
                t.OnExpiry = t.OnExpiry + note("expiry")
                t.OnFinish = t.OnFinish + note("finish")
            end
        )");
    }
    void TearDown() override { lua_.reset(); }
    void Run(const char* chunk) { lua_->Run(chunk, "timers"); }
    // The global is set before the step, so handlers fired in it read the new number. The count
    // runs on across calls: LuaFrames(2) and then LuaFrames(4) cover frames 1 to 6.
    void LuaFrames(int n) {
        for (int i = 0; i < n; ++i) {
            ++frame_;
            lua_pushinteger(lua_->L(), frame_);
            lua_setglobal(lua_->L(), "frame");
            sp_.Frame(0.25f);
        }
    }
    void LuaFramesWithoutLua(int n) {
        for (int i = 0; i < n; ++i) sp_.Frame(0.25f);
    }
    // Joins the table in Lua and splits the text here. In 0:start|2:expiry the bar is at 7, so the
    // first piece has 7 characters and the search goes on at 8. For the last piece find gives npos
    // and substr clamps the length. An empty trace gives an empty list, not one empty string.
    Trace LuaTrace() {
        Run("joined = table.concat(trace, '|')");
        Trace out;
        std::string all = testsupport::GlobalString(lua_->L(), "joined");
        for (size_t at = 0; !all.empty();) {
            const size_t bar = all.find('|', at);
            out.push_back(all.substr(at, bar - at));
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        return out;
    }

    std::unique_ptr<test::UiInputLua> lua_;
};

TEST_F(TimerLuaTest, EventsReachLuaFrameByFrameAndAreDroppedAtTheFinish) {
    Run(R"(
        t = TimerTask.New()
        t.Duration = 0.5
        hook(t)
        t:Start()
        running = tostring(t.IsRun)
    )");
    EXPECT_EQ(testsupport::GlobalString(lua_->L(), "running"), "true");
    LuaFrames(4);
    const Trace first{"0:start", "1:run 0.25 0.25", "2:run 0.25 0.50", "2:expiry", "3:finish"};
    EXPECT_EQ(LuaTrace(), first);
    Run("t:Start()");
    LuaFrames(4);
    EXPECT_EQ(LuaTrace(), first) << "the finish dropped the Lua handlers";
}

TEST_F(TimerLuaTest, ALoopStoppedFromItsHandlerAndAHandlerTakenAway) {
    // run is added twice to check that a handler is held once. The expiries fall in frames 2 and
    // 4, and the second one calls Stop from inside the event being raised.
    Run(R"(
        t = TimerTask.New()
        t.Duration = 0.5
        t.Looping = true
        run = note("run")
        t.OnRun = t.OnRun + run
        t.OnRun = t.OnRun + run
        local expiries = 0
        t.OnExpiry = t.OnExpiry + function()
            expiries = expiries + 1
            note("expiry")()
            if expiries == 2 then t:Stop() end
        end
        t.OnFinish = t.OnFinish + note("finish")
        t:Start()
    )");
    LuaFrames(2);
    // Removal needs the same function value that was added, which is why run is a global. Frame 3
    // then leaves no entry.
    Run("t.OnRun = t.OnRun - run");
    LuaFrames(4);
    EXPECT_EQ(LuaTrace(), (Trace{"1:run 0.25 0.25", "2:run 0.25 0.50", "2:expiry", "4:expiry", "5:finish"}))
        << "added twice, called once; taken away after frame 2";
}

TEST_F(TimerLuaTest, AFailingHandlerIsLoggedAndTheTimerGoesOn) {
    Run(R"(
        t = TimerTask.New()
        t.Duration = 0.5
        hook(t)
        t.OnRun = t.OnRun + function() error("no luck") end
        t:Start()
    )");
    LuaFrames(4);
    EXPECT_EQ(LuaTrace(), (Trace{"0:start", "1:run 0.25 0.25", "2:run 0.25 0.50", "2:expiry", "3:finish"}));
    int failures = 0;
    // OnRun fires in frames 1 and 2, so the failing handler is logged twice. The prefix must open
    // the message, with the Lua error text anywhere in it.
    for (const std::string& m : lua_->log)
        if (m.find("TimerTask.OnRun failed: ") == 0 && m.find("no luck") != std::string::npos) ++failures;
    EXPECT_EQ(failures, 2);
}

TEST_F(TimerLuaTest, MisuseRaisesLuaErrors) {
    Run("t = TimerTask.New()");
    struct Case {
        const char* chunk;
        const char* error;
    };
    // An event field takes back just a sum or difference made from that same event: a bare
    // function, a sum made from OnStart and nil are each refused.
    const Case cases[] = {
        {"t.OnRun = print", "the event 'TimerTask.OnRun' takes only ev + fn or ev - fn"},
        {"t.OnRun = t.OnStart + print", "the event 'TimerTask.OnRun' takes only ev + fn or ev - fn"},
        {"t.OnFinish = nil", "the event 'TimerTask.OnFinish' takes only ev + fn or ev - fn"},
        {"t.Duration = 'long'", "bad argument"},
        {"t.Looping = 1", "bad argument"},
        {"TimerTask.Start(nil)", "attempt to index Start on a nil value"},
        {"TimerTask.Stop(SceneObject.New('x'))", "bad argument #1 to 'Stop'"},
        {"t:Start(1)", "no overload for method takes"},
    };
    for (const Case& c : cases) {
        const std::string err = testsupport::LuaErrorOf([&] { Run(c.chunk); });
        EXPECT_NE(err.find(c.error), std::string::npos) << c.chunk << " gave: " << err;
    }
    Run("running = tostring(t.IsRun)");
    EXPECT_EQ(testsupport::GlobalString(lua_->L(), "running"), "false") << "nothing started";
}

TEST_F(TimerLuaTest, ATimerOutlivingItsStateSkipsItsHandlers) {
    Run(R"(
        t = TimerTask.New()
        t.Duration = 0.25
        t.Looping = true
        hook(t)
        t:Start()
    )");
    LuaFrames(2);
    std::vector<std::string> log;
    {
        // The fixture's log goes with the state: record what the frames log after it.
        auto sub = torvex::EngineLog::threadedMessage().Subscribe(
            [&log](const torvex::LogEntry& e) { log.push_back(e.message); });
        lua_.reset();
        LuaFramesWithoutLua(4);
        // The lambda refers to the local log, so the subscription has to end before log goes out
        // of scope.
        torvex::EngineLog::threadedMessage().Unsubscribe(sub);
    }
    // gtest evaluates the streamed part on failure alone, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(log.empty()) << log.front();
}

// ---------------------------------------------------------------------------------------------

class PressTest : public ::testing::Test {
protected:
    // The child must be in place before PressEffect is added, because the component checks for it
    // at that moment and disables itself without one. The effect is switched on explicitly, so
    // finding it inactive afterwards shows that PressEffect hid it.
    void SetUp() override {
        root_ = SceneObject::Create("press");
        root_->AddComponent<torvex::RectTransform>();
        auto e = SceneObject::Create("effect");
        e->transform()->SetParent(root_->transform(), false);
        effect_ = e;
        e->SetActive(true);
        press_ = root_->AddComponent<PressEffect>();
    }
    // Touches are global input state and would carry over into the next test.
    void TearDown() override { torvex::Input::SetTouches({}); }
    // Each position becomes a finger whose id is its index. The set stays in force over the
    // following frames until it is replaced; an empty list lifts all fingers.
    void Touch(std::vector<torvex::Vec2> at) {
        std::vector<torvex::Touch> t;
        for (size_t i = 0; i < at.size(); ++i) t.push_back({static_cast<int>(i), at[i], {}, torvex::TouchPhase::Moved});
        torvex::Input::SetTouches(std::move(t));
    }
    // Steps a frame; true when the effect restarted in it (it was hidden and shown again).
    bool Step() {
        const auto before = restarts_;
        sp_.Frame(0.1f);
        return restarts_ != before;
    }

    vask::test::SteppedPlayer sp_;
    Ref<SceneObject> root_, effect_;
    Ref<PressEffect> press_;
    int restarts_ = 0;
};

// Counts how often its object is switched on. The pointer is set after AddComponent returns, so an
// OnEnable raised during the add finds null and is not counted.
struct EnableCounter : torvex::ScriptComponent {
    int* count = nullptr;
    void OnEnable() override {
        if (count) ++*count;
    }
};

TEST_F(PressTest, FollowsOneTouchRestartsAtItsPaceAndHidesAfterItsLife) {
    EXPECT_FALSE(effect_->activeSelf()) << "hidden when made";
    effect_->AddComponent<EnableCounter>()->count = &restarts_;
    Touch({{120, 80}});
    std::vector<int> at;
    for (int i = 0; i < 12; ++i)
        if (Step()) at.push_back(i);
    torvex::Vec2 want;
    torvex::ScreenPointToLocalPointInRectangle(*root_->GetComponent<torvex::RectTransform>(), {120, 80}, nullptr, want);
    EXPECT_EQ(effect_->transform()->localPosition(), torvex::Vec3(want.x, want.y, 0));
    // Even with four steps between restarts, twelve steps hold three of them, at 0, 4 and 8. The
    // assertion also guards at.back() below against an empty vector.
    ASSERT_GE(at.size(), 3u);
    // With steps of 0.1 s a gap of 0.3 s means 3 steps, or 4 when float rounding leaves the sum
    // just short.
    for (size_t i = 1; i < at.size(); ++i) {
        EXPECT_GE((at[i] - at[i - 1]) * 0.1f, 0.3f - 1e-4) << "not before the gap";
        EXPECT_LE((at[i] - at[i - 1]) * 0.1f, 0.3f + 0.1f + 1e-4) << "the frame after the gap";
    }
    EXPECT_TRUE(effect_->activeSelf());
    Touch({});
    // Stays -1 if the effect is not hidden within 20 steps, which then fails the final check. The
    // touch ended after step 11, so with a last restart at step 9, two steps are already spent and
    // hiding after 8 more makes 1.0 s.
    int hiddenAfter = -1;
    for (int i = 1; i <= 20 && hiddenAfter < 0; ++i) {
        Step();
        if (!effect_->activeSelf()) hiddenAfter = i;
    }
    // The last restart was at frame at.back(); hidden once a second has passed since.
    EXPECT_NEAR((hiddenAfter + (11 - at.back())) * 0.1f, 1.0f, 0.1f + 1e-4);
}

TEST_F(PressTest, TwoFingersNeitherMoveNorRestartIt) {
    effect_->AddComponent<EnableCounter>()->count = &restarts_;
    Touch({{10, 10}, {50, 50}});
    // Five steps last 0.5 s, longer than the 0.3 s gap, so the gap cannot be what holds the effect
    // back.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Step());
    EXPECT_EQ(effect_->transform()->localPosition(), torvex::Vec3(0, 0, 0));
    EXPECT_FALSE(effect_->activeSelf());
}

TEST(PressEffectSetup, WithoutAChildItDisablesItself) {
    vask::test::SteppedPlayer sp;
    auto o = SceneObject::Create("lonely");
    o->AddComponent<torvex::RectTransform>();
    auto p = o->AddComponent<PressEffect>();
    EXPECT_FALSE(p->enabled());
    auto plain = SceneObject::Create("plain");
    SceneObject::Create("child")->transform()->SetParent(plain->transform(), false);
    EXPECT_FALSE(plain->AddComponent<PressEffect>()->enabled()) << "no rect transform";
}

}  // namespace
}  // namespace vask
