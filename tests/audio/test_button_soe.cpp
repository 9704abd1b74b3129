// The click sound: the clip loaded when the name changes, kept for an empty name, and played
// through the effect channel on a click while enabled.

#include "audio/UIButtonSoe.h"
#include "audio_fixture.h"

namespace audio_test {
namespace {

using vask::UIButtonSoe;

constexpr float kClick = 0.2f;
constexpr float kPop = 0.3f;

class UIButtonSoeTest : public AudioManagerTest {
protected:
    Ref<UIButtonSoe> MakeButton(const std::string& name) {
        auto o = SceneObject::Create("Button");
        o->SetActive(false);
        auto b = o->AddComponent<UIButtonSoe>();
        b->mSoeName = name;
        o->SetActive(true);
        Frame();  // its start
        return b;
    }
    static void Click(UIButtonSoe& b) {
        torvex::PointerEventData d;
        b.OnPointerClick(d);
    }
};

TEST_F(UIButtonSoeTest, ClickPlaysTheClipThroughTheRepeatGuard) {
    Ready();
    auto b = MakeButton("soe_click");
    ASSERT_TRUE(b->clip());
    EXPECT_EQ(b->clip()->name(), "soe_click");
    Click(*b);
    Click(*b);  // within the guard: one sound
    Frame();
    EXPECT_NEAR(Level(), kClick, 1e-4f);
    EXPECT_EQ(AudioManager::soeSource()->oneShotCount(), 1);
    // Disabled: silent.
    b->SetEnabled(false);
    AudioManager::StopSoe();
    Frame();
    Click(*b);
    Frame();
    EXPECT_NEAR(Level(), 0.0f, 1e-6f);
}

TEST_F(UIButtonSoeTest, TheSameOrAnEmptyNameKeepsTheClip) {
    Ready();
    auto b = MakeButton("soe_click");
    auto first = b->asset();
    ASSERT_TRUE(first);
    b->SetSoeName(std::string("soe_click"));
    EXPECT_EQ(b->asset().get(), first.get());
    b->SetSoeName(std::string(""));
    EXPECT_EQ(b->soeName(), "");
    EXPECT_EQ(b->asset().get(), first.get());
    EXPECT_EQ(b->clip()->name(), "soe_click");
    b->SetSoeName(std::nullopt);  // still empty: nothing
    b->SetSoeName(std::string("soe_pop"));
    EXPECT_EQ(b->clip()->name(), "soe_pop");
    EXPECT_FALSE(b->Contains(first.get()));
    EXPECT_FALSE(first->hasLoader());
    Click(*b);
    Frame();
    EXPECT_NEAR(Level(), kPop, 1e-4f);
    // A missing clip leaves none, and a click is silent.
    b->SetSoeName(std::string("soe_missing"));
    EXPECT_FALSE(b->clip());
    Frames(1);
    Click(*b);
    Frame();
    EXPECT_EQ(AudioManager::soeSource()->oneShotCount(), 0);
    // Destroyed, it lets go of its asset.
    b->SetSoeName(std::string("soe_click"));
    auto held = b->asset();
    torvex::Destroy(b->sceneObject());
    Frame();
    EXPECT_FALSE(held->hasLoader());
}

}  // namespace
}  // namespace audio_test
