#pragma once
// A block of 32-bit RGBA pixels. Row 0 is the top row; texture coordinates run from the
// bottom-left corner (0, 0) to the top-right corner (1, 1).

#include <cstdint>
#include <vector>

#include "platform/engine/math/Color.h"

namespace torvex {

class PixelBuffer {
public:
    PixelBuffer() = default;
    // Throws ArgumentOutOfRangeException for a negative size or one above kMaxSide.
    PixelBuffer(int width, int height, Rgba8 fill = {});

    static constexpr int kMaxSide = 16384;

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    bool empty() const noexcept { return width_ == 0 || height_ == 0; }

    // x from the left, y from the top; outside the buffer throws IndexOutOfRangeException.
    Rgba8 At(int x, int y) const;
    void Set(int x, int y, Rgba8 c);
    void Fill(Rgba8 c);

    // Nearest texel for texture coordinates (u, v), clamped to the edges.
    Rgba8 SampleClamped(float u, float v) const;
    // Nearest texel with the coordinates wrapped (repeat).
    Rgba8 SampleRepeat(float u, float v) const;
    // The four texels around (u, v) weighted by distance, clamped to the edges; channels 0..1.
    Color SampleBilinear(float u, float v) const;

    std::vector<Rgba8>& pixels() noexcept { return pixels_; }
    const std::vector<Rgba8>& pixels() const noexcept { return pixels_; }

    bool operator==(const PixelBuffer& o) const = default;

private:
    Rgba8 Texel(int x, int yFromTop) const { return pixels_[static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]; }

    int width_ = 0;
    int height_ = 0;
    std::vector<Rgba8> pixels_;
};

}  // namespace torvex
