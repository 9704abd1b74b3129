#pragma once
// PNG and JPEG decoding into RGBA pixels, and PNG encoding (for tools and tests).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/assets/PixelBuffer.h"

namespace torvex {

class ImageCodec {
public:
    // Decodes a PNG (libpng) or JPEG (libjpeg-turbo) image, detected by its signature, into
    // RGBA pixels; nullopt for anything else, a damaged or truncated image, or one with a side
    // above PixelBuffer::kMaxSide, with the reason in `reason` when given.
    static std::optional<PixelBuffer> Decode(std::span<const std::uint8_t> bytes, std::string* reason = nullptr);
    static bool IsPng(std::span<const std::uint8_t> bytes) noexcept;
    static bool IsJpeg(std::span<const std::uint8_t> bytes) noexcept;
    // An RGBA PNG of the pixels.
    static std::vector<std::uint8_t> EncodePng(const PixelBuffer& pixels);
};

}  // namespace torvex
