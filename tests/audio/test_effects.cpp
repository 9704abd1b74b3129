// Effects, settings and the listener: the repeat guard, the floor, the mute and the kept pitch
// read from the mix; the timed silence; settings kept across runs; the album texts; the
// listener search.

#include "audio_fixture.h"
#include "platform/engine/ui/Camera.h"

namespace audio_test {
namespace {

using torvex::LogType;

// The effect levels of the fixture's clips.
constexpr float kClick = 0.2f;
constexpr float kPop = 0.3f;

// Three requests in one frame give two sounds, 0.2 from soe_click and 0.3 from soe_pop, so the
// level is 0.5. The guard is held per clip: a second click passing it would make the level 0.7 and
// the count 3, while a guard shared by all clips would drop soe_pop.
TEST_F(AudioManagerTest, EffectsByNameAndByClipWithTheRepeatGuard) {
    Ready();
    AudioManager::PlaySoe("soe_click");
    AudioManager::PlaySoe("soe_click");  // within 0.05 s: dropped
    auto pop = vask::AssetManager::LoadAudioClip("soe_pop");
    ASSERT_TRUE(pop);
    AudioManager::PlaySoe(pop);  // another clip: at once
    Frame();
    EXPECT_NEAR(Level(), kClick + kPop, 1e-4f);
    EXPECT_EQ(AudioManager::soeSource()->oneShotCount(), 2);
    EXPECT_EQ(AudioManager::soeSource()->priority(), AudioManager::SOE_PRIORITY);
    // A frame later (0.25 s) the same clip plays again.
    AudioManager::PlaySoe(pop, 0.5f);
    Frame();
    // The first two sounds last longer than one frame and still play, so the new one adds 0.5 x
    // 0.3 = 0.15 to their 0.5 and the level becomes 0.65.
    EXPECT_NEAR(Level(), kClick + kPop + 0.5f * kPop, 1e-4f);
}

TEST_F(AudioManagerTest, EffectVolumeFloorAndMute) {
    Ready();
    auto click = vask::AssetManager::LoadAudioClip("soe_click");
    // Halving the setting shows that the floor applies to the product of setting and argument. An
    // argument of 0.02 is above 0.01 by itself and would be heard if it were compared alone.
    AudioManager::SetSoeVolume(0.5f);
    struct Case {
        float volume;
        bool mute;
        float heard;
    } cases[] = {
        {0.02f, false, 0.0f},            // 0.5 x 0.02 = 0.01: at the floor, nothing
        {0.03f, false, 0.015f * kClick},  // above it
        {1.0f, true, 0.0f},              // muted: nothing whatever the arguments
        {1.0f, false, 0.5f * kClick},
    };
    // Each row sets the mute itself, so the last row also shows that sound returns after the muted
    // one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        AudioManager::SetSoeMute(c.mute);
        AudioManager::PlaySoe(click, c.volume);
        Frame();
        EXPECT_NEAR(Level(), c.heard, 1e-5f);
        // Stopping drops the rest of the clip, so the next row measures only its own sound.
        AudioManager::StopSoe();
        Frames(1);  // past the repeat guard
    }
}

TEST_F(AudioManagerTest, ThePitchOfAnEffectStaysOnTheEffectSource) {
    Ready();
    auto click = vask::AssetManager::LoadAudioClip("soe_click");  // half a second
    // Pitch 2 uses up the half second of clip in 0.25 s, exactly one frame: the first frame hears
    // it and the second does not.
    AudioManager::PlaySoe(click, 1.0f, 2.0f);
    Frame();
    EXPECT_NEAR(Level(), kClick, 1e-4f);
    Frame();
    EXPECT_EQ(Level(), 0.0f) << "at pitch 2 the half second lasts one quarter";
    EXPECT_FLOAT_EQ(AudioManager::soeSource()->pitch(), 2.0f);
    // A one-shot played straight on the source hears the kept pitch too.
    AudioManager::soeSource()->PlayOneShot(click);
    // The first frame would be heard at either pitch, so only the second one tells them apart. At
    // pitch 1 the clip would still sound there.
    Frame();
    Frame();
    EXPECT_EQ(Level(), 0.0f);
    // Called without a pitch, PlaySoe puts the source back to 1, which makes the second frame
    // audible again.
    AudioManager::PlaySoe(click);
    Frame();
    Frame();
    EXPECT_NEAR(Level(), kClick, 1e-4f) << "back at pitch 1";
}

TEST_F(AudioManagerTest, QuiteSilencesEveryOutputForItsTime) {
    // Both passes matter because the module is disabled while there is no music. In the first pass
    // Quite has to wake it so that the time is counted; in the second it must leave the module
    // running afterwards.
    for (bool music : {false, true}) {
        SCOPED_TRACE(music);
        NewRun();
        auto m = Ready();
        // Another source of the scene, looping.
        auto other = SceneObject::Create("Hum")->AddComponent<AudioSource>();
        auto hum = torvex::AudioClip::Create("hum", 8000, 1, 8000);
        // A constant 0.1 gives the same level wherever the loop stands, so the levels before and
        // after the pause can be compared directly.
        std::vector<float> ones(8000, 0.1f);
        hum->SetData(ones, 0);
        other->SetClip(hum);
        other->SetLoop(true);
        other->Play();
        if (music) {
            AudioManager::PlayBgm("bgm_long", Mode::SingleLoop);
            // The level is read only after the music has settled, since one still changing would
            // not match after the pause.
            ASSERT_GT(UntilSteady(), 0);
        }
        Frame();
        const float before = Level();
        ASSERT_GT(before, 0.0f);
        AudioManager::Quite(2.0f);
        EXPECT_TRUE(m->enabled());
        int silent = 0;
        // On entry Level() still shows the frame before the call, so the second condition keeps
        // the loop going until silence has begun. After that the first audible frame ends it, and
        // a pause that never ends fails at 20 silent frames.
        while (Level() == 0.0f || silent == 0) {
            Frame();
            if (Level() == 0.0f) ++silent;
            ASSERT_LT(silent, 20);
        }
        // At 0.25 s a frame, 2 s means 8 silent frames at least and 9 at most.
        EXPECT_GE(silent * kDt, 2.0f);
        EXPECT_LE(silent * kDt, 2.0f + kDt);
        EXPECT_NEAR(Level(), before, 1e-5f) << "everything goes on where it stood";
        EXPECT_FALSE(AudioListener::pause());
        // The module gets one more frame to go back to sleep once the pause is lifted.
        Frame();
        EXPECT_EQ(m->enabled(), music) << "idle again without music";
    }
}

TEST_F(AudioManagerTest, SettingsComeBackAtTheNextRun) {
    Ready();
    AudioManager::SetSoeMute(true);
    AudioManager::SetSoeVolume(0.3f);
    AudioManager::SetBgmMute(true);
    AudioManager::SetBgmVolume(0.7f);
    // Passing true keeps the stored settings while the static values return to their defaults, so
    // the mute reads false until the module's start loads it.
    NewRun(true);
    EXPECT_FALSE(AudioManager::soeMute()) << "until the module starts";
    Ready();
    EXPECT_TRUE(AudioManager::soeMute());
    EXPECT_FLOAT_EQ(AudioManager::soeVolume(), 0.3f);
    EXPECT_TRUE(AudioManager::bgmMute());
    EXPECT_FLOAT_EQ(AudioManager::bgmVolume(), 0.7f);
    // The stored mute holds from the start: nothing plays until the music is unmuted.
    EXPECT_FALSE(AudioManager::bgmSource()->enabled()) << "music muted";
    // A request made while muted is remembered: unmuting brings in the track without a second
    // PlayBgm.
    AudioManager::PlayBgm("bgm_a", Mode::SingleLoop);
    EXPECT_EQ(Listen(12), "-");
    AudioManager::SetBgmMute(false);
    EXPECT_EQ(Listen(12), "- a");
    EXPECT_NEAR(Level(), 0.7f * kLevelA, 1e-4f);
}

TEST_F(AudioManagerTest, MusicVolumeIsClampedAndZeroPutsTheMusicToSleep) {
    auto m = Ready();
    int bgmEvents = 0;
    int soeEvents = 0;
    AudioManager::onBgmVolumeChange.Add(corelib::Delegate<void()>::Keyed([&] { ++bgmEvents; }, corelib::DelegateKey::Of(&bgmEvents, 0)));
    AudioManager::onSoeVolumeChange.Add(corelib::Delegate<void()>::Keyed([&] { ++soeEvents; }, corelib::DelegateKey::Of(&soeEvents, 0)));
    AudioManager::SetBgmVolume(0.5f);
    AudioManager::SetBgmVolume(1.7f);
    EXPECT_FLOAT_EQ(AudioManager::bgmVolume(), 1.0f);
    AudioManager::SetBgmVolume(1.0f);  // unchanged: nothing
    // Both 0.5 and 1.7 change the value, the latter to 1.0 after clamping. The third call is
    // compared with that clamped value and raises no event.
    EXPECT_EQ(bgmEvents, 2);
    EXPECT_FLOAT_EQ(torvex::PreferenceStore::GetFloat(AudioManager::FN_BGM_VOL), 1.0f);

    AudioManager::PlayBgm("bgm_a", Mode::SingleLoop);
    ASSERT_GT(UntilSteady(), 0);
    // A volume of 0 works like a mute: the source and the module are both disabled within the
    // call, but the current track is remembered.
    AudioManager::SetBgmVolume(0.0f);
    EXPECT_FALSE(AudioManager::bgmSource()->enabled());
    EXPECT_FALSE(m->enabled());
    Frame();
    EXPECT_EQ(Level(), 0.0f);
    AudioManager::SetBgmVolume(0.5f);
    // The setter has to enable both itself, because a disabled module is not stepped and could not
    // wake on its own.
    EXPECT_TRUE(AudioManager::bgmSource()->enabled());
    EXPECT_TRUE(m->enabled());
    Frame();
    EXPECT_EQ(Heard(), "a") << "the track comes back at the new volume";
    EXPECT_NEAR(Level(), 0.5f * kLevelA, 1e-5f);

    AudioManager::SetSoeVolume(-3.0f);
    EXPECT_EQ(AudioManager::soeVolume(), 0.0f);
    AudioManager::SetSoeMute(true);
    AudioManager::SetSoeMute(true);
    // Clamping -3 to 0 gives one event and the first mute gives the other; repeating the mute adds
    // none. Mute changes are thus announced through the volume event.
    EXPECT_EQ(soeEvents, 2);
    EXPECT_EQ(torvex::PreferenceStore::GetInt(AudioManager::FN_SOE_MUTE), 1);
}

TEST_F(AudioManagerTest, AddAlbumChecksItsArgumentsInOrder) {
    struct Case {
        std::optional<std::string> name;
        std::vector<std::string> bgms;
        const char* error;  // nullptr: registered
    } cases[] = {
        {std::nullopt, {"bgm_a"}, "AudioManager.AddAlbum(name, bgms) the arg name can not be null or empty!"},
        {"", {}, "AudioManager.AddAlbum(name, bgms) the arg name can not be null or empty!"},
        {"x", {}, "AudioManager.AddAlbum(name, bgms) the arg bgms can not be null or empty!"},
        {"x", {"", ""}, "AudioManager.AddAlbum(name, bgms) the element of arg bgms is all empty!"},
        {"x", {"", "bgm_a", "", "bgm_b"}, nullptr},
        {"x", {"bgm_c"}, "AudioManager.AddAlbum(name, bgms) the name of album already exists!"},
    };
    // The rows depend on their order: the fifth registers "x", which is why the sixth finds it
    // taken. The second row breaks two rules and reports the name, which is checked first.
    for (const Case& c : cases) {
        log_.clear();
        AudioManager::AddAlbum(c.name, c.bgms);
        if (c.error) EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
        else EXPECT_TRUE(Errors().empty());
    }
    auto album = AudioManager::FindAlbum("x");
    ASSERT_TRUE(album);
    // Empty names are dropped on registration and the rest keep their order.
    EXPECT_EQ(album->bgms, (std::vector<std::string>{"bgm_a", "bgm_b"}));
    EXPECT_EQ(AudioManager::SearchAlbum("BGM_B"), album) << "tracks compare ignoring case";
    EXPECT_FALSE(AudioManager::FindAlbum("X")) << "album names compare exactly";
}

TEST_F(AudioManagerTest, AlbumLookups) {
    AudioManager::Album a;
    a.bgms = {"one", "Two", "three"};
    // The lookup ignores case, so "two" finds "Two" and the track after it is returned. At the
    // last track the flag decides between nothing and a wrap to the first.
    EXPECT_EQ(a.GetNext("two", false), "three");
    EXPECT_EQ(a.GetNext("three", false), std::nullopt);
    EXPECT_EQ(a.GetNext("three", true), "one");
    EXPECT_EQ(a.GetNext("none", true), "one");
    EXPECT_EQ(a.GetNext(std::nullopt, false), std::nullopt);
    // Indexes are clamped to the list: -4 becomes 0 and 9 becomes 2, the last of three.
    EXPECT_EQ(a.Get(-4), "one");
    EXPECT_EQ(a.Get(9), "three");
    EXPECT_TRUE(a.Contains("ONE"));
    EXPECT_FALSE(a.Contains(""));
    AudioManager::Album one;
    one.bgms = {"solo"};
    EXPECT_EQ(one.GetNext("solo", false), std::nullopt);
    EXPECT_EQ(one.GetNext("solo", true), "solo");
    EXPECT_EQ(one.Get(5), "solo");
    AudioManager::Album none;
    // An empty album answers with no value, even when wrapping is asked for.
    EXPECT_EQ(none.GetRandom(), std::nullopt);
    EXPECT_EQ(none.GetNext("x", true), std::nullopt);
}

TEST_F(AudioManagerTest, AListenerIsAddedToTheMainCamerasObjectWhenTheSceneHasNone) {
    // This camera is created first but lacks the main tag, so the test fails if the search simply
    // takes the first camera it meets.
    auto first = SceneObject::Create("First")->AddComponent<torvex::Camera>();
    auto mainGo = SceneObject::Create("MainCam");
    mainGo->SetTag(torvex::Camera::kMainCameraTag);
    mainGo->AddComponent<torvex::Camera>();
    StartModule();
    Frame();
    auto listener = AudioManager::audioListener();
    ASSERT_TRUE(listener);
    EXPECT_EQ(listener->sceneObject(), mainGo.Get());
    EXPECT_EQ(AudioManager::bgmSource()->sceneObject(), mainGo.Get());
    EXPECT_EQ(AudioManager::soeSource()->sceneObject(), mainGo.Get());
    // Music and effects share the object but need separate sources, since pitch, stopping and
    // disabling act on a whole source.
    EXPECT_NE(AudioManager::bgmSource(), AudioManager::soeSource());
    EXPECT_EQ(LogCount(LogType::Warning, "AudioManager need [AudioListener]"), 0u);
}

TEST_F(AudioManagerTest, WithoutListenerOrCameraEffectsAreDroppedAndTheSearchWarns) {
    StartModule();
    Frame();
    EXPECT_GE(LogCount(LogType::Warning, "AudioManager need [AudioListener], But the scene not contain!"), 1u);
    // There is no effect source here, so playing and stopping must both do nothing and log no
    // error.
    AudioManager::PlaySoe(vask::AssetManager::LoadAudioClip("soe_click"));
    AudioManager::StopSoe();
    Frame();
    EXPECT_EQ(Level(), 0.0f);
    EXPECT_TRUE(Errors().empty());
}

// The listener pause always ends: mutes, a volume of 0 and the module's own start leave the
// step running until it lifted the pause, and the module sleeps after that.
TEST_F(AudioManagerTest, APendingPauseKeepsTheStepRunningUntilItEnds) {
    enum class How { Mute, ZeroVolume, BeforeStart };
    for (How how : {How::Mute, How::ZeroVolume, How::BeforeStart}) {
        SCOPED_TRACE(static_cast<int>(how));
        NewRun();
        Ref<AudioManager> m;
        if (how == How::BeforeStart) {
            AddListener();
            m = StartModule();
            // The pause is requested before the module's first frame, so its start finds one
            // pending and must not put the module to sleep yet.
            AudioManager::Quite(1.0f);
            Frame();  // the start
        } else {
            m = Ready();
            AudioManager::Quite(1.0f);
            if (how == How::Mute) AudioManager::SetBgmMute(true);
            else AudioManager::SetBgmVolume(0.0f);
        }
        EXPECT_TRUE(m->enabled());
        EXPECT_TRUE(AudioListener::pause());
        // The pause takes four frames of 0.25 s; the other two leave room for lifting it and going
        // to sleep.
        Frames(6);  // 1.5 s
        EXPECT_FALSE(AudioListener::pause()) << "the pause ended";
        EXPECT_FALSE(m->enabled()) << "then the module sleeps";
    }
}

}  // namespace
}  // namespace audio_test
