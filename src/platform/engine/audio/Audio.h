#pragma once
// Simulated audio. Sources play clips and one-shots, the first active and enabled listener hears
// them, and the mixer sums what plays into 48 kHz stereo once per frame (render phase, after
// every script of the frame could start or stop a sound). Playback advances by the frame's
// unscaled time times the source's pitch; tests read the mix and the player can record it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/assets/AudioClip.h"

namespace torvex {

class AudioSource : public Behaviour {
public:
    static const corelib::Type& StaticType();

    Ref<AudioClip> clip() const noexcept { return clip_; }
    // A new clip stops what the source plays (its one-shots go on).
    void SetClip(Ref<AudioClip> clip);
    float volume() const noexcept { return volume_; }
    void SetVolume(float v);  // clamped to 0..1
    float pitch() const noexcept { return pitch_; }
    void SetPitch(float p);  // clamped to 0..3
    int priority() const noexcept { return priority_; }
    void SetPriority(int p);  // clamped to 0..256; 0 is the highest
    bool loop() const noexcept { return loop_; }
    void SetLoop(bool on) noexcept { loop_ = on; }
    // Play the clip when the source becomes enabled and active.
    bool playOnAwake() const noexcept { return playOnAwake_; }
    void SetPlayOnAwake(bool on) noexcept { playOnAwake_ = on; }

    // The clip or a one-shot plays (not while the source is paused).
    bool isPlaying() const noexcept;
    // Held by Pause until UnPause, Play or Stop.
    bool isPaused() const noexcept { return paused_; }
    // Seconds into the clip.
    float time() const noexcept;

    // Plays the clip from its start (nothing without a clip).
    void Play();
    // Stops the clip and ends every one-shot of this source.
    void Stop();
    // Holds the clip and the one-shots where they stand; UnPause goes on from there.
    void Pause();
    void UnPause();
    // Plays `clip` once on top of whatever plays, heard at volume × volumeScale. The samples stay
    // with the one-shot even when the clip is destroyed.
    void PlayOneShot(Ref<AudioClip> clip, float volumeScale = 1.0f);
    int oneShotCount() const noexcept { return static_cast<int>(oneShots_.size()); }

    void OnEnable() override;
    void OnDisable() override;

    // One sound playing: its samples, where it stands and its volume scale (the mixer's).
    struct Voice {
        std::shared_ptr<const PcmData> pcm;
        double position = 0;  // source frames
        float scale = 1.0f;
    };

private:
    friend class AudioMixer;
    Ref<AudioClip> clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    int priority_ = 128;
    bool loop_ = false;
    bool playOnAwake_ = true;
    bool playing_ = false;
    bool paused_ = false;
    Voice main_;
    std::vector<Voice> oneShots_;
};

class AudioListener : public Behaviour {
public:
    static const corelib::Type& StaticType();

    // The first active and enabled listener of the scene; none when there is none.
    static AudioListener* Active();
    // While paused every output is silent and no source moves on.
    static bool pause() noexcept;
    static void SetPause(bool on) noexcept;
    // Applied to everything heard; clamped to 0..1.
    static float volume() noexcept;
    static void SetVolume(float v) noexcept;
};

class AudioMixer {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // Mixes the next `seconds` of output and moves every playing source on. The render-phase
    // service calls it with the frame's unscaled time.
    static void Mix(double seconds);
    // The last mix: interleaved stereo, clipped to -1..1.
    static std::span<const float> lastMix() noexcept;
    // Every mix from now on is kept (off: dropped).
    static void SetRecording(bool on);
    static bool recording() noexcept;
    static const std::vector<float>& recorded() noexcept;
    // The recorded mix as a 16-bit PCM WAV file, written to a temporary name and then renamed.
    // Throws corelib::IOException.
    static void WriteRecording(const std::string& path);

    // The render-phase service and the types (once per process); the player calls it.
    static void Install();
    // Back to silence, time 0, no recording, listener unpaused at volume 1 (a new player).
    static void Reset();
};

}  // namespace torvex
