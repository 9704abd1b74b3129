// Clips, sources, the listener and the mix, stepped frame by frame.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/audio/Audio.h"
#include "platform/engine/assets/WavCodec.h"
#include "support/SteppedPlayer.h"

namespace torvex {
namespace {

// Plays generated clips through audio sources and checks the mixed output sample by sample. The
// clips mostly hold one constant value, so the level found in the mix directly shows which gains
// were applied. A test sets up a source, calls Frame to advance the player by this step, and then
// reads the block that was just mixed, 4800 stereo frames at 48 kHz. The listener's pause and
// volume and the mixer's recording are set through static calls and act on the whole mix, not on
// one source.
constexpr float kStep = 0.1f;  // 4800 output frames per frame

// Equal neighbours stay equal under linear interpolation, so the value survives resampling and
// pitch changes. Frames are counted per channel; the buffer therefore holds frames times channels
// values. The defaults give one second of mono.
Ref<AudioClip> ConstantClip(float value, int frames = 48000, int channels = 1, int frequency = 48000) {
    auto clip = AudioClip::Create("constant", frames, channels, frequency);
    std::vector<float> v(static_cast<std::size_t>(frames) * channels, value);
    clip->SetData(v, 0);
    return clip;
}

// Largest absolute value, so negative samples count too. An empty block gives 0, and a result of 0
// otherwise means that every sample was silent.
float Peak(std::span<const float> s) {
    float p = 0;
    for (float x : s) p = std::max(p, std::fabs(x));
    return p;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto go = SceneObject::Create("Listener");
        // The mix is silent without an active listener, so the fixture provides one for every
        // test.
        listener_ = go->AddComponent<AudioListener>();
        source_ = SceneObject::Create("Speaker")->AddComponent<AudioSource>();
    }
    void Frame() { sp_.Frame(kStep); }
    // A view, not a copy: ask for it again after each Frame.
    std::span<const float> Mix() { return AudioMixer::lastMix(); }

    // Declared first, so it is constructed before the two handles and destroyed after them.
    vask::test::SteppedPlayer sp_;
    Ref<AudioListener> listener_;
    Ref<AudioSource> source_;
};

// ---------------------------------------------------------------------------------------------
// Clips

TEST(AudioClipData, CopiesTheSmallerOfBufferAndClipWithoutWrapping) {
    vask::test::SteppedPlayer sp;
    auto clip = AudioClip::Create("c", 4, 2, 8000);  // 8 values
    const std::vector<float> ramp = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(clip->SetData(ramp, 0));  // longer than the clip: the first 8 go in
    // Buffer sizes count values but offsets count frames. With two channels, offset 2 starts at
    // value index 4, which holds 5.
    struct Case {
        std::size_t buffer;
        int offset;
        std::vector<float> want;  // -1: untouched
    } cases[] = {
        {10, 0, {1, 2, 3, 4, 5, 6, 7, 8, -1, -1}},  // longer buffer: the rest stays
        {3, 0, {1, 2, 3}},                          // shorter buffer
        {6, 2, {5, 6, 7, 8, -1, -1}},               // from frame 2, no wrap to the start
        {2, 4, {-1, -1}},                           // at the end: nothing
    };
    for (const Case& c : cases) {
        std::vector<float> out(c.buffer, -1.0f);
        // Offset 4 is exactly the end of the clip and still succeeds, copying nothing; 5 and -1
        // lie outside and return false.
        ASSERT_TRUE(clip->GetData(out, c.offset));
        EXPECT_EQ(out, c.want) << "buffer " << c.buffer << " offset " << c.offset;
    }
    std::vector<float> out(2);
    EXPECT_FALSE(clip->GetData(out, 5));
    EXPECT_FALSE(clip->GetData(out, -1));

    const std::vector<float> two = {-1, -2};
    // Frame 3 begins at value index 6, so the two values replace the 7 and the 8 and everything
    // before them stays.
    ASSERT_TRUE(clip->SetData(two, 3));  // the last frame only
    std::vector<float> all(8);
    clip->GetData(all, 0);
    EXPECT_EQ(all, (std::vector<float>{1, 2, 3, 4, 5, 6, -1, -2}));
    ASSERT_TRUE(clip->SetData(ramp, 3));  // longer than what is left: two values
    clip->GetData(all, 0);
    EXPECT_EQ(all, (std::vector<float>{1, 2, 3, 4, 5, 6, 1, 2}));
}

TEST(AudioClipData, CreateRefusesZeroFrames) {
    vask::test::SteppedPlayer sp;
    EXPECT_THROW(AudioClip::Create("empty", 0, 1, 44100), corelib::ArgumentException);
    auto clip = AudioClip::Create("one", 22050, 2, 44100);
    EXPECT_EQ(clip->samples(), 22050);
    EXPECT_EQ(clip->channels(), 2);
    // Length is frames over frequency, 22050 / 44100 = 0.5 s; the channel count plays no part.
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
}

// ---------------------------------------------------------------------------------------------
// Sources

TEST_F(AudioTest, OneShotKeepsPlayingAfterItsClipIsDestroyed) {
    auto clip = ConstantClip(0.5f);
    source_->PlayOneShot(clip, 1.0f);
    Frame();
    EXPECT_FLOAT_EQ(Mix()[0], 0.5f);
    // Destruction is deferred: the handle turns empty only once the next frame has ended. The
    // sound goes on regardless, so a playing one-shot must not depend on the clip object being
    // alive.
    Destroy(clip.Get(), 0.0f);
    Frame();  // the clip goes at the end of this frame
    Frame();
    EXPECT_FALSE(clip);
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_FLOAT_EQ(Mix()[0], 0.5f);
    EXPECT_FLOAT_EQ(Mix()[Mix().size() - 1], 0.5f);
}

TEST_F(AudioTest, OneShotIsHeardAtVolumeTimesScale) {
    source_->SetVolume(0.5f);
    source_->PlayOneShot(ConstantClip(0.8f), 0.5f);
    Frame();
    // Clip value, source volume and one-shot scale multiply: 0.8 * 0.5 * 0.5 = 0.2.
    EXPECT_FLOAT_EQ(Peak(Mix()), 0.2f);
}

TEST_F(AudioTest, PlayPauseResumeAndStopEndingOneShots) {
    // Three seconds long, so the clip cannot run out during the few frames of this test.
    source_->SetClip(ConstantClip(0.25f, 48000 * 3));
    EXPECT_FALSE(source_->isPlaying());
    source_->Play();
    EXPECT_TRUE(source_->isPlaying());
    Frame();
    EXPECT_NEAR(source_->time(), 0.1f, 1e-6);
    EXPECT_FLOAT_EQ(Peak(Mix()), 0.25f);

    source_->Pause();
    EXPECT_FALSE(source_->isPlaying());
    Frame();
    Frame();
    EXPECT_EQ(Peak(Mix()), 0.0f);
    EXPECT_NEAR(source_->time(), 0.1f, 1e-6);  // held

    source_->UnPause();
    EXPECT_TRUE(source_->isPlaying());
    Frame();
    EXPECT_NEAR(source_->time(), 0.2f, 1e-6);

    source_->PlayOneShot(ConstantClip(0.25f, 48000 * 3));
    Frame();
    // The one-shot is added to the resumed clip: 0.25 + 0.25 = 0.5. Stop then ends both, not just
    // the main clip.
    EXPECT_FLOAT_EQ(Peak(Mix()), 0.5f);
    source_->Stop();
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_EQ(source_->oneShotCount(), 0);
    Frame();
    EXPECT_EQ(Peak(Mix()), 0.0f);
}

// The clip holds 44100 frames at 44.1 kHz, exactly one second. At pitch 1 it is used up by ten
// frames of 0.1 s, at pitch 2 by five. The loop requires the source to be playing after every
// earlier frame, so ending too soon fails as well as ending too late.
TEST_F(AudioTest, OneSecondClipEndsOnTheFramePassingOneSecond) {
    struct Case {
        float pitch;
        int lastFrame;  // 0.1 s frames
    } cases[] = {{1.0f, 10}, {2.0f, 5}};
    for (const Case& c : cases) {
        source_->SetClip(ConstantClip(0.5f, 44100, 1, 44100));
        source_->SetPitch(c.pitch);
        source_->Play();
        for (int f = 1; f < c.lastFrame; ++f) {
            Frame();
            ASSERT_TRUE(source_->isPlaying()) << "pitch " << c.pitch << " frame " << f;
        }
        Frame();
        EXPECT_FALSE(source_->isPlaying()) << "pitch " << c.pitch;
        // Four values from the end is the left sample of the last but one stereo frame, so the
        // clip must be audible almost to the end of the block.
        EXPECT_GT(Mix()[Mix().size() - 4], 0.0f);  // heard up to the end of that frame
        Frame();
        EXPECT_EQ(Peak(Mix()), 0.0f);
    }
}

TEST_F(AudioTest, LoopingWrapsToTheStart) {
    source_->SetClip(ConstantClip(0.5f));
    source_->SetLoop(true);
    source_->Play();
    for (int f = 0; f < 15; ++f) Frame();
    EXPECT_TRUE(source_->isPlaying());
    // Fifteen frames are 1.5 s; wrapped in a one-second clip that leaves position 0.5 s.
    EXPECT_NEAR(source_->time(), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(Mix()[0], 0.5f);
}

TEST_F(AudioTest, PlayOnEnableAndDisablingStops) {
    auto go = SceneObject::Create("Auto");
    // Inactive before the component is added, so that the source is first enabled by
    // SetActive(true) below, when its clip is already set.
    go->SetActive(false);
    auto s = go->AddComponent<AudioSource>();
    s->SetClip(ConstantClip(0.5f));
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
}

// ---------------------------------------------------------------------------------------------
// Listener

TEST_F(AudioTest, ListenerPauseSilencesAndKeepsPositions) {
    source_->SetClip(ConstantClip(0.5f, 48000 * 3));
    source_->Play();
    Frame();
    AudioListener::SetPause(true);
    Frame();
    Frame();
    EXPECT_EQ(Peak(Mix()), 0.0f);
    // A paused listener still yields a full block of 4800 stereo frames, filled with zeros.
    EXPECT_EQ(Mix().size(), 4800u * 2);
    // Unlike pausing the source itself, a listener pause leaves isPlaying true; only the position
    // stands still.
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_NEAR(source_->time(), 0.1f, 1e-6);
    AudioListener::SetPause(false);
    Frame();
    EXPECT_NEAR(source_->time(), 0.2f, 1e-6);
    EXPECT_FLOAT_EQ(Peak(Mix()), 0.5f);
}

TEST_F(AudioTest, MasterVolumeScalesEverything) {
    source_->SetClip(ConstantClip(0.5f));
    source_->Play();
    source_->PlayOneShot(ConstantClip(0.5f), 0.5f);
    AudioListener::SetVolume(0.5f);
    Frame();
    // Clip and one-shot are summed before the master volume applies: (0.5 + 0.5 * 0.5) * 0.5 =
    // 0.375.
    EXPECT_FLOAT_EQ(Peak(Mix()), 0.375f);
}

TEST_F(AudioTest, FirstActiveEnabledListenerAndSilenceWithoutOne) {
    auto second = SceneObject::Create("Second")->AddComponent<AudioListener>();
    EXPECT_EQ(AudioListener::Active(), listener_.Get());
    // A listener drops out when its component is disabled and, as shown with the second one, when
    // its object is inactive. The next usable one takes over, and with none left Active gives
    // null.
    listener_->SetEnabled(false);
    EXPECT_EQ(AudioListener::Active(), second.Get());
    second->sceneObject()->SetActive(false);
    EXPECT_EQ(AudioListener::Active(), nullptr);
    source_->SetClip(ConstantClip(0.5f));
    source_->Play();
    Frame();
    EXPECT_EQ(Peak(Mix()), 0.0f);
    EXPECT_NEAR(source_->time(), 0.1f, 1e-6);  // time goes on unheard
}

TEST_F(AudioTest, ClassesAreKnownByNameBeforeAnyInstance) {
    // The short name and the one with the namespace prefix both lead to an entry, whose type is
    // enough to add the component.
    for (const char* name : {"AudioSource", "Torvex.AudioSource", "AudioListener"}) {
        const ComponentClasses::Entry* e = ComponentClasses::Find(name);
        ASSERT_NE(e, nullptr) << name;
        auto c = SceneObject::Create("ByName")->AddComponent(*e->type);
        EXPECT_TRUE(c) << name;
    }
}

TEST_F(AudioTest, SumIsClipped) {
    // Three times -0.5 makes -1.5, which the mixer limits to -1.
    for (int i = 0; i < 3; ++i) source_->PlayOneShot(ConstantClip(-0.5f));
    Frame();
    EXPECT_EQ(Peak(Mix()), 1.0f);
    EXPECT_EQ(Mix()[0], -1.0f);
}

// ---------------------------------------------------------------------------------------------
// The mix

// 1 kHz at 44.1 kHz, resampled to 48 kHz: peak and frequency survive.
Ref<AudioClip> SineClip() {
    // One second of sound: 1000 whole periods of 44.1 samples each.
    constexpr int kRate = 44100;
    auto clip = AudioClip::Create("sine", kRate, 1, kRate);
    std::vector<float> v(kRate);
    for (int i = 0; i < kRate; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * (i + 0.25) / kRate));
    clip->SetData(v, 0);
    return clip;
}

TEST_F(AudioTest, SineAtHalfVolumeKeepsPeakAndFrequency) {
    source_->SetClip(SineClip());
    source_->SetVolume(0.5f);
    // Switched on before the first frame, so the recording holds all five blocks: 5 * 4800 = 24000
    // stereo frames.
    AudioMixer::SetRecording(true);
    source_->Play();
    for (int f = 0; f < 5; ++f) Frame();  // 0.5 s
    const std::vector<float>& rec = AudioMixer::recorded();
    ASSERT_EQ(rec.size(), 24000u * 2);
    float peak = 0;
    int crossings = 0;
    for (std::size_t i = 0; i < rec.size(); i += 2) {
        EXPECT_EQ(rec[i], rec[i + 1]);  // mono on both sides
        peak = std::max(peak, std::fabs(rec[i]));
        // Looks two values back, at the left sample of the previous frame, and counts each change
        // of sign. The first frame has no predecessor and is skipped.
        if (i >= 2 && (rec[i - 2] < 0) != (rec[i] < 0)) ++crossings;
    }
    EXPECT_NEAR(peak, 0.5f, 0.5f * 0.01f);  // linear interpolation loses under 1 %
    EXPECT_NEAR(crossings, 1000, 1);        // 2 per period, 500 periods
}

TEST_F(AudioTest, RecordingWritesA16BitWavReadBackWithinOneStep) {
    source_->SetClip(SineClip());
    source_->SetVolume(0.5f);
    AudioMixer::SetRecording(true);
    source_->Play();
    Frame();
    Frame();
    // The process id keeps test processes running side by side from writing the same file.
    const auto path = std::filesystem::temp_directory_path() / ("vask_audio_" + std::to_string(::getpid()) + ".wav");
    AudioMixer::WriteRecording(path.string());
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // Removed as soon as it has been read and before the first assertion, so a failing check
    // leaves no file behind.
    std::filesystem::remove(path);
    // Two blocks of 4800 frames, each frame two channels of two bytes: 38400 bytes.
    const std::uint32_t data = 9600 * 4;
    // The expected header, with numbers stored low byte first. The RIFF size is 36 + 38400 =
    // 38436, or 0x9624, so it fits in two bytes and the upper two are zero; the same goes for the
    // data size. The byte rate is 48000 * 4 = 192000.
    const std::uint8_t header[44] = {
        'R', 'I', 'F', 'F', static_cast<std::uint8_t>((36 + data) & 0xff), static_cast<std::uint8_t>((36 + data) >> 8), 0, 0,
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0,
        0x80, 0xbb, 0, 0,     // 48000
        0x00, 0xee, 0x02, 0,  // 192000 bytes a second
        4, 0, 16, 0, 'd', 'a', 't', 'a',
        static_cast<std::uint8_t>(data & 0xff), static_cast<std::uint8_t>(data >> 8), 0, 0};
    ASSERT_EQ(bytes.size(), 44 + data);
    EXPECT_EQ(std::memcmp(bytes.data(), header, 44), 0);
    const PcmData back = WavCodec::Decode(bytes);
    ASSERT_EQ(back.channels, 2);
    ASSERT_EQ(back.frequency, 48000);
    // Writing the file does not empty the recording, so it can still serve as the reference here.
    const std::vector<float>& rec = AudioMixer::recorded();
    ASSERT_EQ(back.samples.size(), rec.size());
    // One 16-bit step is the most that rounding may cost a sample.
    for (std::size_t i = 0; i < rec.size(); ++i) ASSERT_NEAR(back.samples[i], rec[i], 1.0 / 32768) << i;
}

}  // namespace
}  // namespace torvex
