/*
 * Decodes the received image on first read, once, whether or not that succeeds.
 */
#include "platform/engine/web/TextureDownloadHandler.h"

namespace torvex {

Ref<Texture2D> TextureDownloadHandler::texture() {
    if (!decoded_ && isComplete()) {
        decoded_ = true;
        texture_ = Texture2D::DecodeImage(data(), nonReadable_);
    }
    return texture_;
}

void TextureDownloadHandler::Release() noexcept {
    DownloadHandler::Release();
    // Marks decoding as done, since the bytes are gone.
    decoded_ = true;
}

}  // namespace torvex
