/*
 * Checks a received bundle against its expected CRC and opens it lazily, at most once.
 */
#include "platform/engine/web/AssetBundleDownloadHandler.h"

#include <cstdio>

#include "platform/engine/Crc32.h"

namespace torvex {

std::optional<std::string> AssetBundleDownloadHandler::Verify() const {
    // Zero means no checksum was given, so nothing is compared.
    if (crc_ == 0) return std::nullopt;
    const std::uint32_t sum = Crc32(data());
    if (sum == crc_) return std::nullopt;
    char text[80];
    std::snprintf(text, sizeof text, "CRC mismatch: expected %u, received bytes give %u", crc_,
                  static_cast<unsigned>(sum));
    return std::string(text);
}

Ref<AssetBundle> AssetBundleDownloadHandler::assetBundle() {
    if (!opened_ && isComplete()) {
        // Set before loading, so a failed load is not tried again on every read.
        opened_ = true;
        bundle_ = AssetBundle::LoadFromMemory(data());
    }
    return bundle_;
}

void AssetBundleDownloadHandler::Release() noexcept {
    DownloadHandler::Release();
    // Keeps a later read from opening the emptied buffer.
    opened_ = true;
}

}  // namespace torvex
