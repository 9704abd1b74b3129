/*
 * Moves a playhead through a clip without decoding pictures. Play only enters Preparing; the
 * following Advance switches to Playing and raises started, and later ones add time and derive the
 * frame from it. Clips for URLs come from a table shared by all players.
 */
#include "platform/engine/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/engine/EngineModule.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Camera.h"

namespace torvex {

namespace {

std::map<std::string, Ref<VideoClip>>& UrlClips() {
    static std::map<std::string, Ref<VideoClip>> m;
    return m;
}

}  // namespace

const corelib::Type& VideoPlayer::StaticType() {
    // Registered as properties, so writes by name go through the setters: a new url stops playback
    // and alpha is clamped.
    static const corelib::Type& t =
        corelib::Type::Register<VideoPlayer>("Torvex.VideoPlayer", kEngineModule)
            .Base<Behaviour>()
            .Property("url", &VideoPlayer::url, &VideoPlayer::SetUrl)
            .Property("playOnAwake", &VideoPlayer::playOnAwake, &VideoPlayer::SetPlayOnAwake)
            .Property("isLooping", &VideoPlayer::isLooping, &VideoPlayer::SetLooping)
            .Property("targetCameraAlpha", &VideoPlayer::targetCameraAlpha, &VideoPlayer::SetTargetCameraAlpha)
            .Done();
    return t;
}

void VideoPlayer::SetClip(Ref<VideoClip> clip) {
    // Setting the same clip again leaves playback running; a different one stops it only while
    // clips are the chosen source.
    if (clip_.Get() == clip.Get()) return;
    clip_ = std::move(clip);
    if (source_ == VideoSource::VideoClip) Stop();
}

void VideoPlayer::SetUrl(std::string url) {
    if (url_ == url) return;
    url_ = std::move(url);
    if (source_ == VideoSource::Url) Stop();
}

void VideoPlayer::SetTargetCameraAlpha(float a) {
    // NaN and infinities are ignored and keep the old value, while 1.5 becomes 1.
    if (std::isfinite(a)) alpha_ = std::clamp(a, 0.0f, 1.0f);
}

Ref<VideoClip> VideoPlayer::playable() const {
    if (source_ == VideoSource::VideoClip) return clip_;
    // Looked up on each call, so removing a URL's clip during playback makes the next Advance
    // stop.
    auto it = UrlClips().find(url_);
    return it == UrlClips().end() ? Ref<VideoClip>() : it->second;
}

void VideoPlayer::Play() {
    if (state_ == State::Paused) {
        state_ = State::Playing;
        return;
    }
    // Play while preparing or playing changes nothing, so it does not restart the clip.
    if (state_ != State::Stopped) return;
    if (!playable()) {
        if (source_ == VideoSource::Url && !url_.empty())
            EngineLog::Error("VideoPlayer cannot play url: " + url_, this);
        return;
    }
    time_ = 0;
    frame_ = 0;
    state_ = State::Preparing;
}

void VideoPlayer::Pause() {
    if (state_ == State::Playing || state_ == State::Preparing) state_ = State::Paused;
}

void VideoPlayer::Stop() {
    state_ = State::Stopped;
    time_ = 0;
    frame_ = 0;
}

void VideoPlayer::OnEnable() { autoPlayPending_ = playOnAwake_; }

void VideoPlayer::OnDisable() {
    autoPlayPending_ = false;
    Stop();
}

void VideoPlayer::Update() {
    // Play runs before Advance, so an automatic start raises started within this same Update.
    if (autoPlayPending_) {
        autoPlayPending_ = false;
        Play();
    }
    Advance(Time::deltaTime());
}

void VideoPlayer::Advance(double dt) {
    if (state_ == State::Preparing) {
        state_ = State::Playing;
        started.Raise(this);
        return;
    }
    if (state_ != State::Playing) return;
    Ref<VideoClip> clip = playable();
    if (!clip || clip->frameCount() == 0) {
        Stop();
        return;
    }
    if (dt > 0) time_ += dt;
    const double length = clip->length();
    if (time_ < length) {
        // At 30 frames per second, 1.5 seconds gives frame 45. The minimum keeps rounding near the
        // end from passing the last frame.
        frame_ = std::min<int64_t>(static_cast<int64_t>(std::floor(time_ * clip->frameRate())),
                                   static_cast<int64_t>(clip->frameCount()) - 1);
        return;
    }
    if (looping_) {
        // The overshoot is kept: with a length of 3 seconds, 3.25 becomes 0.25, frame 7 at 30 per
        // second. A step spanning several loops still raises the event once.
        time_ = std::fmod(time_, length);
        frame_ = static_cast<int64_t>(std::floor(time_ * clip->frameRate()));
    } else {
        time_ = length;
        frame_ = static_cast<int64_t>(clip->frameCount()) - 1;
        state_ = State::Stopped;
    }
    // Raised last, so handlers see the settled state and a Play or Stop they call is not
    // overwritten.
    loopPointReached.Raise(this);
}

void VideoPlayer::RegisterUrlClip(const std::string& url, Ref<VideoClip> clip) {
    if (clip) UrlClips()[url] = std::move(clip);
    else UrlClips().erase(url);
}

void VideoPlayer::ClearUrlClips() { UrlClips().clear(); }

}  // namespace torvex
