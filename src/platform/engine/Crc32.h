#pragma once
// CRC-32 (IEEE 802.3, as zlib computes it) over any length; the engine's one checksum.

#include <cstdint>
#include <span>

namespace torvex {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t seed = 0) noexcept;

}  // namespace torvex
