#pragma once
// Receives an asset bundle and opens it from memory once the body is complete. A non-zero CRC
// must match the CRC-32 of the received bytes; a mismatch fails the request.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/web/DownloadHandler.h"

namespace torvex {

class AssetBundleDownloadHandler final : public DownloadHandler {
public:
    AssetBundleDownloadHandler(std::uint32_t version, std::uint32_t crc) noexcept
        : DownloadHandler(DownloadHandlerKind::AssetBundle), version_(version), crc_(crc) {}

    std::uint32_t version() const noexcept { return version_; }
    std::uint32_t crc() const noexcept { return crc_; }
    // With a non-zero crc: an error text when the CRC-32 of the received bytes differs.
    std::optional<std::string> Verify() const override;
    // The bundle, opened on the first read after a good transfer; none before that, after a
    // failed transfer, for bytes that are no bundle, or when the same bundle is already open.
    Ref<AssetBundle> assetBundle();

    void Release() noexcept override;

private:
    std::uint32_t version_;
    std::uint32_t crc_;
    bool opened_ = false;
    Ref<AssetBundle> bundle_;
};

}  // namespace torvex
