// Spring interpolation in 1 ms steps and the bounds of graphics under a rect transform.

#include <gtest/gtest.h>

#include <cmath>

#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaHostLibrary.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Mask.h"
#include "platform/lua/LuaState.h"
#include "support/LuaTestSupport.h"
#include "ui_widgets/UIMath.h"
#include "ui_widgets/UiWidgetsLibrary.h"
#include "widgets_fixture.h"

namespace vask {
namespace {

using torvex::Quat;
using torvex::Rect;
using torvex::Vec2;
using torvex::Vec3;

TEST(SpringLerp, StepsOfOneMillisecond) {
    // The time is capped at 1 s and rounded to whole milliseconds, and each step covers strength *
    // 0.001 of the way that is left. 0.0004 s is 0.4 of a step and rounds to none.
    EXPECT_EQ(UIMath::SpringLerp(0.0f, 10.0f, 9.0f, 0.0f), 0.0f);
    EXPECT_EQ(UIMath::SpringLerp(0.0f, 10.0f, 9.0f, 2.0f), UIMath::SpringLerp(0.0f, 10.0f, 9.0f, 1.0f))
        << "frames longer than 1 s count as 1 s";
    EXPECT_EQ(UIMath::SpringLerp(0.0f, 10.0f, 9.0f, 0.0004f), 0.0f) << "below half a step: no step";
    // At a strength of 1000 one step covers the whole way. Higher strengths are held to that same
    // share, as otherwise the value would shoot past the target.
    for (float strength : {1000.0f, 1500.0f, 1e6f})
        EXPECT_EQ(UIMath::SpringLerp(-3.0f, 10.0f, strength, 0.001f), 10.0f) << strength;
    EXPECT_EQ(UIMath::SpringLerp(4.0f, 10.0f, -5.0f, 0.5f), 4.0f) << "a negative strength clamps to no move";
    // Ten 1 ms steps and one 10 ms step go the same way.
    float stepped = 0.0f;
    // Each step leaves 0.991 of the distance, so ten leave 0.991^10, about 0.914, and the value is
    // near 0.86 on both ways. This is what makes the motion independent of the frame rate.
    for (int i = 0; i < 10; ++i) stepped = UIMath::SpringLerp(stepped, 10.0f, 9.0f, 0.001f);
    EXPECT_FLOAT_EQ(stepped, UIMath::SpringLerp(0.0f, 10.0f, 9.0f, 0.01f));
}

TEST(SpringLerp, FactorIsOneMinusTheRemainderToTheStepCount) {
    struct Case {
        float strength, dt;
        int steps;
    };
    // The last field is the number of steps expected from dt: 16.7 ms rounds to 17, and 3 s is cut
    // to 1000 steps. The form with two arguments returns the bare factor, with no values to blend.
    for (const Case& c : {Case{9, 0.01f, 10}, Case{9, 1.0f, 1000}, Case{9, 3.0f, 1000}, Case{40, 0.0167f, 17},
                          Case{250, 0.1f, 100}, Case{9, 0.0f, 0}}) {
        const double closed = 1.0 - std::pow(1.0 - c.strength * 0.001, c.steps);
        // The expected value is worked out in double, so the tolerance leaves room for float
        // rounding that may build up over as many as 1000 steps.
        EXPECT_NEAR(UIMath::SpringLerp(c.strength, c.dt), closed, 2e-5) << c.strength << " over " << c.dt;
    }
    EXPECT_NEAR(UIMath::SpringLerp(9.0f, 0.01f), 0.086, 5e-4);
    EXPECT_NEAR(UIMath::SpringLerp(9.0f, 1.0f), 0.99988, 1e-5);
}

TEST(SpringLerp, VectorsAndRotationsBlendByTheFactor) {
    // Fifty steps at a strength of 9 give a factor near 0.364. Each component goes that share of
    // its own way, so z moves from 3 towards 13 by 10 * f, and x, equal at both ends, stays put.
    const float f = UIMath::SpringLerp(9.0f, 0.05f);
    const Vec2 v2 = UIMath::SpringLerp(Vec2{0, 0}, Vec2{100, -50}, 9.0f, 0.05f);
    EXPECT_FLOAT_EQ(v2.x, 100.0f * f);
    EXPECT_FLOAT_EQ(v2.y, -50.0f * f);
    const Vec3 v3 = UIMath::SpringLerp(Vec3{1, 2, 3}, Vec3{1, 2, 13}, 9.0f, 0.05f);
    EXPECT_FLOAT_EQ(v3.z, 3.0f + 10.0f * f);
    EXPECT_FLOAT_EQ(v3.x, 1.0f);
    const Quat to = Quat::Euler({0, 0, 90});
    const Quat q = UIMath::SpringLerp(Quat::Identity(), to, 9.0f, 0.05f);
    // For the quarter turn this is about 32.7 degrees. Blending the four components in a straight
    // line and normalising would give a slightly different angle.
    EXPECT_NEAR(Quat::Angle(Quat::Identity(), q), 90.0f * f, 1e-2) << "spherical: the angle grows by the factor";
    // 2000 * 0.001 is over 1 and is held to 1, so the first step already lands on the target
    // rotation.
    const Quat end = UIMath::SpringLerp(Quat::Identity(), to, 2000.0f, 0.01f);
    EXPECT_NEAR(Quat::Angle(end, to), 0.0f, 1e-2);
}

class UIRectTest : public test::WidgetsTest {};

TEST_F(UIRectTest, NestedGraphicsInOwnAndOtherSpace) {
    // The panel spans -50 to 50 by -25 to 25 about its own centre. The child reaches from 90 to
    // 110 in x. The deep image has its centre at (-80, -100) in the panel's space, found through a
    // holder that adds nothing itself.
    auto panel = Box("Panel", {100, 50});
    panel->AddComponent<torvex::Image>();
    auto child = Box("Child", {20, 20}, {100, 0}, panel->transform());
    child->AddComponent<torvex::Image>();
    auto holder = Box("Holder", {10, 10}, {0, -100}, panel->transform());  // no graphic of its own
    Box("Deep", {10, 10}, {-80, 0}, holder->transform())->AddComponent<torvex::Image>();

    const Rect own = UIMath::CalculateUIRect(panel->transform());
    EXPECT_FLOAT_EQ(own.x, -85.0f);     // the deep graphic's left edge
    EXPECT_FLOAT_EQ(own.y, -105.0f);    // its bottom
    EXPECT_FLOAT_EQ(own.XMax(), 110.0f);  // the child's right edge
    EXPECT_FLOAT_EQ(own.YMax(), 25.0f);

    auto other = Box("Other", {1, 1}, {50, 25});
    // With two transforms the first gives the space and the second the content. The other box
    // stands 50 right of and 25 above the panel, so the same rectangle starts that much further
    // left and lower, with its size unchanged.
    const Rect there = UIMath::CalculateUIRect(other->transform(), panel->transform());
    EXPECT_FLOAT_EQ(there.x, own.x - 50.0f);
    EXPECT_FLOAT_EQ(there.y, own.y - 25.0f);
    EXPECT_FLOAT_EQ(there.width, own.width);

    // The first flag admits inactive objects, the second looks below the root. With both off, the
    // panel's own 100 by 50 is all that is measured.
    const Rect rootOnly = UIMath::CalculateUIRect(panel->transform(), false, false);
    EXPECT_FLOAT_EQ(rootOnly.x, -50.0f);
    EXPECT_FLOAT_EQ(rootOnly.width, 100.0f);
    EXPECT_FLOAT_EQ(rootOnly.height, 50.0f);
    // Without children, a root that is no graphic still measures what is below it.
    const Rect holderOnly = UIMath::CalculateUIRect(holder->transform(), false, false);
    EXPECT_FLOAT_EQ(holderOnly.width, 10.0f);
}

TEST_F(UIRectTest, InactiveChildCountsOnlyWhenAsked) {
    auto panel = Box("Panel", {100, 50});
    panel->AddComponent<torvex::Image>();
    auto child = Box("Child", {20, 20}, {100, 0}, panel->transform());
    child->AddComponent<torvex::Image>();
    child->SetActive(false);
    // Without flags an inactive child is passed over and the right edge is the panel's own 50.
    // With the first flag on, the child counts and moves the edge to 110.
    EXPECT_FLOAT_EQ(UIMath::CalculateUIRect(panel->transform()).XMax(), 50.0f);
    EXPECT_FLOAT_EQ(UIMath::CalculateUIRect(panel->transform(), true, true).XMax(), 110.0f);
    // An inactive content counts its inactive objects by itself.
    panel->SetActive(false);
    EXPECT_FLOAT_EQ(UIMath::CalculateUIRect(panel->transform()).XMax(), 110.0f);
    // Saying false outright is not the same as leaving the flag out: the short form turns inactive
    // objects on when the content is inactive, while an explicit false is kept and leaves nothing
    // to measure.
    EXPECT_EQ(UIMath::CalculateUIRect(panel->transform(), false, true), Rect::Zero());
}

TEST_F(UIRectTest, MaskAndDisabledCanvasHideWhatIsBelow) {
    auto panel = Box("Panel", {100, 50});
    panel->AddComponent<torvex::Image>();
    Box("Child", {20, 20}, {100, 0}, panel->transform())->AddComponent<torvex::Image>();
    auto mask = panel->AddComponent<torvex::Mask>();
    // What a mask cuts off must not enlarge the rectangle, so the search stops at the masked
    // panel, whose own image still counts.
    EXPECT_FLOAT_EQ(UIMath::CalculateUIRect(panel->transform()).XMax(), 50.0f) << "masked children are not measured";
    // The mask stays off for the rest of the test. The nested canvas lies below this panel and
    // would not be reached with the mask on.
    mask->SetEnabled(false);
    EXPECT_FLOAT_EQ(UIMath::CalculateUIRect(panel->transform()).XMax(), 110.0f);

    auto nested = Box("Nested", {10, 10}, {0, 200}, panel->transform());
    auto canvas = nested->AddComponent<torvex::Canvas>();
    Box("InNested", {10, 10}, {0, 0}, nested->transform())->AddComponent<torvex::Image>();
    // The image in the nested canvas is centred at y = 200 and 10 high, so its top is at 205. With
    // that canvas disabled the top falls back to the panel's 25.
    EXPECT_FLOAT_EQ(UIMath::CalculateUIRect(panel->transform()).YMax(), 205.0f);
    canvas->SetEnabled(false);
    EXPECT_FLOAT_EQ(UIMath::CalculateUIRect(panel->transform()).YMax(), 25.0f);
}

TEST_F(UIRectTest, NothingToMeasureIsTheZeroRectangle) {
    auto empty = Box("Empty", {100, 50});
    Box("Bare", {20, 20}, {}, empty->transform());
    // Bare has a size but no graphic, and sizes alone are not measured. The result is exactly the
    // zero rectangle, with no trace left of the starting bounds of the search.
    EXPECT_EQ(UIMath::CalculateUIRect(empty->transform()), Rect::Zero());
    auto image = Box("Image", {20, 20});
    image->AddComponent<torvex::Image>()->SetEnabled(false);
    EXPECT_EQ(UIMath::CalculateUIRect(image->transform()), Rect::Zero()) << "a disabled graphic counts for nothing";
    auto plain = torvex::SceneObject::Create("Plain");  // a plain transform
    EXPECT_EQ(UIMath::CalculateUIRect(plain->transform()), Rect::Zero());
    // A null space gives zero even when the content could be measured; it does not fall back to
    // the content's own space. Null content gives the same, so callers need no check first.
    EXPECT_EQ(UIMath::CalculateUIRect(nullptr, image->transform(), true, true), Rect::Zero());
    EXPECT_EQ(UIMath::CalculateUIRect(nullptr), Rect::Zero());
}

TEST_F(UIRectTest, LuaChoosesTheOverloadByItsArguments) {
    auto panel = Box("Panel", {100, 50});
    panel->AddComponent<torvex::Image>();
    auto child = Box("Child", {20, 20}, {100, 0}, panel->transform());
    child->AddComponent<torvex::Image>();
    child->SetActive(false);
    Box("Other", {1, 1}, {50, 25});
    // The registries are static and outlive a single test, so they are emptied before the two
    // libraries register and again at the end. Leftovers from another test would otherwise be
    // bound here too.
    LuaBindCustom::Reset();
    LuaBinders::Reset();
    LuaBindHooks::Reset();
    LuaHostLibrary::Register();
    UiWidgetsLibrary::Register();
    {
        // The binders have to run on the state before it starts and before the script uses UIMath.
        // The inner block closes the state before the registries are emptied below.
        luart::LuaState lua;
        LuaBinders::RunAll(lua);
        lua.Start();
        // Lua has one function under each name, so the binding picks the overload by the number
        // and the types of the arguments. The two pcall lines give arguments that match none: a
        // string with a table, and numbers where flags belong.
        lua.DoString(R"(
            f = UIMath.SpringLerp(9, 1)
            x = UIMath.SpringLerp(0, 10, 9, 0.01)
            local v2 = UIMath.SpringLerp(Vec2.New(0, 0), Vec2.New(10, 0), 9, 0.01)
            local v3 = UIMath.SpringLerp(Vec3.New(0, 0, 0), Vec3.New(0, 0, 10), 9, 0.01)
            local q = UIMath.SpringLerp(Quat.New(0, 0, 0, 1), Quat.New(0, 0, 0.70710678, 0.70710678), 9, 0.05)
            v2x, v3z, qz, qw = v2.x, v3.z, q.z, q.w
            local panel = SceneObject.Find("Panel").transform
            local other = SceneObject.Find("Other").transform
            own = UIMath.CalculateUIRect(panel).width
            withInactive = UIMath.CalculateUIRect(panel, true, true).width
            there = UIMath.CalculateUIRect(other, panel).x
            general = UIMath.CalculateUIRect(other, panel, true, false).width
            noRelative = UIMath.CalculateUIRect(nil, panel, true, true).width
            ok, err = pcall(UIMath.SpringLerp, "a", {}, 1, 1)
            ok3, err3 = pcall(UIMath.CalculateUIRect, panel, 1, 2)
        )", "test");
        lua_State* L = lua.L();
        const float f = UIMath::SpringLerp(9.0f, 0.01f);
        EXPECT_NEAR(testsupport::GlobalNumber(L, "f"), UIMath::SpringLerp(9.0f, 1.0f), 1e-6);
        EXPECT_NEAR(testsupport::GlobalNumber(L, "x"), 10.0f * f, 1e-5);
        EXPECT_NEAR(testsupport::GlobalNumber(L, "v2x"), 10.0f * f, 1e-5);
        EXPECT_NEAR(testsupport::GlobalNumber(L, "v3z"), 10.0f * f, 1e-5);
        // The script writes the quarter turn out as sine and cosine of 45 degrees, so it must
        // agree with the rotation built here from Euler angles.
        const Quat q = UIMath::SpringLerp(Quat::Identity(), Quat::Euler({0, 0, 90}), 9.0f, 0.05f);
        EXPECT_NEAR(testsupport::GlobalNumber(L, "qz"), q.z, 1e-5);
        EXPECT_NEAR(testsupport::GlobalNumber(L, "qw"), q.w, 1e-5);
        EXPECT_EQ(testsupport::GlobalNumber(L, "own"), 100.0);
        // The panel's left edge at -50 and the inactive child's right edge at 110 make 160. Seen
        // from the other box, 50 to the right, the left edge is -50 - 50 = -100.
        EXPECT_EQ(testsupport::GlobalNumber(L, "withInactive"), 160.0);
        EXPECT_EQ(testsupport::GlobalNumber(L, "there"), -100.0);
        EXPECT_EQ(testsupport::GlobalNumber(L, "general"), 100.0);
        EXPECT_EQ(testsupport::GlobalNumber(L, "noRelative"), 0.0);
        // ok holds the boolean from pcall, which this helper does not turn into a string. What
        // went wrong is read from the message, which has to name the method.
        EXPECT_EQ(testsupport::GlobalString(L, "ok"), "<nil>");
        EXPECT_NE(testsupport::GlobalString(L, "err").find("invalid arguments to method: UIMath.SpringLerp"),
                  std::string::npos)
            << testsupport::GlobalString(L, "err");
        EXPECT_NE(testsupport::GlobalString(L, "err3").find("UIMath.CalculateUIRect"), std::string::npos)
            << testsupport::GlobalString(L, "err3");
    }
    LuaBindCustom::Reset();
    LuaBinders::Reset();
    LuaBindHooks::Reset();
}

}  // namespace
}  // namespace vask
