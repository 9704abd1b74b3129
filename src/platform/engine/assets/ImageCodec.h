#pragma once
// PNG and JPEG decoding into RGBA pixels, and PNG encoding (for tools and tests).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/engine/assets/PixelBuffer.h"

namespace torvex {

class ImageCodec {
public:
    // Decodes a PNG or JPEG image (detected by its signature) into RGBA pixels; nullopt for
    // anything else, a damaged image, or one with a side above PixelBuffer::kMaxSide.
    static std::optional<PixelBuffer> Decode(std::span<const std::uint8_t> bytes);
    static bool IsPng(std::span<const std::uint8_t> bytes) noexcept;
    static bool IsJpeg(std::span<const std::uint8_t> bytes) noexcept;
    // An RGBA PNG of the pixels.
    static std::vector<std::uint8_t> EncodePng(const PixelBuffer& pixels);
};

}  // namespace torvex
