#include "platform/engine/Crc32.h"

#include <zlib.h>

#include <algorithm>

namespace torvex {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t seed) noexcept {
    uLong sum = seed;
    // zlib takes at most a uInt per call.
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t n = std::min(bytes.size() - done, kChunk);
        sum = crc32(sum, bytes.data() + done, static_cast<uInt>(n));
        done += n;
    }
    return static_cast<std::uint32_t>(sum);
}

}  // namespace torvex
