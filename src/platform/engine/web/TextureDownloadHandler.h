#pragma once
// Receives an image (PNG or JPEG) and turns it into a texture once the body is complete.

#include "platform/engine/Object.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/web/DownloadHandler.h"

namespace torvex {

class TextureDownloadHandler final : public DownloadHandler {
public:
    explicit TextureDownloadHandler(bool nonReadable = true) noexcept
        : DownloadHandler(DownloadHandlerKind::Texture), nonReadable_(nonReadable) {}

    bool nonReadable() const noexcept { return nonReadable_; }
    // The texture, made on the first read after a good transfer (marked non-readable when asked);
    // none before that, after a failed transfer, or when the bytes are no image.
    Ref<Texture2D> texture();

    void Release() noexcept override;

private:
    bool nonReadable_;
    bool decoded_ = false;
    Ref<Texture2D> texture_;
};

}  // namespace torvex
