#pragma once
// A model of the engine's video player: no pictures, only the playhead. It plays a video clip
// model (frame count and rate) or the clip model registered for a URL, advances in scaled time
// once per frame (Update), and raises "started" on the first advance after Play and "loop point
// reached" when the playhead passes the clip's end (then it wraps when looping, else stops).
// Main thread only.

#include <cstdint>
#include <string>

#include "platform/corelib/Delegate.h"
#include "platform/corelib/Type.h"
#include "platform/engine/Component.h"
#include "platform/engine/assets/VideoClip.h"

namespace torvex {

class Camera;

enum class VideoSource : int { VideoClip = 0, Url = 1 };

class VideoPlayer : public Behaviour {
public:
    static const corelib::Type& StaticType();

    using Handler = corelib::Delegate<void(VideoPlayer*)>;
    corelib::Event<void(VideoPlayer*)> started;
    corelib::Event<void(VideoPlayer*)> loopPointReached;

    VideoSource source() const noexcept { return source_; }
    void SetSource(VideoSource s) noexcept { source_ = s; }
    Ref<VideoClip> clip() const { return clip_; }
    void SetClip(Ref<VideoClip> clip);
    const std::string& url() const noexcept { return url_; }
    void SetUrl(std::string url);
    // Whether enabling starts playback by itself (at the next advance).
    bool playOnAwake() const noexcept { return playOnAwake_; }
    void SetPlayOnAwake(bool on) noexcept { playOnAwake_ = on; }
    bool isLooping() const noexcept { return looping_; }
    void SetLooping(bool on) noexcept { looping_ = on; }
    Ref<Camera> targetCamera() const { return camera_; }
    void SetTargetCamera(Ref<Camera> camera) { camera_ = std::move(camera); }
    float targetCameraAlpha() const noexcept { return alpha_; }
    void SetTargetCameraAlpha(float a);  // clamped to 0..1

    // Started and moving (not while preparing, paused or stopped).
    bool isPlaying() const noexcept { return state_ == State::Playing; }
    bool isPaused() const noexcept { return state_ == State::Paused; }
    // Play was called and the start has not come yet.
    bool isPreparing() const noexcept { return state_ == State::Preparing; }
    // The frame the playhead is on (0 before the start).
    int64_t frame() const noexcept { return frame_; }
    double time() const noexcept { return time_; }
    // The clip being played: the clip, or the model registered for the URL; none when neither.
    Ref<VideoClip> playable() const;

    // From stopped: prepares (the start comes with the next advance); from paused: goes on.
    // Nothing without a playable clip (an unknown URL is logged).
    void Play();
    void Pause();
    // Back to frame 0, not playing (a start by itself that is due still comes).
    void Stop();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // The clip model a URL plays (tests and the demo register them); an empty clip removes it.
    static void RegisterUrlClip(const std::string& url, Ref<VideoClip> clip);
    static void ClearUrlClips();

private:
    enum class State { Stopped, Preparing, Playing, Paused };
    void Advance(double dt);

    VideoSource source_ = VideoSource::VideoClip;
    Ref<VideoClip> clip_;
    std::string url_;
    bool playOnAwake_ = true;
    bool looping_ = false;
    bool autoPlayPending_ = false;
    Ref<Camera> camera_;
    float alpha_ = 1.0f;
    State state_ = State::Stopped;
    double time_ = 0;
    int64_t frame_ = 0;
};

// The engine's bundle-cache compression switch. It changes nothing here: bundles are stored as
// they come.
class BundleCaching {
public:
    static bool compressionEnabled() noexcept { return compression_; }
    static void SetCompressionEnabled(bool on) noexcept { compression_ = on; }

private:
    static inline bool compression_ = true;
};

}  // namespace torvex
