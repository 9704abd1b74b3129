// Effect sets and their player: the trimmed-name lookup, plays and shortened one-shots read
// from the recorded mix, the effect settings on the player's source, and loading through the
// asset system from built-in resources.

#include <algorithm>

#include "audio/SoeSet.h"
#include "audio/SoeSetPlayer.h"
#include "audio_fixture.h"
#include "core/ENV.h"
#include "platform/device/AndroidTool.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/BundleBuilder.h"

namespace audio_test {
namespace {

using torvex::AudioClip;
using vask::SoeSet;
using vask::SoeSetPlayer;

constexpr int kRate = 48000;  // the mixer's rate: one clip frame is one mix frame
// Level of the written samples. They go through 16-bit encoding, so the tests compare what is
// heard with a tolerance of 1e-3.
constexpr float kHit = 0.5f;

// Writes a WAV file with one constant level in it. As no sample is zero, the number of non-silent
// mix frames equals the number of clip frames played, which HeardFrames relies on.
void WriteFrames(const fs::path& file, float level, int frames, int channels = 1) {
    torvex::PcmData pcm;
    pcm.channels = channels;
    pcm.frequency = kRate;
    // The length is given per channel: 60,000 frames in stereo are 120,000 samples.
    pcm.samples.assign(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), level);
    const auto bytes = torvex::WavCodec::Encode16(pcm);
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the caller packs the folder.
    std::ofstream(file, std::ios::trunc) << text;
}

// A tiny clip for the lookup tests, where the name and the identity of the clip matter and its
// sound does not.
Ref<AudioClip> Clip(const std::string& name) { return AudioClip::Create(name, 4, 1, kRate); }

// Builds a set in memory, without a bundle. Both fields are filled before the first lookup,
// because the name table is built once from them.
Ref<SoeSet> SetOf(int namePart, std::vector<Ref<AudioClip>> clips) {
    auto s = torvex::DataObject::CreateInstance<SoeSet>();
    s->mNamePart = namePart;
    s->mClips = std::move(clips);
    return s;
}

// Adds real assets to the audio fixture: SetUp writes constant-level WAV files and packs them into
// two bundles, MakePlayer loads a set from them, and HeardFrames counts what a play leaves in the
// mix.
class SoeSetTest : public AudioManagerTest {
protected:
    void SetUp() override {
        // The base comes first: root_, used below for the source folder and the bundles, belongs
        // to it.
        AudioManagerTest::SetUp();
        device::AndroidTool::Install();
        vask::ENV::Reset();
        vask::ENV::SetStreamAssetPath(std::nullopt);
        const fs::path src = root_ / "src";
        // The lengths serve the shortening tests: 30,000 divides evenly by a speed of 3, 150,000
        // and the stereo clip are too long for the player's buffer, and 2 frames shortened by 3
        // leave nothing.
        WriteFrames(src / "len_30k.wav", kHit, 30000);
        WriteFrames(src / "len_150k.wav", kHit, 150000);
        WriteFrames(src / "len_2.wav", kHit, 2);
        WriteFrames(src / "len_stereo.wav", kHit, 60000, 2);
        // Tests address these clips by index. The "none" at index 1 is an empty slot that still
        // counts, so len_150k is at index 2 and the set has five entries.
        WriteBundle(src, "soe_set_len",
                    "class = \"SoeSet\"\n"
                    "mClips = [@\"len_30k\", none, @\"len_150k\", @\"len_2\", @\"len_stereo\"]\n");
        // The name part of 1 tells this set from the first, for the test that replaces one by the
        // other.
        WriteBundle(src, "soe_set_other", "class = \"SoeSet\"\nmNamePart = 1\nmClips = [@\"len_2\"]\n");
    }

    // A packaged bundle of the clips in `src` and a set entry named after the bundle.
    void WriteBundle(const fs::path& src, const std::string& name, const std::string& set) {
        WriteText(src / (name + ".data"), set);
        auto contents = torvex::BundleBuilder::FromFolder(src, name);
        torvex::BundleBuilder::WriteFile(root_ / "packaged" / (name + ".torvex3d"),
                                         torvex::BundleBuilder::Build(contents, std::nullopt));
        // Both bundles are packed from the same folder, so the entry of this set has to go before
        // the next one is packed.
        fs::remove(src / (name + ".data"));
    }
    void TearDown() override {
        AudioManagerTest::TearDown();
        vask::ENV::Reset();
    }

    // A player on an object with an audio source; the set loaded at once when named.
    Ref<SoeSetPlayer> MakePlayer(const std::string& set = "soe_set_len") {
        auto o = SceneObject::Create("Soe");
        // Without play-on-awake, isPlaying turns true just for plays that a test asks for. The
        // source is added before the player, so that it is there when the player needs it.
        o->AddComponent<AudioSource>()->SetPlayOnAwake(false);
        auto p = o->AddComponent<SoeSetPlayer>();
        if (!set.empty()) p->LoadImmediate(set);
        return p;
    }

    // Stereo mix frames with sound over the next `frames` frames.
    int HeardFrames(int frames) {
        // Switching the recording off and on starts a new one, so sound from earlier frames is not
        // counted.
        AudioMixer::SetRecording(false);
        AudioMixer::SetRecording(true);
        Frames(frames);
        const auto& rec = AudioMixer::recorded();
        int n = 0;
        // The mix is interleaved, left then right, so a step of 2 looks at the left sample of each
        // pair. One engine frame of 0.25 s gives 12,000 mix frames; callers must pass enough of
        // them for the whole clip, such as 4 for 30,000.
        for (std::size_t i = 0; i + 1 < rec.size(); i += 2)
            if (rec[i] != 0.0f) ++n;
        return n;
    }
};

// A positive name part drops that many leading pieces between underscores, a negative one drops
// trailing pieces. Asking for more than there are keeps the whole name, as 3 on "atk_hit_01" does.
// An underscore at the very start does not split, so "_hit" stays, while one at the end does:
// "hit_" becomes "hit" or, from the front, the empty key.
TEST_F(SoeSetTest, TrimmedNamesFindTheClip) {
    struct Case {
        int namePart;
        const char* clip;
        const char* key;
    } cases[] = {
        {0, "atk_hit_01", "atk_hit_01"}, {1, "atk_hit_01", "hit_01"}, {2, "atk_hit_01", "01"},
        {3, "atk_hit_01", "atk_hit_01"}, {-1, "atk_hit_01", "atk_hit"}, {-2, "atk_hit_01", "atk"},
        {-3, "atk_hit_01", "atk_hit_01"}, {1, "_hit", "_hit"}, {-1, "_hit", "_hit"},
        {-1, "hit_", "hit"}, {1, "hit_", ""}, {1, "hit", "hit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.namePart) + " " + c.clip);
        auto clip = Clip(c.clip);
        auto set = SetOf(c.namePart, {clip});
        EXPECT_EQ(set->Trim(c.clip), c.key);
        EXPECT_EQ(set->Get(std::string(c.key)).Get(), clip.Get());
        // Where trimming changed the name, the full name must no longer find the clip.
        if (std::string(c.key) != c.clip) {
            EXPECT_FALSE(set->Get(std::string(c.clip)));
        }
    }
}

TEST_F(SoeSetTest, EveryClipTrimmedTheSameWayAndTheLaterDuplicateWins) {
    auto a = Clip("atk_hit_01");
    auto b = Clip("def_hit_01");
    auto c = Clip("atk_miss");
    // With a name part of 1 both a and b get the key "hit_01". The null slot is skipped when the
    // names are gathered but counts for Count and for the index.
    auto set = SetOf(1, {a, nullptr, c, b});
    EXPECT_EQ(set->Count(), 4);
    EXPECT_EQ(set->Get(std::string("hit_01")).Get(), b.Get());  // the later one
    EXPECT_EQ(set->Get(std::string("miss")).Get(), c.Get());   // built once, every clip trimmed
    EXPECT_FALSE(set->Get(std::string("Miss")));                // case matters
    EXPECT_FALSE(set->Get(std::nullopt));
    // The index ignores the keys: a is still reached at 0, though its name now leads to b.
    EXPECT_EQ(set->Get(0).Get(), a.Get());
    EXPECT_FALSE(set->Get(1));
    EXPECT_FALSE(set->Get(-1));
    EXPECT_FALSE(set->Get(set->Count()));
    auto empty = SetOf(0, {});
    EXPECT_FALSE(empty->Get(0));
    EXPECT_FALSE(empty->Get(std::string("x")));
    EXPECT_EQ(empty->Count(), 0);
}

// A speed above 1 shortens a play by name to length / speed, so 30,000 frames at 3 give 10,000.
// Speeds of 1, 0 and -1 leave the clip whole, and a play by index does not use the speed at all.
TEST_F(SoeSetTest, ShortenedOneShotsAreHeardForTheirShareOfTheClip) {
    Ready();
    auto p = MakePlayer();
    ASSERT_TRUE(p->soeSet());
    struct Case {
        int speed;
        bool byIndex;
        int heard;
    } cases[] = {
        {3, false, 10000}, {1, false, 30000}, {0, false, 30000}, {-1, false, 30000}, {3, true, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + (c.byIndex ? " by index" : " by name"));
        p->speed = c.speed;
        if (c.byIndex) p->PlayOnce(0);
        else p->PlayOnce(std::string("len_30k"));
        EXPECT_EQ(HeardFrames(4), c.heard);
        // Shortening must not change the loudness: the peak stays at the level written to the
        // file.
        EXPECT_NEAR(*std::max_element(AudioMixer::recorded().begin(), AudioMixer::recorded().end()), kHit, 1e-3f);
    }
    // The shortened copy came through the reusable buffer.
    EXPECT_NEAR(p->samples()[0], kHit, 1e-3f);
    EXPECT_EQ(p->samples().size(), static_cast<std::size_t>(SoeSetPlayer::maxLen));
}

TEST_F(SoeSetTest, AClipLongerThanTheBufferUsesOneOfItsOwn) {
    Ready();
    auto p = MakePlayer();
    // The address of the reusable buffer, to show below that a long clip neither replaces nor
    // resizes it.
    const float* kept = p->samples().data();
    p->speed = 2;
    p->PlayOnce(std::string("len_150k"));
    // 150,000 / 2 = 75,000 mix frames, which fit in the 96,000 that eight engine frames record.
    EXPECT_EQ(HeardFrames(8), 75000);
    EXPECT_EQ(p->samples().data(), kept);
    EXPECT_EQ(p->samples().size(), static_cast<std::size_t>(SoeSetPlayer::maxLen));
    // Still all zeros: the long clip did not pass through the shared buffer.
    EXPECT_TRUE(std::all_of(p->samples().begin(), p->samples().end(), [](float v) { return v == 0.0f; }));
    // Two channels of 60,000 frames do not fit the buffer either; both halves are heard.
    p->PlayOnce(std::string("len_stereo"));
    EXPECT_EQ(HeardFrames(4), 30000);
    const auto& rec = AudioMixer::recorded();
    // HeardFrames looks at the left channel alone. This is the right sample of the last frame
    // heard, number 29,999, so it shows that the second channel lasts as long as the first.
    EXPECT_NEAR(rec[2 * 29999 + 1], kHit, 1e-3f);
}

TEST_F(SoeSetTest, AOneShotShorterThanOneFramePlaysNothing) {
    Ready();
    auto p = MakePlayer();
    p->speed = 3;
    // 2 / 3 is 0 in whole frames, so no one-shot may be started on the source.
    p->PlayOnce(std::string("len_2"));
    EXPECT_EQ(p->audio()->oneShotCount(), 0);
    EXPECT_EQ(HeardFrames(1), 0);
}

TEST_F(SoeSetTest, PlayReplacesTheSourcesClipAndUnknownsAreSilent) {
    Ready();
    auto p = MakePlayer();
    p->Play(std::string("len_30k"));
    EXPECT_EQ(p->audio()->clip()->name(), "len_30k");
    EXPECT_TRUE(p->audio()->isPlaying());
    p->Play(2);
    EXPECT_EQ(p->audio()->clip()->name(), "len_150k");
    // Stopped first, so that isPlaying can only be true below if one of the unknown requests
    // started something.
    p->audio()->Stop();
    // Index 1 is the empty slot; the other two lie outside the set.
    for (int i : {1, -1, 99}) p->Play(i);
    p->Play(std::string("nope"));
    p->Play(std::nullopt);
    p->PlayOnce(std::string("nope"));
    p->PlayOnce(1);
    EXPECT_FALSE(p->audio()->isPlaying());
    // No source on the object, or no set: nothing, and no failure.
    auto bare = SceneObject::Create("Bare")->AddComponent<SoeSetPlayer>();
    bare->LoadImmediate("soe_set_len");
    bare->Play(0);
    bare->PlayOnce(std::string("len_30k"));
    auto none = MakePlayer("");
    none->Play(0);
    EXPECT_FALSE(none->audio()->isPlaying());
}

TEST_F(SoeSetTest, TheSourceFollowsTheEffectSettingsWhileEnabled) {
    Ready();
    auto p = MakePlayer();
    AudioManager::SetSoeVolume(0.5f);
    // No frame has run since the call: the setting reaches the source at once.
    EXPECT_FLOAT_EQ(p->audio()->volume(), 0.5f);
    AudioManager::SetSoeMute(true);
    // Muting disables the source and leaves its volume alone, and plays requested meanwhile are
    // dropped, not kept for later.
    EXPECT_FALSE(p->audio()->enabled());
    p->Play(0);
    p->PlayOnce(0);
    EXPECT_FALSE(p->audio()->isPlaying());
    EXPECT_EQ(p->audio()->oneShotCount(), 0);
    AudioManager::SetSoeMute(false);
    EXPECT_TRUE(p->audio()->enabled());
    p->PlayOnce(0);
    Frame();
    // The effect volume counts twice for a one-shot, once on the source and once as the scale of
    // the play: 0.5 * 0.5 * 0.5 = 0.125.
    EXPECT_NEAR(Level(), 0.5f * 0.5f * kHit, 1e-3f);  // source volume times the scale
    // Disabled, it no longer follows.
    p->SetEnabled(false);
    AudioManager::SetSoeVolume(0.25f);
    EXPECT_FLOAT_EQ(p->audio()->volume(), 0.5f);
    p->SetEnabled(true);
    // Enabling the player again picks up the setting that it missed while disabled.
    EXPECT_FLOAT_EQ(p->audio()->volume(), 0.25f);
}

TEST_F(SoeSetTest, LoadingKeepsTheLoadedSetUntilANewOneCompletes) {
    Ready();
    auto p = MakePlayer();
    auto first = p->soeSet();
    // Kept by the test, so that Contains can still be asked about this asset after the player has
    // let go of it.
    auto held = p->asset();
    ASSERT_TRUE(held);
    EXPECT_TRUE(p->Contains(held.get()));
    // An empty name releases the asset but leaves the set and its name in place, so the player can
    // still play.
    p->Load("");
    EXPECT_FALSE(p->asset());
    EXPECT_FALSE(p->Contains(held.get()));
    EXPECT_EQ(p->soeSetName(), "soe_set_len");
    p->Play(0);
    EXPECT_TRUE(p->audio()->isPlaying());
    // Asynchronous: the old set plays until the new one is there.
    p->Load(std::string("soe_set_other"));
    EXPECT_EQ(p->soeSetName(), "soe_set_other");
    EXPECT_EQ(p->soeSet().Get(), first.Get());
    // Waits frame by frame until the set changes, with a limit of 20 so that a load that never
    // completes fails the asserts below instead of hanging.
    for (int i = 0; i < 20 && p->soeSet().Get() == first.Get(); ++i) Frame();
    ASSERT_TRUE(p->soeSet());
    EXPECT_NE(p->soeSet().Get(), first.Get());
    EXPECT_EQ(p->soeSet()->mNamePart, 1);
    EXPECT_TRUE(p->isDone() || !p->asset() || p->asset()->isDone());
    // A set that does not exist leaves none.
    p->LoadImmediate(std::string("soe_set_missing"));
    EXPECT_FALSE(p->soeSet());
}

TEST_F(SoeSetTest, StartLoadsTheNamedSet) {
    Ready();
    for (bool immediate : {true, false}) {
        SCOPED_TRACE(immediate);
        auto o = SceneObject::Create("Soe");
        // Inactive while the components are added and the fields filled, so that the start, which
        // reads the name and the immediate flag, comes with the activation below.
        o->SetActive(false);
        o->AddComponent<AudioSource>();
        auto p = o->AddComponent<SoeSetPlayer>();
        p->mSoeSetName = "soe_set_len";
        p->mImmediate = immediate;
        o->SetActive(true);
        // An immediate load is there after the first frame; the asynchronous one gets ten.
        Frames(immediate ? 1 : 10);
        ASSERT_TRUE(p->soeSet());
        EXPECT_EQ(p->soeSet()->Count(), 5);
        // Destroyed, it lets go of the set.
        auto asset = p->asset();
        ASSERT_TRUE(asset);
        torvex::Destroy(o);
        Frame();
        EXPECT_FALSE(asset->hasLoader());
    }
}

}  // namespace
}  // namespace audio_test
