/*
 * Decodes the received sound on first read and remembers the attempt, even a failed one.
 */
#include "platform/engine/web/AudioClipDownloadHandler.h"

namespace torvex {

Ref<AudioClip> AudioClipDownloadHandler::audioClip() {
    if (!decoded_ && isComplete()) {
        decoded_ = true;
        clip_ = AudioClip::Decode(data(), audioType_);
    }
    return clip_;
}

void AudioClipDownloadHandler::Release() noexcept {
    DownloadHandler::Release();
    // Stops later reads from decoding the emptied buffer.
    decoded_ = true;
}

}  // namespace torvex
