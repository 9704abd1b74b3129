#pragma once
// Byte arrays of the utility library.

#include <cstdint>
#include <span>
#include <vector>

namespace vask::util {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

}  // namespace vask::util
