// Music: the five modes at a track's end, switches with their fades, clips whose name is not
// the track's, and the requests that the state machine takes as they come.

#include "audio_fixture.h"

namespace audio_test {
namespace {

using torvex::LogType;

// Listen returns what was heard as one string, with "-" for silence and the track's letter for
// music, so "- a -" is silence, bgm_a, silence. Each row starts with NewRun, so an album
// registered by one row cannot change the next.
TEST_F(AudioManagerTest, EachModeAtTheEndOfATrack) {
    struct Case {
        const char* what;
        std::vector<std::string> album;  // registered as "alb" when not empty
        const char* first;
        Mode mode;
        const char* heard;  // what the next 80 frames (20 s) carry
    } cases[] = {
        {"single once stops", {"bgm_a", "bgm_b"}, "bgm_a", Mode::SingleOnce, "- a -"},
        {"single loop replays", {}, "bgm_a", Mode::SingleLoop, "- a - a - a"},
        {"album once stops after the last", {"bgm_a", "bgm_b"}, "bgm_a", Mode::AlbumOnce, "- a - b -"},
        {"album loop goes round", {"bgm_a", "bgm_b"}, "bgm_a", Mode::AlbumLoop, "- a - b - a - b"},
        {"a one-track album repeats", {"bgm_a"}, "bgm_a", Mode::AlbumLoop, "- a - a - a"},
        {"a track in no album plays once", {"bgm_b"}, "bgm_a", Mode::AlbumLoop, "- a -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewRun();
        auto m = Ready();
        // PlayBgm below gets no album name, so in the album modes the album has to be found from
        // the track itself. The last row shows the other side: "alb" holds just bgm_b, so bgm_a in
        // AlbumLoop has no album to go on with and plays once.
        if (!c.album.empty()) AudioManager::AddAlbum("alb", c.album);
        AudioManager::PlayBgm(c.first, c.mode);
        const std::string heard = Listen(80);
        // Compared as a prefix, because a looping row may go on past its pattern within the 80
        // frames.
        EXPECT_EQ(heard.substr(0, std::string(c.heard).size()), c.heard) << heard;
        // A pattern that ends in silence means that the music is over, so here the whole string
        // has to match. A further track after the last "-" would pass the prefix check but fail
        // this one.
        if (std::string(c.heard).back() == '-') {
            EXPECT_EQ(heard, c.heard);
            EXPECT_FALSE(m->enabled()) << "idle once no music is wanted";
            EXPECT_FALSE(m->curBgm());
        }
    }
}

TEST_F(AudioManagerTest, AlbumRandomPlaysTracksOfTheAlbum) {
    auto m = Ready();
    AudioManager::AddAlbum("alb", {"bgm_b", "bgm_c"});
    AudioManager::PlayBgm("bgm_a", "alb", Mode::AlbumRandom);  // the first track need not be in it
    const std::string heard = Listen(120);
    ASSERT_EQ(heard.substr(0, 6), "- a - ");
    // The first six characters, "- a - ", are checked above. After them bgm_a must not come back,
    // since it is not in the album.
    for (char ch : heard.substr(6))
        if (ch != ' ' && ch != '-') {
            EXPECT_TRUE(ch == 'b' || ch == 'c') << heard;
        }
    // The names have one letter, so n segments take 2n - 1 characters: "- a - b - c - b" is eight
    // segments and 15 characters.
    EXPECT_GE(heard.size(), 14u) << "at least two tracks after the first: " << heard;
    EXPECT_TRUE(m->enabled());
}

// After a track has stopped, its clip is still on the source. A new request for it is then handled
// as if the track had just ended, so the requested mode picks what follows: nothing for
// SingleOnce, bgm_a again for SingleLoop, the album's next track bgm_b for AlbumOnce.
TEST_F(AudioManagerTest, ARequestForTheStoppedTrackStillOnTheSourceCountsAsItsEnd) {
    struct Case {
        Mode mode;
        const char* heard;
    } cases[] = {
        {Mode::SingleOnce, "-"},
        {Mode::SingleLoop, "- a"},
        {Mode::AlbumOnce, "- b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        NewRun();
        auto m = Ready();
        AudioManager::AddAlbum("alb", {"bgm_a", "bgm_b"});
        AudioManager::PlayBgm("bgm_a", Mode::SingleOnce);
        // Long enough for bgm_a to play out. The asserts below establish the state under test:
        // module disabled, clip still set, source not playing.
        Listen(30);
        ASSERT_FALSE(m->enabled());
        ASSERT_EQ(AudioManager::bgmSource()->clip()->name(), "bgm_a") << "the clip stays on the source";
        ASSERT_FALSE(AudioManager::bgmSource()->isPlaying());
        AudioManager::PlayBgm("bgm_a", c.mode);
        EXPECT_EQ(Listen(12), c.heard);
    }
}

TEST_F(AudioManagerTest, ASwitchFadesOutWithinTwoAndAHalfSecondsThenFadesInToTheMusicVolume) {
    // The second pass sets the time scale to 0, as in a paused game, and expects the same frame
    // counts: the fades must not run on scaled time.
    for (float timeScale : {1.0f, 0.0f}) {
        SCOPED_TRACE(timeScale);
        NewRun();
        auto m = Ready();
        AudioManager::PlayBgm("bgm_long", Mode::SingleLoop);
        // The volume checks below need a finished fade in; during one, the source would not be at
        // the full volume.
        ASSERT_GT(UntilSteady(), 0);
        ASSERT_FLOAT_EQ(AudioManager::bgmSource()->volume(), 1.0f);
        torvex::Time::SetTimeScale(timeScale);
        AudioManager::SetBgmVolume(0.6f);
        EXPECT_FLOAT_EQ(AudioManager::bgmSource()->volume(), 0.6f) << "steady music follows the volume at once";
        // Back to 1, so that the old track is at kLevelA again when the switch starts. The fade
        // loop below counts frames by comparing with that level.
        AudioManager::SetBgmVolume(1.0f);

        AudioManager::PlayBgm("bgm_b", "", Mode::SingleLoop);
        // One frame lets the module take up the request and enter the fade out.
        Frame();
        ASSERT_EQ(m->bgmStatus(), AudioManager::BGM_ST_OUT);
        AudioManager::SetBgmVolume(0.8f);  // while fading: the fade in goes to the new volume
        // Frames in which the old track is heard below its full level: the fade out.
        int fading = 0;
        float previous = kLevelA;
        // The i == 0 term forces at least one frame, whatever is heard at the start. The assert on
        // i ends the loop if the old track never falls silent.
        for (int i = 0; Heard() != "-" || i == 0; ++i) {
            Frame();
            if (Heard() == "long" && Level() < kLevelA) {
                ++fading;
                EXPECT_LT(Level(), previous) << "falls frame by frame";
            }
            previous = Level();
            ASSERT_LT(i, 20);
        }
        // A frame is 0.25 s, so ten fading frames make exactly 2.5 s. Together with the lower
        // bound of nine (2.25 s) this allows 9 or 10 frames and rules out an abrupt cut.
        EXPECT_LE(fading * kDt, 2.5f + 1e-4f) << "the fade out lasts at most 2.5 s";
        EXPECT_GE(fading, 9);
        float volume = 0;
        int frames = 0;
        // Two conditions end the wait: the new track is heard and the status is back to
        // BGM_ST_DEF. The first alone would stop in the middle of the fade in.
        while (Heard() != "b" || m->bgmStatus() != AudioManager::BGM_ST_DEF) {
            Frame();
            if (Heard() == "b") {
                EXPECT_GE(AudioManager::bgmSource()->volume(), volume - 1e-5f) << "rises frame by frame";
                volume = AudioManager::bgmSource()->volume();
            }
            ASSERT_LT(++frames, 20);
        }
        EXPECT_FLOAT_EQ(AudioManager::bgmSource()->volume(), 0.8f);
        EXPECT_NEAR(Level(), 0.8f * kLevelB, 1e-4f);
        // The time scale is static state of the engine, so the zero of the second pass is undone
        // here.
        torvex::Time::SetTimeScale(1.0f);
    }
}

TEST_F(AudioManagerTest, AClipNamedOtherThanItsTrackIsSkippedAndTheSameNextTrackStopsTheMusic) {
    // The next track of the album plays.
    {
        Ready();
        // Renames the loaded clip, so that the music code finds "other" where it asked for bgm_c.
        vask::AssetManager::LoadAsset("bgm_c")->audio()->SetName("other");
        AudioManager::AddAlbum("alb", {"bgm_c", "bgm_b"});
        AudioManager::PlayAlbum("alb", Mode::AlbumLoop);
        // bgm_c is first in the album but is never heard: the mismatch moves on to bgm_b without
        // sounding the wrong clip.
        EXPECT_EQ(Listen(12), "- b");
        EXPECT_EQ(LogCount(LogType::Warning, "Load Bgm: [other] not match current: [bgm_c]"), 1u);
        EXPECT_TRUE(Errors().empty());
    }
    // The next track is the same one: the music stops.
    {
        NewRun();
        auto m = Ready();
        vask::AssetManager::LoadAsset("bgm_c")->audio()->SetName("other");
        // With a single track AlbumLoop picks bgm_c again as its successor. Trying it again would
        // fail the same way without end, so the music stops with an error instead of a warning
        // alone.
        AudioManager::AddAlbum("one", {"bgm_c"});
        AudioManager::PlayAlbum("one", Mode::AlbumLoop);
        EXPECT_EQ(Listen(12), "-");
        EXPECT_EQ(LogCount(LogType::Warning, "Load Bgm: [other] not match current: [bgm_c]"), 1u);
        EXPECT_EQ(Errors(), std::vector<std::string>{"Load Bgm failed and can not change next bgm, bgm force stoped"});
        EXPECT_FALSE(m->curBgm());
        EXPECT_FALSE(m->enabled());
    }
    // A track that does not load at all counts the same.
    {
        NewRun();
        Ready();
        AudioManager::AddAlbum("alb", {"bgm_missing", "bgm_a"});
        // With no clip there is no name to compare, which shows as [null] in the warning; the
        // album then advances to bgm_a as after a mismatch.
        AudioManager::PlayAlbum("alb", Mode::AlbumOnce);
        EXPECT_EQ(Listen(12), "- a");
        EXPECT_EQ(LogCount(LogType::Warning, "Load Bgm: [null] not match current: [bgm_missing]"), 1u);
    }
}

TEST_F(AudioManagerTest, RequestingTheTrackThatFadesInEndsTheFadeWhereItStands) {
    auto m = Ready();
    AudioManager::PlayBgm("bgm_a", Mode::SingleLoop);
    while (m->bgmStatus() != AudioManager::BGM_ST_IN || AudioManager::bgmSource()->volume() < 0.3f) Frame();
    const float partial = AudioManager::bgmSource()->volume();
    // The fade must still be under way here, or the volume kept below would prove nothing.
    ASSERT_LT(partial, 0.99f);
    AudioManager::PlayBgm("bgm_a", Mode::SingleLoop);
    // Eight frames are 2 s, time in which a fade still running would have raised the volume
    // further.
    Frames(8);
    EXPECT_EQ(m->bgmStatus(), AudioManager::BGM_ST_DEF);
    EXPECT_FLOAT_EQ(AudioManager::bgmSource()->volume(), partial) << "kept as it was";
    EXPECT_EQ(Heard(), "a");
}

// The request is kept while the module is disabled, but it does not enable the module for good:
// the start that follows disables it again. Setting the volume enables it, and the kept request
// then plays.
TEST_F(AudioManagerTest, ARequestBeforeTheStartWaitsForTheNextEnablingCall) {
    AddListener();
    auto m = StartModule();
    AudioManager::PlayBgm("bgm_a", Mode::SingleLoop);
    EXPECT_EQ(Listen(8), "-") << "the start disabled the module";
    EXPECT_FALSE(m->enabled());
    AudioManager::SetBgmVolume(0.9f);
    EXPECT_EQ(Listen(8), "- a");
}

TEST_F(AudioManagerTest, PlayRequestsReportTheirErrors) {
    // Before the module exists.
    AudioManager::PlayBgm("bgm_a", Mode::SingleOnce);
    AudioManager::PlayAlbum("alb", Mode::AlbumLoop);
    AudioManager::Quite(1.0f);
    EXPECT_EQ(LogCount(LogType::Error, "AudioManager not init, you must Invoke AudioManager.Init() first!"), 3u);
    auto m = Ready();
    // Drops the three errors from above, so that Errors() below lists just the calls that follow,
    // in their order.
    log_.clear();
    AudioManager::PlayBgm(std::nullopt, Mode::SingleOnce);
    AudioManager::PlayBgm("", "alb", Mode::SingleOnce);
    AudioManager::PlayAlbum("", Mode::AlbumLoop);
    AudioManager::PlayAlbum("nope", Mode::AlbumLoop);
    // Goes to the instance directly, past the static functions, and so meets the check that Play
    // has of its own.
    m->Play("", nullptr, Mode::SingleOnce);
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "AudioManager.PlayBgm(bgmName, mode) the arg bgmName can not be null or empty!",
                            "AudioManager.PlayBgm(bgmName, albumName, mode) the arg bgmName can not be null or empty!",
                            "AudioManager.PlayAlbum(albumName, mode) the arg albumName can not be null or empty!",
                            "AudioManager.PlayAlbum(albumName, mode) the album[nope] not exists!",
                            "AudioManager play bgm then name can not be null or empty",
                        }));
    // A refused request must not wake the module.
    EXPECT_FALSE(m->enabled());
    // A missing album is a warning: the track plays without one.
    AudioManager::PlayBgm("bgm_a", "nope", Mode::AlbumLoop);
    EXPECT_EQ(LogCount(LogType::Warning, "AudioManager.PlayBgm(bgmName, albumName, mode) the album[nope] not exists!"), 1u);
    EXPECT_FALSE(m->curAlbum());
    // The mode asks for a loop, but without an album there is no next track, so bgm_a plays once.
    EXPECT_EQ(Listen(30), "- a -");
}

}  // namespace
}  // namespace audio_test
