/*
 * Computes and joins CRC-32 sums through zlib, feeding long input in pieces.
 */
#include "platform/engine/Crc32.h"

#include <zlib.h>

#include <algorithm>

namespace torvex {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t seed) noexcept {
    // The sum carries over from chunk to chunk, so an earlier result passed as seed continues that
    // checksum. Empty input returns the seed unchanged.
    uLong sum = seed;
    // zlib takes at most a uInt per call.
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    // For example, 2.5 GiB goes in as 1, 1 and 0.5 GiB.
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t n = std::min(bytes.size() - done, kChunk);
        sum = crc32(sum, bytes.data() + done, static_cast<uInt>(n));
        done += n;
    }
    return static_cast<std::uint32_t>(sum);
}

std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) noexcept {
    static_assert(sizeof(z_off_t) >= 8, "a 64-bit zlib offset");
    return static_cast<std::uint32_t>(crc32_combine(first, second, static_cast<z_off_t>(secondLength)));
}

}  // namespace torvex
