#pragma once
// Video clip metadata: frame count, frame rate and picture size.

#include <cstdint>
#include <string>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"

namespace torvex {

class VideoClip : public Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    // Throws ArgumentOutOfRangeException for a frame rate that is not positive.
    static Ref<VideoClip> Create(std::string name, std::uint64_t frameCount, double frameRate, int width = 0, int height = 0);
    VideoClip(std::string name, std::uint64_t frameCount, double frameRate, int width, int height);

    std::uint64_t frameCount() const noexcept { return frames_; }
    double frameRate() const noexcept { return rate_; }
    // Seconds: frameCount / frameRate.
    double length() const noexcept { return static_cast<double>(frames_) / rate_; }
    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }

private:
    std::uint64_t frames_;
    double rate_;
    int width_;
    int height_;
};

}  // namespace torvex
