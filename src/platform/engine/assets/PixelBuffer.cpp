/*
 * Stores a grid of RGBA texels in one row-major vector and reads it by pixel index or by texture
 * coordinates. Indexed access counts rows from the top and throws outside the grid, while the
 * samplers count from the bottom and flip the row just before fetching. Repeat sampling wraps its
 * coordinates and then takes the clamped path; bilinear sampling does its own clamping. On an
 * empty buffer the samplers return a default value, as there is no edge texel to clamp to.
 */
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
    // Both range checks come before the cast, because converting an out-of-range float to int is
    // undefined.
    if (!(f >= 0.0f)) return 0;  // also NaN
    if (f >= static_cast<float>(n)) return n - 1;
    return static_cast<int>(f);
}
}  // namespace

Rgba8 PixelBuffer::SampleClamped(float u, float v) const {
    if (empty()) return {};
    int x = ClampIndex(u * static_cast<float>(width_), width_);
    int yb = ClampIndex(v * static_cast<float>(height_), height_);
    // With height 4 and v = 0.9, yb is 3 and the row read is 0, the top one.
    return Texel(x, height_ - 1 - yb);
}

Rgba8 PixelBuffer::SampleRepeat(float u, float v) const {
    if (empty()) return {};
    auto wrap = [](float f) {
        if (!std::isfinite(f)) return 0.0f;
        // Negatives wrap too: -0.25 becomes 0.75. Exactly 1 becomes 0, so it reads the first
        // column or bottom row, where SampleClamped reads the last.
        return f - std::floor(f);
    };
    return SampleClamped(wrap(u), wrap(v));
}

Color PixelBuffer::SampleBilinear(float u, float v) const {
    if (empty()) return {};
    // Texel centres sit at (i + 0.5) / size; outside the outer centres the edge texel holds.
    float fx = u * static_cast<float>(width_) - 0.5f;
    float fy = v * static_cast<float>(height_) - 0.5f;
    if (!std::isfinite(fx)) fx = 0.0f;
    if (!std::isfinite(fy)) fy = 0.0f;
    float x0f = std::floor(fx), y0f = std::floor(fy);
    // With width 4 and u = 0.5, fx is 1.5, so columns 1 and 2 mix equally. At u = 0, fx is -0.5
    // and both columns clamp to 0, so the weight has no effect.
    float tx = fx - x0f, ty = fy - y0f;
    auto clampTo = [](float f, int n) { return f < 0.0f ? 0 : (f > static_cast<float>(n - 1) ? n - 1 : static_cast<int>(f)); };
    int x0 = clampTo(x0f, width_), x1 = clampTo(x0f + 1.0f, width_);
    int y0 = clampTo(y0f, height_), y1 = clampTo(y0f + 1.0f, height_);
    // Rows from the bottom: texel row yb is row height - 1 - yb from the top.
    Rgba8 a = Texel(x0, height_ - 1 - y0), b = Texel(x1, height_ - 1 - y0);
    Rgba8 c = Texel(x0, height_ - 1 - y1), d = Texel(x1, height_ - 1 - y1);
    auto mix = [&](std::uint8_t pa, std::uint8_t pb, std::uint8_t pc, std::uint8_t pd) {
        float bottom = static_cast<float>(pa) + (static_cast<float>(pb) - static_cast<float>(pa)) * tx;
        float top = static_cast<float>(pc) + (static_cast<float>(pd) - static_cast<float>(pc)) * tx;
        return (bottom + (top - bottom) * ty) / 255.0f;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

}  // namespace torvex
