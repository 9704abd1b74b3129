#pragma once
// CRC-16/X-25 and the 2-byte integrity trailer of checked text files (low byte first).

#include <array>
#include <cstdint>

#include "util/Bytes.h"

namespace vask::util {

class CRC {
public:
    // Reflected polynomial 0x8408.
    static const std::array<uint16_t, 256> CRC16_TABLE;

    // CRC-16 of the first `count` bytes (all when `count` <= 0; cut to the length); 0 for
    // nothing to cover.
    static int32_t CalculateCRC16(ByteSpan data, int32_t count = 0);
    // `data` followed by its CRC-16, low byte first; an empty array comes back empty.
    static Bytes AddCRC16(ByteSpan data);
    // True when the last 2 bytes hold the CRC-16 of the rest; then they are removed. False
    // (and `data` untouched) for 2 bytes or fewer or a mismatch.
    static bool CheckAndStripCRC16(Bytes& data);
};

}  // namespace vask::util
