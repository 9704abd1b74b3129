#include "platform/engine/web/TextureDownloadHandler.h"

#include "platform/engine/assets/ImageCodec.h"

namespace torvex {

const PixelBuffer* TextureDownloadHandler::pixels() {
    if (!decoded_ && isComplete()) {
        decoded_ = true;
        pixels_ = ImageCodec::Decode(data());
        if (!pixels_) decodeError_ = "The downloaded bytes are not a PNG or JPEG image.";
    }
    return pixels_ ? &*pixels_ : nullptr;
}

void TextureDownloadHandler::Release() noexcept {
    DownloadHandler::Release();
    pixels_.reset();
    decoded_ = true;
}

}  // namespace torvex
