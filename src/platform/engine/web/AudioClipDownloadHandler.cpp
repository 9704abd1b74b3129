#include "platform/engine/web/AudioClipDownloadHandler.h"

#include <exception>

namespace torvex {

const PcmData* AudioClipDownloadHandler::pcm() {
    if (!decoded_ && isComplete()) {
        decoded_ = true;
        try {
            pcm_ = WavCodec::Decode(data());
        } catch (const std::exception& e) {
            decodeError_ = e.what();
        }
    }
    return pcm_ ? &*pcm_ : nullptr;
}

void AudioClipDownloadHandler::Release() noexcept {
    DownloadHandler::Release();
    pcm_.reset();
    decoded_ = true;
}

}  // namespace torvex
