#pragma once
// Receives a sound file and decodes it once the body is complete.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/assets/WavCodec.h"
#include "platform/engine/web/DownloadHandler.h"

namespace torvex {

class AudioClipDownloadHandler final : public DownloadHandler {
public:
    // `audioType` is the engine's audio-type code (0: unknown, detected from the bytes).
    explicit AudioClipDownloadHandler(std::int32_t audioType = 0) noexcept
        : DownloadHandler(DownloadHandlerKind::AudioClip), audioType_(audioType) {}

    std::int32_t audioType() const noexcept { return audioType_; }
    // The decoded samples; nullptr when the bytes are no supported sound (see decodeError()).
    const PcmData* pcm();
    const std::optional<std::string>& decodeError() const noexcept { return decodeError_; }

    void Release() noexcept override;

private:
    std::int32_t audioType_;
    bool decoded_ = false;
    std::optional<PcmData> pcm_;
    std::optional<std::string> decodeError_;
};

}  // namespace torvex
