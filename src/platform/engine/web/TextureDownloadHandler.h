#pragma once
// Receives an image (PNG or JPEG) and decodes it once the body is complete.

#include <optional>
#include <string>

#include "platform/engine/assets/PixelBuffer.h"
#include "platform/engine/web/DownloadHandler.h"

namespace torvex {

class TextureDownloadHandler final : public DownloadHandler {
public:
    explicit TextureDownloadHandler(bool nonReadable = true) noexcept
        : DownloadHandler(DownloadHandlerKind::Texture), nonReadable_(nonReadable) {}

    bool nonReadable() const noexcept { return nonReadable_; }
    // The decoded pixels; nullptr when the bytes are no image (see decodeError()).
    const PixelBuffer* pixels();
    // Why the bytes could not be decoded; none when they could (or were not decoded yet).
    const std::optional<std::string>& decodeError() const noexcept { return decodeError_; }

    void Release() noexcept override;

private:
    bool nonReadable_;
    bool decoded_ = false;
    std::optional<PixelBuffer> pixels_;
    std::optional<std::string> decodeError_;
};

}  // namespace torvex
