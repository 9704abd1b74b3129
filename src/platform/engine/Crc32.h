#pragma once
// CRC-32 (IEEE 802.3, as zlib computes it) over any length; the engine's one checksum.

#include <cstdint>
#include <span>

namespace torvex {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t seed = 0) noexcept;
// The CRC-32 of A followed by B, from the CRC-32 of each and B's length.
std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) noexcept;

}  // namespace torvex
