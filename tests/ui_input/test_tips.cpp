// Tips: size from the label, fade-in and rise, click and destruction, stacking and the chain.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/ComponentClasses.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/Text.h"
#include "platform/tween/Tween.h"
#include "support/SteppedPlayer.h"
#include "ui_input/PopItemTip.h"

namespace vask {
namespace {

using torvex::Ref;
using torvex::SceneObject;

constexpr float kStep = 0.025f;

// Tips form a chain through mPrev and mNext, with the newest in the static _Last. That static
// outlives a test, so TearDown clears it, or the next test's first tip could link to a leftover
// one.
class TipTest : public ::testing::Test {
protected:
    void SetUp() override { tween::Register(); }
    void TearDown() override { PopItemTip::_Last.Reset(); }

    // mLbl is filled in after AddComponent but before the first step, in which the tip takes its
    // size from the label.
    Ref<PopItemTip> MakeTip(const std::string& text) {
        auto go = SceneObject::Create("tip");
        go->AddComponent<torvex::RectTransform>();
        go->AddComponent<torvex::RawImage>();
        auto label = SceneObject::Create("label");
        label->AddComponent<torvex::RectTransform>();
        label->transform()->SetParent(go->transform(), false);
        auto lbl = label->AddComponent<torvex::Text>();
        lbl->SetText(text);
        auto tip = go->AddComponent<PopItemTip>();
        tip->mLbl = lbl;
        return tip;
    }
    static float Y(const Ref<PopItemTip>& t) { return t->transform()->localPosition().y; }
    // Rounds, since a float quotient such as 0.7 / 0.025 may land just under 28 and a plain cast
    // would then drop a frame.
    void Seconds(float s) { sp_.Frames(static_cast<int>(std::lround(s / kStep)), kStep); }

    vask::test::SteppedPlayer sp_;
};

TEST_F(TipTest, SizeFromTheLabelFadeInAndRise) {
    auto tip = MakeTip("Gold +100");
    EXPECT_TRUE(tip->mBg) << "the background comes from the object";
    // One step of 0.025 s gives an alpha of 0.25, so the fade-in takes 0.1 s and four steps
    // complete it. The label's size is rounded down before the padding of 224 and 15 is added.
    sp_.Frame(kStep);
    const float pw = tip->mLbl->preferredWidth(), ph = tip->mLbl->preferredHeight();
    EXPECT_EQ(tip->size.x, std::floor(pw) + 224.0f);
    EXPECT_EQ(tip->size.y, std::floor(ph) + 15.0f);
    EXPECT_EQ(tip->rect->rect().width, tip->size.x);
    EXPECT_EQ(tip->rect->rect().height, tip->size.y);
    EXPECT_NEAR(tip->alpha(), 0.25f, 1e-5);
    EXPECT_GT(Y(tip), -100.0f);
    EXPECT_EQ(tip->transform()->localPosition().x, 0.0f);
    sp_.Frames(3, kStep);
    EXPECT_NEAR(tip->alpha(), 1.0f, 1e-5);
    Seconds(0.7f);
    EXPECT_EQ(Y(tip), 0.0f) << "risen into place";
    EXPECT_FALSE(tip->sceneObject()->GetComponent<tween::Tween>());
}

TEST_F(TipTest, AClickFadesOutAndDestroysAfterTheFadeTime) {
    auto tip = MakeTip("hello");
    Seconds(0.2f);
    tip->OnPointerClick();
    // The default fade lasts one second: half the alpha is left after 0.5 s, the tip still lives
    // at 0.95 s and is gone by 1.05 s. Its Ref turns false with the destruction.
    Seconds(0.5f);
    EXPECT_NEAR(tip->alpha(), 0.5f, 1e-4);
    Seconds(0.45f);
    ASSERT_TRUE(tip) << "alive until the fade time is over";
    Seconds(0.1f);
    EXPECT_FALSE(tip);
}

TEST_F(TipTest, TheShowTimeEndsInTheSameFadeOut) {
    auto tip = MakeTip("hello");
    tip->showTime = 0.5f;
    tip->fadeTime = 0.25f;
    Seconds(0.5f);
    ASSERT_TRUE(tip);
    EXPECT_NEAR(tip->alpha(), 1.0f, 1e-5);
    // Halfway through the 0.25 s fade. The last wait brings the total to 0.825 s, three steps past
    // the 0.75 s at which show and fade time are over.
    Seconds(0.125f);
    EXPECT_LT(tip->alpha(), 1.0f);
    Seconds(0.2f);
    EXPECT_FALSE(tip);
}

TEST_F(TipTest, OlderTipsArePushedAboveNewerOnes) {
    auto older = MakeTip("one");
    sp_.Frame(kStep);
    auto newer = MakeTip("two");
    sp_.Frame(kStep);
    // Set after the first steps, which take the sizes from the labels and would overwrite them.
    // The centres must then lie half of each height plus 3 apart: (40 + 60) / 2 + 3 = 53.
    older->size.y = 40.0f;
    newer->size.y = 60.0f;
    // The newer tip in place at once (its elastic rise overshoots and would push the older one
    // higher still: pushes only ever go up).
    tween::StopAll(newer->sceneObject());
    newer->transform()->SetLocalPosition({0, 0, 0});
    sp_.Frame(kStep);
    EXPECT_EQ(Y(newer), 0.0f);
    EXPECT_EQ(Y(older) - Y(newer), 53.0f);
    sp_.Frames(3, kStep);
    EXPECT_FALSE(older->sceneObject()->GetComponent<tween::Tween>()) << "its rise was stopped";
    Seconds(1.0f);
    EXPECT_EQ(Y(older) - Y(newer), 53.0f);
}

TEST_F(TipTest, ARisingNewerTipPushesTheOlderOneUpAndNeverDown) {
    auto older = MakeTip("one");
    Seconds(1.0f);
    auto newer = MakeTip("two");
    float lowest = 1e9f;
    // Keeps the smallest distance over the whole rise, since an overlap in mid-rise would not show
    // in the final positions.
    for (int i = 0; i < 60; ++i) {
        sp_.Frame(kStep);
        lowest = std::min(lowest, Y(older) - Y(newer));
    }
    EXPECT_GE(lowest, (older->size.y + newer->size.y) * 0.5f + 3.0f - 1e-3) << "never overlapping";
    EXPECT_EQ(Y(newer), 0.0f);
}

TEST_F(TipTest, TheNextTipLinksToTheLivingOlderOnesWhenTheNewestIsGone) {
    auto a = MakeTip("a");
    auto b = MakeTip("b");
    EXPECT_EQ(a->mNext.Get(), b.Get());
    EXPECT_EQ(b->mPrev.Get(), a.Get());
    EXPECT_EQ(PopItemTip::_Last.Get(), b.Get());
    // Links are made as the component is added and mended as it is destroyed, with no step in
    // between, so a must be the chain's end again before c is made.
    torvex::DestroyImmediate(b->sceneObject());
    EXPECT_EQ(PopItemTip::_Last.Get(), a.Get());
    EXPECT_FALSE(a->mNext);
    auto c = MakeTip("c");
    EXPECT_EQ(c->mPrev.Get(), a.Get());
    EXPECT_EQ(a->mNext.Get(), c.Get());
    Seconds(1.0f);
    EXPECT_GE(Y(a) - Y(c), (a->size.y + c->size.y) * 0.5f + 3.0f - 1e-4) << "a stacks above c";
}

TEST_F(TipTest, DestroyingAMiddleTipJoinsItsNeighbours) {
    auto a = MakeTip("a");
    auto b = MakeTip("b");
    auto c = MakeTip("c");
    torvex::DestroyImmediate(b->sceneObject());
    EXPECT_EQ(a->mNext.Get(), c.Get());
    EXPECT_EQ(c->mPrev.Get(), a.Get());
    EXPECT_EQ(PopItemTip::_Last.Get(), c.Get());
}

// The tip fades through the canvas's CanvasGroup on its object, which every graphic below it
// multiplies in.
TEST_F(TipTest, TheFadeDrivesTheObjectsCanvasGroup) {
    auto go = SceneObject::Create("tip");
    go->AddComponent<torvex::RectTransform>();
    auto group = go->AddComponent<torvex::CanvasGroup>();
    auto label = SceneObject::Create("label");
    label->AddComponent<torvex::RectTransform>();
    label->transform()->SetParent(go->transform(), false);
    auto tip = go->AddComponent<PopItemTip>();
    // fadeTime governs the fade-out alone: the first step still gives 0.25, as with the default,
    // while 0.25 s after the click half the alpha is left.
    tip->fadeTime = 0.5f;
    sp_.Frame(kStep);
    EXPECT_NEAR(group->alpha(), 0.25f, 1e-5);
    EXPECT_NEAR(torvex::CanvasGroup::AlphaAt(label->transform()), 0.25f, 1e-5) << "what the graphics below draw with";
    sp_.Frames(4, kStep);
    EXPECT_EQ(group->alpha(), 1.0f);
    tip->OnPointerClick();
    Seconds(0.25f);
    EXPECT_NEAR(group->alpha(), 0.5f, 1e-4);
    EXPECT_EQ(group->alpha(), tip->alpha());
}

// Records the object's group alpha after the tip's late update of each frame.
struct GroupWatch : torvex::ScriptComponent {
    // Static, so the values can still be read after the object carrying this component is
    // destroyed.
    static inline std::vector<float> seen;
    void LateUpdate() override { seen.push_back(sceneObject()->GetComponent<torvex::CanvasGroup>()->alpha()); }
};

TEST_F(TipTest, AFadeOfNoTimeEndsAtOnceEvenInAFrameOfNoTime) {
    auto go = SceneObject::Create("tip");
    go->AddComponent<torvex::CanvasGroup>();
    auto tip = go->AddComponent<PopItemTip>();
    // Added after the tip, so that its LateUpdate follows the tip's and sees the alpha of the same
    // frame.
    go->AddComponent<GroupWatch>();
    tip->fadeTime = 0.0f;
    Seconds(0.2f);
    tip->OnPointerClick();
    GroupWatch::seen.clear();
    // One value is expected: the object still gets its late update in this step, with alpha 0, and
    // is gone when the step returns. NaN would fail the comparison, as it equals nothing.
    sp_.Frame(0.0f);
    EXPECT_EQ(GroupWatch::seen, std::vector<float>{0.0f}) << "not NaN from 0 / 0";
    EXPECT_FALSE(tip);
}

}  // namespace
}  // namespace vask
