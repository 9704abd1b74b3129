// Easing facade, spins, springs and jolts, stepped with the player's frame and clock.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/lua/LuaState.h"
#include "platform/tween/Ease.h"
#include "support/SteppedPlayer.h"
#include "ui_input/EaseFunctions.h"
#include "ui_input/Motion.h"
#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaHostLibrary.h"
#include "ui_input/UiInputLibrary.h"

namespace vask {
namespace {

using torvex::Ref;
using torvex::SceneObject;
using torvex::Vec3;
using EaseType = EaseFunctions::EaseType;

// Time scale belongs to the whole process, so a test that stops time would stop it for the tests
// after it; putting it back here also covers a test that a failed ASSERT ends early. Each test
// gets its own player, whose clock moves only when the test steps it.
class MotionTest : public ::testing::Test {
protected:
    void TearDown() override { torvex::Time::SetTimeScale(1.0f); }
    vask::test::SteppedPlayer sp_;
};

TEST(EaseFacade, GetValueIsTheTweenCurveAndZeroOutsideIt) {
    // Comparison is exact, not near, because the facade has to give the very number of the tween
    // curve. The fractions run past the end (1.4), so a clamp added on one side would show up.
    for (int type = 0; type <= 31; ++type)
        for (float v : {0.0f, 0.3f, 0.5f, 1.0f, 1.4f})
        {
            const float got = EaseFunctions::GetValue(static_cast<EaseType>(type), -2.0f, 6.0f, v);
            const float want = tween::Curve(type)(-2.0f, 6.0f, v);
            // NaN is unequal to itself, so two NaN results need their own way to count as a match.
            EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << type << " at " << v;
        }
    // Numbers outside 0 to 31 give 0, not the start value: with start 1 and end 5, falling back to
    // the start would read 1 and a straight line would read 3.
    for (int type : {32, 33, -1, 1000})
        EXPECT_EQ(EaseFunctions::GetValue(static_cast<EaseType>(type), 1.0f, 5.0f, 0.5f), 0.0f) << type;
    EXPECT_EQ(EaseFunctions::easeOutElastic(0, 1, 0.2f), tween::ease::EaseOutElastic(0, 1, 0.2f));
    // The angle takes the short way round: from 350 to 10 is 20 degrees forward, so halfway is 350
    // + 10 = 360, and the result is not wrapped to 0.
    EXPECT_EQ(EaseFunctions::clerp(350, 10, 0.5f), 360.0f);
    EXPECT_EQ(EaseFunctions::punch(3, 1), 0.0f);
}

TEST(EaseFacade, LuaClassWithGetValueAndTheThirtyThreeNames) {
    torvex::Player player;
    // These registries are static. They are emptied first so that binders from earlier tests don't
    // mix with the two libraries registered next; registration then has to come before RunAll,
    // which hands the binders to the Lua state.
    LuaBindCustom::Reset();
    LuaBinders::Reset();
    LuaBindHooks::Reset();
    LuaHostLibrary::Register();
    UiInputLibrary::Register();
    luart::LuaState lua;
    LuaBinders::RunAll(lua);
    lua.Start();
    lua.DoString(R"(
        local E = EaseFunctions.EaseType
        n = 0
        for _, name in ipairs({"easeInQuad", "linear", "spring", "easeOutElastic", "punch"}) do
            if E[name] ~= nil then n = n + 1 end
        end
        a = EaseFunctions.GetValue(E.linear, 0, 10, 0.25)
        b = EaseFunctions.GetValue(E.punch, 0, 10, 0.25)
        c = EaseFunctions.GetValue(33, 0, 10, 0.25)
        d = E.easeOutElastic:ToInt()
        ok, err = pcall(EaseFunctions.GetValue, E.linear, "x", 1, 0.5)
    )", "test");
    // Reads a global as a number and pops it again, so the Lua stack is level after each call.
    auto num = [&](const char* name) {
        lua_getglobal(lua.L(), name);
        const double v = lua_tonumber(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return v;
    };
    EXPECT_EQ(num("n"), 5);
    // Linear from 0 to 10 at 0.25 is 2.5. The next two expect 0, since punch and the plain number
    // 33 both lie outside the tween curves.
    EXPECT_EQ(num("a"), 2.5);
    EXPECT_EQ(num("b"), 0);
    EXPECT_EQ(num("c"), 0);
    EXPECT_EQ(num("d"), 30);
    // pcall turns the argument error into a false first result, so the script runs to its end and
    // the other globals can still be read.
    lua_getglobal(lua.L(), "ok");
    EXPECT_FALSE(lua_toboolean(lua.L(), -1)) << "a text where a number goes is an argument error";
    lua_pop(lua.L(), 1);
    LuaBindCustom::Reset();
    LuaBinders::Reset();
    LuaBindHooks::Reset();
}

// Folds the angle into the range above -180 up to 180, so 350 reads as -10. A turn a hair below
// zero then reads as nearly 0 instead of nearly 360, which the near-zero checks rely on.
float AngleZ(const Ref<SceneObject>& o) {
    float z = o->transform()->localEulerAngles().z;
    return z > 180.0f ? z - 360.0f : z;
}

TEST_F(MotionTest, WhirlingTurnsFromTheDelayForItsTime) {
    auto o = SceneObject::Create("spin");
    // Ten degrees a second for two seconds after a delay of one: still 0 at 1 s, 10 at 2 s, 20 at
    // 3 s, and no further turn after that.
    auto w = Whirling::Begin(o.Get(), {0, 0, 1}, 10.0f, 2.0f, 1.0f);
    ASSERT_TRUE(w);
    sp_.Frames(4, 0.25f);  // 1 s: the delay
    EXPECT_NEAR(AngleZ(o), 0.0f, 1e-3);
    sp_.Frames(4, 0.25f);  // 2 s
    EXPECT_NEAR(AngleZ(o), 10.0f, 1e-3);
    sp_.Frames(4, 0.25f);  // 3 s
    EXPECT_NEAR(AngleZ(o), 20.0f, 1e-3);
    sp_.Frames(8, 0.25f);
    EXPECT_NEAR(AngleZ(o), 20.0f, 1e-3) << "the spin ended";
    // The play flag stays set after the time has run out, so it can't be used to tell whether the
    // spin has ended.
    EXPECT_TRUE(w->play);

    auto endless = SceneObject::Create("endless");
    // A duration of 0 means no end. Forty frames of 0.25 s are 10 s, so 100 degrees, still below
    // the 180 at which AngleZ folds.
    Whirling::Begin(endless.Get(), {0, 0, 1}, 10.0f, 0.0f, 0.0f);
    sp_.Frames(40, 0.25f);
    EXPECT_NEAR(AngleZ(endless), 100.0f, 1e-2);
}

TEST_F(MotionTest, WhirlingRealTimeRunsAtTimeScaleZeroAndScaledTimeDoesNot) {
    auto real = SceneObject::Create("real"), scaled = SceneObject::Create("scaled");
    Whirling::Begin(real.Get(), {0, 0, 1}, 10.0f, 0.0f, 0.0f);
    auto s = Whirling::Begin(scaled.Get(), {0, 0, 1}, 10.0f, 0.0f, 0.0f);
    // Real time is the default, as the first spin shows without setting anything. The flag has to
    // change before the first frame, or this spin would already have turned.
    s->ignoreTimeScale = false;
    torvex::Time::SetTimeScale(0.0f);
    sp_.Frames(4, 0.25f);
    EXPECT_NEAR(AngleZ(real), 10.0f, 1e-3);
    EXPECT_EQ(AngleZ(scaled), 0.0f);
}

TEST_F(MotionTest, SpringWhoseTargetIsItsStartFinishesInItsFirstFrameOnce) {
    auto o = SceneObject::Create("spring");
    int finished = 0, updates = 0;
    auto s = SpringValue::Begin(o.Get(), 5.0f, 5.0f, 10.0f, [&](SpringValue&) { ++updates; },
                                [&](SpringValue&) { ++finished; });
    // Three frames run but each callback counts one: the spring updates, finishes and disables
    // itself in the first, so the later frames don't reach it.
    sp_.Frames(3, 1.0f / 60.0f);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(s->enabled());
    EXPECT_EQ(s->Value(), 5.0f);
}

TEST_F(MotionTest, SpringDoesNotMoveInAFrameOfNoTimeAndArrives) {
    auto o = SceneObject::Create("spring");
    int finished = 0;
    auto s = SpringValue::Begin(o.Get(), 0.0f, 100.0f, 10.0f, nullptr, [&](SpringValue&) { ++finished; });
    // With no time passing the spring must neither move nor take standing still for having
    // arrived.
    torvex::Time::SetTimeScale(0.0f);
    sp_.Frames(3, 1.0f / 60.0f);
    EXPECT_EQ(s->Value(), 0.0f);
    EXPECT_TRUE(s->enabled());
    torvex::Time::SetTimeScale(1.0f);
    sp_.Frame(1.0f / 60.0f);
    const float one = s->Value();
    EXPECT_GT(one, 0.0f);
    EXPECT_LT(one, 100.0f);
    sp_.Frames(200, 1.0f / 60.0f);
    // Exact equality holds because the spring lands on its target when it finishes; an approach
    // alone would stop a little short of 100.
    EXPECT_EQ(s->Value(), 100.0f);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(s->enabled());
}

TEST_F(MotionTest, BeginOnARunningSpringKeepsFromAndTheThreshold) {
    auto o = SceneObject::Create("spring");
    auto s = SpringValue::Begin(o.Get(), 0.0f, 100.0f, 10.0f, nullptr, nullptr);
    sp_.Frame(1.0f / 60.0f);
    ASSERT_TRUE(s->enabled());
    // The threshold is in place after the first frame: 0.1 for a distance of 100. A later Begin
    // sets it to 0 when the spring is idle, as checked below.
    EXPECT_FLOAT_EQ(s->mThreshold, 0.1f);
    // On a running spring, Begin replaces the value and the target but leaves the start and the
    // threshold of the first run, so 0.1 stays although the distance is now 950.
    SpringValue::Begin(o.Get(), 50.0f, 1000.0f, 20.0f, nullptr, nullptr);
    EXPECT_EQ(s->from, 0.0f);
    EXPECT_EQ(s->value, 50.0f);
    EXPECT_EQ(s->to, 1000.0f);
    EXPECT_FLOAT_EQ(s->mThreshold, 0.1f);
    // An idle spring starts a new run.
    s->SetEnabled(false);
    SpringValue::Begin(o.Get(), 7.0f, 8.0f, 20.0f, nullptr, nullptr);
    EXPECT_EQ(s->from, 7.0f);
    EXPECT_EQ(s->mThreshold, 0.0f);
    EXPECT_TRUE(s->enabled());
}

TEST_F(MotionTest, ActiveAnimaMoveThenScalePutsThePositionBackFirst) {
    auto o = SceneObject::Create("jolt");
    o->transform()->SetLocalPosition({1, 2, 3});
    auto a = ActiveAnima::Begin(o.Get(), {50, 0, 0}, ActiveAnima::Style::Move);
    sp_.Frames(2, 0.02f);
    ASSERT_NE(o->transform()->localPosition(), Vec3(1, 2, 3));
    EXPECT_TRUE(ActiveAnima::IsPlaying(o.Get()));
    // Changing style mid-swing has to restore the position first; otherwise the offset reached so
    // far would stay for good, as a scale jolt doesn't touch position.
    ActiveAnima::Begin(o.Get(), {20, 20, 20}, ActiveAnima::Style::Scale);
    EXPECT_EQ(o->transform()->localPosition(), Vec3(1, 2, 3));
    sp_.Frames(2, 0.02f);
    EXPECT_EQ(o->transform()->localPosition(), Vec3(1, 2, 3));
    EXPECT_NE(o->transform()->localScale(), Vec3(1, 1, 1));
    // Ten seconds are plenty for the swing to die down, and the scale must come back to exactly 1
    // with no remainder.
    sp_.Frames(500, 0.02f);
    EXPECT_EQ(o->transform()->localScale(), Vec3(1, 1, 1));
    EXPECT_FALSE(a->enabled()) << "at rest without a loop it disables itself";
    EXPECT_FALSE(ActiveAnima::IsPlaying(o.Get()));
}

TEST_F(MotionTest, ActiveAnimaWithALoopPlaysWhileWaitingAndRepeats) {
    auto o = SceneObject::Create("jolt");
    auto a = ActiveAnima::Begin(o.Get(), {0, 40, 0}, ActiveAnima::Style::Move, 0.5f);
    bool sawRest = false, sawRepeat = false;
    for (int i = 0; i < 600; ++i) {
        sp_.Frame(0.02f);
        EXPECT_TRUE(ActiveAnima::IsPlaying(o.Get())) << "frame " << i;
        // Both conditions are needed: a swing passes its origin at speed, and stands still for a
        // moment at its far points.
        const bool rest = a->velocity == Vec3{} && o->transform()->localPosition() == Vec3{};
        if (rest) sawRest = true;
        if (sawRest && !rest) sawRepeat = true;
    }
    EXPECT_TRUE(sawRest);
    EXPECT_TRUE(sawRepeat);
    EXPECT_TRUE(a->enabled());
    // Remove puts the position back at once, while the component is looked for only after another
    // frame.
    ActiveAnima::Remove(o.Get());
    EXPECT_EQ(o->transform()->localPosition(), Vec3{});
    sp_.Frame(0.02f);
    EXPECT_FALSE(o->GetComponent<ActiveAnima>());
    ActiveAnima::Remove(o.Get());  // none left: nothing
    EXPECT_FALSE(ActiveAnima::IsPlaying(o.Get()));
}

TEST_F(MotionTest, ActiveAnimaWithAnUnknownStyleMovesNothing) {
    auto o = SceneObject::Create("jolt");
    o->transform()->SetLocalPosition({4, 5, 6});
    // A style value outside the known ones is accepted, yet position, scale and rotation all stay
    // as they were.
    ActiveAnima::Begin(o.Get(), {90, 90, 90}, static_cast<ActiveAnima::Style>(5));
    sp_.Frames(10, 0.02f);
    EXPECT_EQ(o->transform()->localPosition(), Vec3(4, 5, 6));
    EXPECT_EQ(o->transform()->localScale(), Vec3(1, 1, 1));
    EXPECT_EQ(o->transform()->localEulerAngles(), Vec3(0, 0, 0));
}

}  // namespace
}  // namespace vask
