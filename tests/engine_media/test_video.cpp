// The video player model: the start on the first advance after Play, the playhead in scaled
// time, loop points with and without looping, pause, the start by itself when enabled, URL
// clips and the target camera's alpha.

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/video/VideoPlayer.h"
#include "support/SteppedPlayer.h"

namespace torvex {
namespace {

// Each test starts with an inactive object that holds a player without a clip. The handlers write
// the event name and the playhead's frame into events_, so one comparison of strings covers which
// events came, in what order and where the playhead stood.
class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        go_ = SceneObject::Create("Screen");
        // The object is inactive before the player is added, so a test can set the clip, looping
        // and play-on-awake first. The start by itself is decided once the object becomes active.
        go_->SetActive(false);
        player_ = go_->AddComponent<VideoPlayer>();
        player_->started.Add(VideoPlayer::Handler::Keyed([this](VideoPlayer* p) { events_.push_back("started " + std::to_string(p->frame())); },
                                                         corelib::DelegateKey::Of(this, 1)));
        player_->loopPointReached.Add(VideoPlayer::Handler::Keyed(
            [this](VideoPlayer* p) { events_.push_back("loop " + std::to_string(p->frame())); },
            corelib::DelegateKey::Of(this, 2)));
        // 10 frames at 10 per second: one second.
        clip_ = VideoClip::Create("movie", 10, 10.0);
    }
    // The URL registrations are static and would otherwise carry over into the next test.
    void TearDown() override { VideoPlayer::ClearUrlClips(); }

    // A quarter second is two and a half clip frames, so four calls make exactly one pass through
    // the ten-frame clip.
    void Frame(float dt = 0.25f) { sp_.Frame(dt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    // Declared first, so it is built before the references below and destroyed after them.
    vask::test::SteppedPlayer sp_;
    Ref<SceneObject> go_;
    Ref<VideoPlayer> player_;
    Ref<VideoClip> clip_;
    std::vector<std::string> events_;
};

TEST_F(VideoTest, StartsOnTheFirstAdvanceThenMovesInScaledTimeAndLoops) {
    player_->SetPlayOnAwake(false);
    player_->SetLooping(true);
    player_->SetClip(clip_);
    go_->SetActive(true);
    Frame();  // the player's start phase
    player_->Play();
    EXPECT_TRUE(player_->isPreparing());
    EXPECT_FALSE(player_->isPlaying());
    // The advance that raises the start event does not move the playhead: the event reports frame
    // 0, and time counts from the next advance.
    Frame();
    EXPECT_EQ(events_, std::vector<std::string>{"started 0"});
    EXPECT_TRUE(player_->isPlaying());
    Frames(3);
    EXPECT_EQ(player_->frame(), 7);  // 0.75 s
    Frame();                          // 1.0 s: the end, back to frame 0
    EXPECT_EQ(events_.back(), "loop 0");
    // 0.36 s times 10 frames per second is 3.6, which is cut down to frame 3.
    Frame(0.36f);  // 0.36 s
    EXPECT_EQ(player_->frame(), 3);
    Time::SetTimeScale(0.0f);
    Frames(4);
    EXPECT_EQ(player_->frame(), 3) << "scaled time";
    Time::SetTimeScale(1.0f);
    // 0.36 + 3 * 0.25 = 1.11 s. The 0.11 s past the end is kept instead of dropped, so the loop
    // event reports frame 1, not 0.
    Frames(3);  // 1.11 s: wraps onto frame 1
    EXPECT_EQ(events_.back(), "loop 1");
    EXPECT_EQ(events_.size(), 3u);
    EXPECT_TRUE(player_->isPlaying());
}

TEST_F(VideoTest, WithoutLoopingTheEndStopsOnTheLastFrame) {
    player_->SetClip(clip_);
    go_->SetActive(true);  // starts by itself
    Frames(2);
    ASSERT_EQ(events_, std::vector<std::string>{"started 0"});
    // The playhead stood at 0.25 s, so the third of these advances reaches 1.0 s. The loop event
    // is raised without looping too, with the last frame, 9, as the playhead.
    Frames(4);
    EXPECT_EQ(events_.back(), "loop 9");
    EXPECT_FALSE(player_->isPlaying());
    Frames(4);
    EXPECT_EQ(events_.size(), 2u);
}

TEST_F(VideoTest, PauseHoldsThePlayheadAndPlayGoesOnWithoutANewStart) {
    player_->SetLooping(true);
    player_->SetClip(clip_);
    go_->SetActive(true);
    // The first advance starts the clip and the other two move it: 2 * 0.25 s is 0.5 s, frame 5.
    Frames(3);  // the start by itself, then 0.5 s
    player_->Pause();
    EXPECT_TRUE(player_->isPaused());
    Frames(5);
    EXPECT_EQ(player_->frame(), 5);
    player_->Play();
    // Going on from 0.5 s, one advance gives 0.75 s, frame 7. A restart would show frame 0 and a
    // second start event.
    Frame();
    EXPECT_EQ(player_->frame(), 7);
    EXPECT_EQ(events_, std::vector<std::string>{"started 0"});
}

TEST_F(VideoTest, SelfStartNeedsTheSettingAndASource) {
    struct Case {
        bool playOnAwake;
        bool withClip;
        bool plays;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    // Every case makes its own object, because the start by itself depends on what was set before
    // activation. The fixture's player stays inactive throughout.
    for (const Case& c : cases) {
        auto go = SceneObject::Create("Other");
        go->SetActive(false);
        auto p = go->AddComponent<VideoPlayer>();
        p->SetPlayOnAwake(c.playOnAwake);
        if (c.withClip) p->SetClip(clip_);
        go->SetActive(true);
        Frames(3);
        EXPECT_EQ(p->isPlaying(), c.plays) << c.playOnAwake << c.withClip;
        go->SetActive(false);
        EXPECT_FALSE(p->isPlaying()) << "disabling stops";
        EXPECT_EQ(p->frame(), 0);
    }
}

TEST_F(VideoTest, AUrlPlaysTheClipRegisteredForIt) {
    player_->SetSource(VideoSource::Url);
    player_->SetUrl("https://cdn.example/intro.mp4");
    // Registered after the URL was set but before activation, so the player must look the clip up
    // when it starts, not when it is given the URL.
    VideoPlayer::RegisterUrlClip("https://cdn.example/intro.mp4", clip_);
    go_->SetActive(true);
    Frames(3);
    EXPECT_TRUE(player_->isPlaying());
    EXPECT_EQ(player_->playable(), clip_);
    // A URL without a model plays nothing and says so.
    player_->Stop();
    player_->SetUrl("https://cdn.example/none.mp4");
    player_->Play();
    Frame();
    EXPECT_FALSE(player_->isPlaying());
}

TEST_F(VideoTest, TargetCameraAlphaIsClamped) {
    for (auto [in, want] : {std::pair{0.4f, 0.4f}, std::pair{-1.0f, 0.0f}, std::pair{3.0f, 1.0f}}) {
        player_->SetTargetCameraAlpha(in);
        EXPECT_FLOAT_EQ(player_->targetCameraAlpha(), want);
    }
    EXPECT_FALSE(BundleCaching::compressionEnabled() == false) << "the switch starts on";
}

}  // namespace
}  // namespace torvex
