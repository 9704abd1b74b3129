/*
 * Sums the playing voices into one shared stereo buffer, with all global state in a single
 * MixState. Source methods such as Play, Stop and PlayOneShot only set flags and voices; sound
 * moves on when Mix runs. Mix turns seconds into whole output frames, walks the sources and lets
 * RunVoice resample each voice additively into the buffer, then clamps the sum and appends it to
 * the recording if one is on. Install hooks Mix into the render phase.
 */
#include "platform/engine/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "platform/corelib/AtomicFile.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/EngineModule.h"
#include "platform/engine/FrameServices.h"
#include "platform/engine/Object.h"
#include "platform/engine/Time.h"
#include "platform/engine/assets/WavCodec.h"

namespace torvex {

namespace {

struct MixState {
    bool pause = false;
    float volume = 1.0f;
    double time = 0;          // seconds mixed
    int64_t frames = 0;       // output frames mixed
    std::vector<float> last;  // the last mix
    bool recording = false;
    std::vector<float> recorded;
};

MixState& M() {
    static MixState m;
    return m;
}

// Adds `count` output frames of `v` at `gain` into `out`; false once a non-looping voice ended.
bool RunVoice(AudioSource::Voice& v, double step, bool loop, float gain, bool audible, float* out, int64_t count) {
    const PcmData& pcm = *v.pcm;
    const int64_t frames = pcm.frames();
    // An empty clip ends even a looping voice, which also keeps the fmod calls below from dividing
    // by zero.
    if (frames == 0) return false;
    const int ch = pcm.channels;
    const double end = static_cast<double>(frames);
    const float* s = pcm.samples.data();
    double pos = v.position;
    for (int64_t i = 0; i < count; ++i) {
        if (pos >= end) {
            if (!loop) break;
            // The remainder is taken because one step can jump past the end by more than a whole
            // clip: position 7.5 in a 3-frame clip becomes 1.5.
            pos = std::fmod(pos, end);
        }
        // Without a listener nothing is written, but the position still advances, so a listener
        // enabled later hears the sound where it would have been.
        if (audible) {
            const int64_t a = static_cast<int64_t>(pos);
            // The last frame of a loop blends towards frame 0 to avoid a click at the seam; -1
            // means there is no next frame.
            const int64_t b = a + 1 < frames ? a + 1 : (loop ? 0 : -1);
            // Linear blend between neighbours: at position 10.25, samples 0.2 and 0.6 give 0.3.
            const float f = static_cast<float>(pos - static_cast<double>(a));
            const float* pa = s + a * ch;
            float l = pa[0];
            // Mono feeds both sides; channels after the second are not read.
            float r = ch > 1 ? pa[1] : l;
            if (b >= 0) {
                const float* pb = s + b * ch;
                l += (pb[0] - l) * f;
                r += ((ch > 1 ? pb[1] : pb[0]) - r) * f;
            } else {
                // With no next frame the voice fades towards zero: 0.8 at fraction 0.25 becomes
                // 0.6.
                l -= l * f;
                r -= r * f;
            }
            out[2 * i] += l * gain;
            out[2 * i + 1] += r * gain;
        }
        pos += step;
    }
    // Tolerates the rounding of a step that does not divide the clip evenly.
    constexpr double kSlack = 1e-6;
    if (loop) {
        v.position = pos >= end ? std::fmod(pos, end) : pos;
        return true;
    }
    v.position = pos;
    // For a 100-frame clip, a position of 99.9999995 already counts as ended.
    return pos < end - kSlack;
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Source

const corelib::Type& AudioSource::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<AudioSource>("Torvex.AudioSource", kEngineModule)
                                        .Base<Behaviour>()
                                        .Property("volume", &AudioSource::volume, &AudioSource::SetVolume)
                                        .Property("pitch", &AudioSource::pitch, &AudioSource::SetPitch)
                                        .Property("priority", &AudioSource::priority, &AudioSource::SetPriority)
                                        .Property("loop", &AudioSource::loop, &AudioSource::SetLoop)
                                        .Property("playOnAwake", &AudioSource::playOnAwake, &AudioSource::SetPlayOnAwake)
                                        .Done();
    return t;
}

void AudioSource::SetClip(Ref<AudioClip> clip) {
    // Setting the current clip again leaves playback alone; a clip that tests as null goes on to
    // the reset.
    if (clip_ == clip.Get() && clip_) return;
    playing_ = false;
    main_ = {};
    clip_ = std::move(clip);
}

// NaN and infinity keep the old value, since clamp would let NaN through into the mix.
void AudioSource::SetVolume(float v) { volume_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : volume_; }
void AudioSource::SetPitch(float p) { pitch_ = std::isfinite(p) ? std::clamp(p, 0.0f, 3.0f) : pitch_; }
void AudioSource::SetPriority(int p) { priority_ = std::clamp(p, 0, 256); }

bool AudioSource::isPlaying() const noexcept {
    if (paused_) return false;
    return (playing_ && clip_) || !oneShots_.empty();
}

float AudioSource::time() const noexcept {
    if (!main_.pcm || main_.pcm->frequency <= 0) return 0.0f;
    // The position counts source frames, so the clip's own rate converts it whatever the pitch:
    // frame 22050 at 44100 Hz is 0.5 seconds.
    return static_cast<float>(main_.position / main_.pcm->frequency);
}

void AudioSource::Play() {
    // Cleared before the clip check, so Play also releases held one-shots on a source without a
    // clip.
    paused_ = false;
    AudioClip* c = clip_.Get();
    if (!c) return;
    main_ = Voice{c->sharedData(), 0.0, 1.0f};
    playing_ = true;
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    main_ = {};
    oneShots_.clear();
}

void AudioSource::Pause() { paused_ = true; }
void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(Ref<AudioClip> clip, float volumeScale) {
    AudioClip* c = clip.Get();
    if (!c) throw corelib::ArgumentNullException("clip");
    // A negative scale becomes 0 and a non-finite one 1. The source's volume is applied in Mix, so
    // later changes reach one-shots already playing.
    oneShots_.push_back(Voice{c->sharedData(), 0.0, std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 1.0f});
}

void AudioSource::OnEnable() {
    // Runs on each enable, and OnDisable stops everything, so a re-enabled source starts its clip
    // from the beginning.
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

// ----------------------------------------------------------------------------------------------
// Listener

const corelib::Type& AudioListener::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<AudioListener>("Torvex.AudioListener", kEngineModule).Base<Behaviour>().Done();
    return t;
}

AudioListener* AudioListener::Active() {
    AudioListener* found = nullptr;
    ObjectTable::ForEachOf<AudioListener>([&](AudioListener& l) {
        if (!l.isActiveAndEnabled()) return true;
        found = &l;
        return false;
    });
    return found;
}

bool AudioListener::pause() noexcept { return M().pause; }
void AudioListener::SetPause(bool on) noexcept { M().pause = on; }
float AudioListener::volume() noexcept { return M().volume; }
void AudioListener::SetVolume(float v) noexcept {
    if (std::isfinite(v)) M().volume = std::clamp(v, 0.0f, 1.0f);
}

// ----------------------------------------------------------------------------------------------
// Mixer

void AudioMixer::Mix(double seconds) {
    MixState& m = M();
    // The negated test also catches NaN; such input mixes zero frames.
    if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0;
    m.time += seconds;
    // Whole output frames up to the time mixed; the fraction waits for the next frame.
    const int64_t target = static_cast<int64_t>(std::floor(m.time * kSampleRate + 1e-6));
    // Counting against running totals keeps rounding from adding up: two calls of 0.0101 s reach
    // 484.8 and then 969.6 frames, so they produce 484 and 485.
    const int64_t count = std::max<int64_t>(0, target - m.frames);
    m.frames += count;
    m.last.assign(static_cast<std::size_t>(count) * kChannels, 0.0f);
    if (m.pause || count == 0) {
        // Silence is recorded too, so the recording keeps pace with the time mixed.
        if (m.recording) m.recorded.insert(m.recorded.end(), m.last.begin(), m.last.end());
        return;
    }
    const bool audible = AudioListener::Active() != nullptr;
    float* out = m.last.data();
    ObjectTable::ForEachOf<AudioSource>([&](AudioSource& s) {
        if (s.paused_ || !s.isActiveAndEnabled()) return true;
        const float gain = s.volume_ * m.volume;
        if (s.playing_) {
            // A clip lost during playback ends the main voice, although the voice still shares its
            // samples.
            if (!s.clip_ || !s.main_.pcm) {
                s.playing_ = false;
                s.main_ = {};
            } else {
                // Source frames per output frame: 44100 Hz at pitch 1 gives 0.91875. Pitch 0 gives
                // 0, so the voice stands still and does not end.
                const double step = s.main_.pcm->frequency * static_cast<double>(s.pitch_) / kSampleRate;
                if (!RunVoice(s.main_, step, s.loop_, gain, audible, out, count)) {
                    s.playing_ = false;
                    s.main_.position = 0;
                }
            }
        }
        // The predicate does the mixing as well as the choice; erase_if calls it exactly once per
        // voice. One-shots ignore the source's loop flag.
        std::erase_if(s.oneShots_, [&](AudioSource::Voice& v) {
            const double step = v.pcm->frequency * static_cast<double>(s.pitch_) / kSampleRate;
            return !RunVoice(v, step, false, gain * v.scale, audible, out, count);
        });
        return true;
    });
    for (float& x : m.last) x = std::clamp(x, -1.0f, 1.0f);
    if (m.recording) m.recorded.insert(m.recorded.end(), m.last.begin(), m.last.end());
}

// A view of the mixer's own buffer, overwritten by the next Mix.
std::span<const float> AudioMixer::lastMix() noexcept { return M().last; }

void AudioMixer::SetRecording(bool on) {
    M().recording = on;
    // Turning recording off discards the samples, so WriteRecording has to come first.
    if (!on) {
        M().recorded.clear();
        M().recorded.shrink_to_fit();
    }
}

bool AudioMixer::recording() noexcept { return M().recording; }
const std::vector<float>& AudioMixer::recorded() noexcept { return M().recorded; }

void AudioMixer::WriteRecording(const std::string& path) {
    PcmData pcm;
    pcm.channels = kChannels;
    pcm.frequency = kSampleRate;
    pcm.samples = M().recorded;
    const std::vector<std::uint8_t> bytes = WavCodec::Encode16(pcm);
    corelib::AtomicFile::Replace(path, bytes);
}

void AudioMixer::Install() {
    static const bool installed = [] {
        ComponentClasses::Register<AudioSource>();
        ComponentClasses::Register<AudioListener>();
        FrameServices::Add(FramePhase::Render, "audio mixer", 100, [] { Mix(Time::unscaledDeltaTime()); });
        return true;
    }();
    (void)installed;
}

void AudioMixer::Reset() {
    // Replaces the shared state only; sources keep their voices and flags.
    MixState& m = M();
    m = MixState{};
}

}  // namespace torvex
