#include "platform/engine/assets/PixelBuffer.h"

#include <cmath>
#include <string>

#include "platform/corelib/Exceptions.h"

namespace torvex {

PixelBuffer::PixelBuffer(int width, int height, Rgba8 fill) {
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        throw corelib::ArgumentOutOfRangeException(
            "size", "Texture size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range.");
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

Rgba8 PixelBuffer::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw corelib::IndexOutOfRangeException();
    return Texel(x, y);
}

void PixelBuffer::Set(int x, int y, Rgba8 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw corelib::IndexOutOfRangeException();
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = c;
}

void PixelBuffer::Fill(Rgba8 c) {
    for (Rgba8& p : pixels_) p = c;
}

namespace {
int ClampIndex(float f, int n) {
    if (!(f >= 0.0f)) return 0;  // also NaN
    if (f >= static_cast<float>(n)) return n - 1;
    return static_cast<int>(f);
}
}  // namespace

Rgba8 PixelBuffer::SampleClamped(float u, float v) const {
    if (empty()) return {};
    int x = ClampIndex(u * static_cast<float>(width_), width_);
    int yb = ClampIndex(v * static_cast<float>(height_), height_);
    return Texel(x, height_ - 1 - yb);
}

Rgba8 PixelBuffer::SampleRepeat(float u, float v) const {
    if (empty()) return {};
    auto wrap = [](float f) {
        if (!std::isfinite(f)) return 0.0f;
        return f - std::floor(f);
    };
    return SampleClamped(wrap(u), wrap(v));
}

}  // namespace torvex
