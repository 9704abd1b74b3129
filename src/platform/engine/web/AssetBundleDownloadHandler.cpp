#include "platform/engine/web/AssetBundleDownloadHandler.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace torvex {

std::optional<std::string> AssetBundleDownloadHandler::Verify() const {
    if (crc_ == 0) return std::nullopt;
    uLong sum = crc32(0L, Z_NULL, 0);
    const auto& bytes = data();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = static_cast<uInt>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        sum = crc32(sum, bytes.data() + done, n);
        done += n;
    }
    if (static_cast<std::uint32_t>(sum) == crc_) return std::nullopt;
    char text[80];
    std::snprintf(text, sizeof text, "CRC mismatch: expected %u, received bytes give %u", crc_,
                  static_cast<unsigned>(sum));
    return std::string(text);
}

Ref<AssetBundle> AssetBundleDownloadHandler::assetBundle() {
    if (!opened_ && isComplete()) {
        opened_ = true;
        bundle_ = AssetBundle::LoadFromMemory(data());
    }
    return bundle_;
}

void AssetBundleDownloadHandler::Release() noexcept {
    DownloadHandler::Release();
    opened_ = true;
}

}  // namespace torvex
