#pragma once
// Receives a sound file and turns it into an audio clip once the body is complete.

#include "platform/engine/Object.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/web/DownloadHandler.h"

namespace torvex {

class AudioClipDownloadHandler final : public DownloadHandler {
public:
    explicit AudioClipDownloadHandler(AudioType audioType = AudioType::Unknown) noexcept
        : DownloadHandler(DownloadHandlerKind::AudioClip), audioType_(audioType) {}

    AudioType audioType() const noexcept { return audioType_; }
    // The clip, made on the first read after a good transfer; none before that, after a failed
    // transfer, or when the bytes are no sound of the type.
    Ref<AudioClip> audioClip();

    void Release() noexcept override;

private:
    AudioType audioType_;
    bool decoded_ = false;
    Ref<AudioClip> clip_;
};

}  // namespace torvex
