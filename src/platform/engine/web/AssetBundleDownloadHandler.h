#pragma once
// Receives an asset bundle. A non-zero CRC must match the CRC-32 of the received bytes; a
// mismatch fails the request.

#include <cstdint>
#include <optional>
#include <string>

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

private:
    std::uint32_t version_;
    std::uint32_t crc_;
};

}  // namespace torvex
