// The grid item tween: fades through the object's alpha carrier, spring moves of the anchored
// position, and the two statics the grid calls.

#include <gtest/gtest.h>

#include "platform/engine/Light.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SpriteRenderer.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/Image.h"
#include "ui_widgets/UIMath.h"
#include "ui_widgets/UIWrapItemTween.h"
#include "widgets_fixture.h"

namespace vask {
namespace {

using torvex::CanvasGroup;
using torvex::Ref;
using torvex::SceneObject;
using torvex::Vec2;

class WrapItemTweenTest : public test::WidgetsTest {
protected:
    // The rect object has no CanvasGroup of its own; adding the tween gives it one.
    Ref<SceneObject> Item(Vec2 position = {}) {
        auto o = Box("Item", {50, 50}, position);
        o->AddComponent<torvex::Image>();
        return o;
    }
    // Dereferences the group unchecked, so call it only after a tween has been added to the item.
    static float GroupAlpha(const Ref<SceneObject>& o) { return o->GetComponent<CanvasGroup>()->alpha(); }
};

// No frame is run here: an object that is already inactive must reach its hidden state, with alpha
// 0, inside the call itself.
TEST_F(WrapItemTweenTest, HidingSmoothlyAnInactiveObjectIsAtOnce) {
    auto o = Item();
    o->SetActive(false);
    UIWrapItemTween::Active(o.Get(), false, true);
    EXPECT_FALSE(o->activeSelf());
    EXPECT_EQ(GroupAlpha(o), 0.0f);
    EXPECT_FALSE(o->GetComponent<UIWrapItemTween>()->isActive());
}

TEST_F(WrapItemTweenTest, ShowingSmoothlyFadesInOverTheFadeTime) {
    auto o = Item();
    o->SetActive(false);
    UIWrapItemTween::Active(o.Get(), true, true);
    auto tween = o->GetComponent<UIWrapItemTween>();
    ASSERT_TRUE(tween);
    EXPECT_TRUE(o->activeSelf());
    EXPECT_EQ(GroupAlpha(o), 0.0f) << "activated at alpha 0";
    // Each frame: lerp(a, 1, elapsed / fadeTime) with fadeTime 0.2.
    const float want[] = {0.25f, 0.625f, 0.90625f, 1.0f};
    // Each step starts from the alpha the last one left, so the curve is not linear: 0 + 1 * 0.25
    // = 0.25, then 0.25 + 0.75 * 0.5 = 0.625, then 0.625 + 0.375 * 0.75 = 0.90625, and the fourth
    // frame has ratio 1.
    for (float w : want) {
        sp_.Frame(0.05f);
        EXPECT_FLOAT_EQ(GroupAlpha(o), w);
    }
    // Alpha is already 1 here; one more frame is allowed before the tween has to have switched
    // itself off.
    sp_.Frame(0.05f);
    EXPECT_FALSE(tween->enabled()) << "shown and in place: the tween rests";
}

// Turning a fade round must not jump in alpha or start again from zero. The tween keeps the
// elapsed time in mFadeTime and sets it from the alpha it finds.
TEST_F(WrapItemTweenTest, ShowingAgainHalfFadedGoesOnFromTheCurrentAlpha) {
    auto o = Item();
    UIWrapItemTween::Active(o.Get(), false, true);
    auto tween = o->GetComponent<UIWrapItemTween>();
    // Fading out runs 1 * (1 - 0.25) = 0.75, then 0.75 * (1 - 0.5) = 0.375.
    sp_.Frames(2, 0.05f);
    const float half = GroupAlpha(o);
    EXPECT_FLOAT_EQ(half, 0.375f);
    tween->SetActive(true, true);
    // The elapsed time restarts at 0.375 * 0.2 = 0.075, as if the fade in had already run that
    // long.
    EXPECT_FLOAT_EQ(tween->mFadeTime, half * tween->fadeTime);
    sp_.Frame(0.05f);
    // The next frame brings the elapsed time to 0.075 + 0.05 = 0.125, and 0.125 / 0.2 = 0.625 is
    // the ratio of this lerp.
    EXPECT_FLOAT_EQ(GroupAlpha(o), half + (1.0f - half) * 0.625f);
    EXPECT_TRUE(o->activeSelf());
}

TEST_F(WrapItemTweenTest, HidingSmoothlyEndsDeactivatedAtTheTarget) {
    auto o = Item({10, 10});
    UIWrapItemTween::Active(o.Get(), false, true);
    auto tween = o->GetComponent<UIWrapItemTween>();
    // Written straight to the field, so no move is started through SetPosition; the target is only
    // applied when the fade ends.
    tween->mTarget = {40, 0};
    // Three of the four frames of a 0.2 fade: alpha is still above 0, so the object must stay
    // active and in place.
    sp_.Frames(3, 0.05f);
    EXPECT_TRUE(o->activeSelf());
    EXPECT_EQ(RT(o)->anchoredPosition(), (Vec2{10, 10})) << "a fading-out item does not move";
    sp_.Frame(0.05f);
    EXPECT_FALSE(o->activeSelf());
    EXPECT_EQ(GroupAlpha(o), 0.0f);
    EXPECT_EQ(RT(o)->anchoredPosition(), (Vec2{40, 0}));
}

// A zero or negative fade time must not reach the division as a ratio that leaves alpha stuck or
// invalid. The item still starts at 0 and is fully shown after a single frame.
TEST_F(WrapItemTweenTest, TinyFadeTimeJumps) {
    for (float fade : {0.0001f, 0.0f, -1.0f}) {
        auto o = Item();
        o->SetActive(false);
        auto tween = o->AddComponent<UIWrapItemTween>();
        // Set before SetActive, which works out the starting elapsed time from fadeTime.
        tween->fadeTime = fade;
        tween->SetActive(true, true);
        EXPECT_EQ(GroupAlpha(o), 0.0f);
        sp_.Frame(0.01f);
        EXPECT_EQ(GroupAlpha(o), 1.0f) << fade;
        torvex::DestroyImmediate(o);
    }
}

TEST_F(WrapItemTweenTest, SpringMoveApproachesAndSnapsAtTheThreshold) {
    auto o = Item();
    auto tween = o->AddComponent<UIWrapItemTween>();
    // Lets the tween run its first frame and switch itself off, so that the enabling seen below
    // comes from SetPosition alone.
    sp_.Frame(0.01f);  // started; nothing to do
    EXPECT_FALSE(tween->enabled());
    tween->SetPosition({100, 0}, true);
    ASSERT_TRUE(tween->enabled());
    float x = 0.0f;
    int frames = 0;
    // The limit of 200 keeps a tween that never snaps from hanging the test; the frame count is
    // checked after the loop.
    while (tween->enabled() && frames < 200) {
        sp_.Frame(0.02f);
        ++frames;
        const float now = RT(o)->anchoredPosition().x;
        // On the frame that snaps, the tween is disabled and stands exactly on the target, so the
        // spring formula holds only while it is still enabled.
        if (tween->enabled()) {
            // The interpolated position itself, never a step added to it.
            EXPECT_FLOAT_EQ(now, UIMath::SpringLerp(x, 100.0f, 9.0f, 0.02f)) << frames;
            EXPECT_LT(now, 100.0f);
        }
        // Keeps the position before the next frame, which is the start value the formula needs.
        x = now;
    }
    EXPECT_FALSE(tween->enabled());
    EXPECT_EQ(RT(o)->anchoredPosition(), (Vec2{100, 0}));
    // Snap when the squared rest is at most 1e-5 of the squared start distance: 100 * 1e-5 -> 0.0032 away.
    EXPECT_GT(frames, 10);
    EXPECT_LT(frames, 40);
}

// The snap threshold depends on the distance at the start of a move, so it has to be worked out
// anew each time the tween is enabled.
TEST_F(WrapItemTweenTest, EnablingResetsTheThreshold) {
    auto o = Item();
    auto tween = o->AddComponent<UIWrapItemTween>();
    sp_.Frame(0.01f);
    tween->SetPosition({10000, 0}, true);
    sp_.Frames(100, 0.05f);
    ASSERT_FALSE(tween->enabled());
    // The squared distance times 1e-5: 10000 * 10000 * 0.00001 = 1000.
    EXPECT_FLOAT_EQ(tween->mThreshold, 1000.0f);
    // This move is 10 units long, 100 when squared. Against the old threshold of 1000 it would
    // count as arrived on its first frame; its own threshold is 100 * 0.00001 = 0.001.
    tween->SetPosition({10010, 0}, true);
    sp_.Frame(0.01f);
    EXPECT_LT(RT(o)->anchoredPosition().x, 10009.0f) << "a short move after a long one is not snapped at once";
    EXPECT_TRUE(tween->enabled());
}

// Switching the tween off must not leave an item half faded or between two places: both the fade
// and the move are completed at that moment.
TEST_F(WrapItemTweenTest, DisablingMidMoveEndsInTheFinalState) {
    auto o = Item();
    o->SetActive(false);
    UIWrapItemTween::Active(o.Get(), true, true);
    auto tween = o->GetComponent<UIWrapItemTween>();
    tween->SetPosition({200, -30}, true);
    sp_.Frame(0.05f);
    // The two asserts make sure that fade and move are both unfinished, since otherwise the checks
    // after the disabling would prove nothing.
    ASSERT_LT(GroupAlpha(o), 1.0f);
    ASSERT_NE(RT(o)->anchoredPosition(), (Vec2{200, -30}));
    tween->SetEnabled(false);
    EXPECT_EQ(GroupAlpha(o), 1.0f);
    EXPECT_EQ(RT(o)->anchoredPosition(), (Vec2{200, -30}));
    // The elapsed time is put at its end as well, in line with an alpha of 1.
    EXPECT_FLOAT_EQ(tween->mFadeTime, tween->fadeTime);
}

// Each row of the table drops the winner of the row before, which gives the order group, sprite,
// light, material. Carriers that lose must keep their starting value.
TEST_F(WrapItemTweenTest, AlphaGoesToTheFirstCarrier) {
    auto shader = torvex::Shader::Register("Test/Carrier");
    // A new material for each case, because the alpha is written to the shared material and would
    // otherwise carry over to the next case.
    auto makeMaterial = [&] {
        auto m = torvex::Material::Create(shader);
        m->SetColor(torvex::Color::White());
        return m;
    };
    struct Case {
        const char* name;
        bool group, sprite, material, light;
        const char* carrier;
    };
    const Case cases[] = {
        {"group beats all", true, true, true, true, "group"},
        {"sprite beats material and light", false, true, true, true, "sprite"},
        {"light beats material at set-up", false, false, true, true, "light"},
        {"material", false, false, true, false, "material"},
        {"nothing", false, false, false, false, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = SceneObject::Create("Carrier");  // a plain transform: no group is added
        if (c.group) o->AddComponent<CanvasGroup>();
        Ref<torvex::Renderer> renderer;
        // A sprite renderer is a renderer too, so when both flags are set one component holds the
        // sprite colour and the material.
        if (c.sprite) renderer = o->AddComponent<torvex::SpriteRenderer>();
        else if (c.material) renderer = o->AddComponent<torvex::Renderer>();
        if (renderer && c.material) renderer->SetSharedMaterial(makeMaterial());
        Ref<torvex::Light> light;
        if (c.light) {
            light = o->AddComponent<torvex::Light>();
            // An intensity other than 1 tells scaling from plain assignment: alpha 0.25 must give
            // 2 * 0.25 = 0.5, not 0.25.
            light->SetIntensity(2.0f);
        }
        // Added last, so that every carrier is already on the object when the tween is set up.
        auto tween = o->AddComponent<UIWrapItemTween>();
        tween->SetAlpha(0.25f);
        const std::string carrier = c.carrier;
        if (c.group) {
            EXPECT_EQ(o->GetComponent<CanvasGroup>()->alpha(), carrier == "group" ? 0.25f : 1.0f);
        }
        if (c.sprite) {
            EXPECT_EQ(o->GetComponent<torvex::SpriteRenderer>()->color().a, carrier == "sprite" ? 0.25f : 1.0f);
        }
        if (c.material) {
            auto shared = renderer->sharedMaterial();
            EXPECT_EQ(shared->color().a, carrier == "material" ? 0.25f : 1.0f);
        }
        if (c.light) {
            EXPECT_EQ(light->intensity(), carrier == "light" ? 0.5f : 2.0f);
        }
        // Neither a light nor an object without a carrier can report the alpha that was set, so
        // both read as 1.
        EXPECT_EQ(tween->alpha(), carrier == "light" || carrier == "none" ? 1.0f : 0.25f);
        torvex::DestroyImmediate(o);
    }
}

// A rect transform makes the difference: the plain transform of the carrier cases gets no group.
// The first check shows that the group does not come from Item.
TEST_F(WrapItemTweenTest, RectWithoutGroupGetsOne) {
    auto o = Item();
    EXPECT_FALSE(o->GetComponent<CanvasGroup>());
    o->AddComponent<UIWrapItemTween>();
    EXPECT_TRUE(o->GetComponent<CanvasGroup>());
}

TEST_F(WrapItemTweenTest, LightFadesOutByIntensityAndShowsWithoutFade) {
    auto o = SceneObject::Create("Lamp");
    auto light = o->AddComponent<torvex::Light>();
    // Set before Active adds the tween, which takes 4 as the full intensity and can return to it
    // later even though the light then stands at 0.
    light->SetIntensity(4.0f);
    UIWrapItemTween::Active(o.Get(), false, true);
    auto tween = o->GetComponent<UIWrapItemTween>();
    sp_.Frame(0.05f);
    // With a read alpha of 1, the first step is 1 * (1 - 0.25) = 0.75, and 4 * 0.75 = 3.
    EXPECT_FLOAT_EQ(light->intensity(), 3.0f);
    EXPECT_EQ(tween->alpha(), 1.0f) << "a light reads as 1 throughout";
    sp_.Frames(3, 0.05f);
    EXPECT_FALSE(o->activeSelf());
    EXPECT_EQ(light->intensity(), 0.0f);
    UIWrapItemTween::Active(o.Get(), true, true);
    EXPECT_TRUE(o->activeSelf());
    EXPECT_EQ(light->intensity(), 0.0f) << "activated at alpha 0";
    sp_.Frame(0.05f);
    EXPECT_EQ(light->intensity(), 4.0f) << "no fade in: the alpha it reads is already 1, so the first step ends it";
    EXPECT_FALSE(tween->enabled());
}

TEST_F(WrapItemTweenTest, PositionPlacesByTheParentPivotAndTheItemAnchors) {
    auto o = Item();
    RT(o)->SetAnchorMin({0, 1});
    RT(o)->SetAnchorMax({0, 1});
    // value - size * ((anchorMin + anchorMax) / 2 - pivot)
    UIWrapItemTween::Position(o.Get(), {10, 20}, {0.5f, 0.5f}, {200, 100}, false);
    // Anchors at (0, 1) less the pivot (0.5, 0.5) give (-0.5, 0.5), times the size (-100, 50), and
    // (10, 20) less that is (110, -30).
    EXPECT_EQ(RT(o)->anchoredPosition(), (Vec2{110, -30}));
    EXPECT_FALSE(o->GetComponent<UIWrapItemTween>()) << "placed at once without a tween";

    UIWrapItemTween::Position(o.Get(), {0, 0}, {0, 0}, {200, 100}, true);
    auto tween = o->GetComponent<UIWrapItemTween>();
    ASSERT_TRUE(tween);
    // With the pivot at (0, 0) the offset is the full parent height: 0 - 100 * (1 - 0) = -100.
    EXPECT_EQ(tween->mTarget, (Vec2{0, -100}));
    EXPECT_EQ(RT(o)->anchoredPosition(), (Vec2{110, -30})) << "a smooth placement moves per frame";
    sp_.Frames(60, 0.05f);
    EXPECT_EQ(RT(o)->anchoredPosition(), (Vec2{0, -100}));
    // With a tween, a placement at once goes through it.
    UIWrapItemTween::Position(o.Get(), {5, 5}, {0, 0}, {0, 0}, false);
    EXPECT_EQ(RT(o)->anchoredPosition(), (Vec2{5, 5}));
    // The target has to follow a placement at once too, or the tween would later finish at the old
    // one.
    EXPECT_EQ(tween->mTarget, (Vec2{5, 5}));
}

TEST_F(WrapItemTweenTest, ActiveWithoutTweenAndNotSmoothSwitchesTheObject) {
    auto o = Item();
    UIWrapItemTween::Active(o.Get(), false, false);
    EXPECT_FALSE(o->activeSelf());
    EXPECT_FALSE(o->GetComponent<UIWrapItemTween>());
    UIWrapItemTween::Active(o.Get(), true, false);
    EXPECT_TRUE(o->activeSelf());
    // Null objects are ignored by both statics; the test passes if these calls simply return.
    UIWrapItemTween::Active(nullptr, true, true);
    UIWrapItemTween::Position(nullptr, {}, {}, {}, true);
}

}  // namespace
}  // namespace vask
