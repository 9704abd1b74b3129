#pragma once
// zlib streams for packet bodies and datagram payloads.

#include <cstdint>
#include <span>
#include <vector>

namespace netclient {

std::vector<uint8_t> Deflate(std::span<const uint8_t> bytes);

// Inflates one whole zlib stream; more than `limit` bytes of output, a corrupt or cut stream
// and bytes after its end throw corelib::InvalidDataException. Never allocates past `limit`.
std::vector<uint8_t> Inflate(std::span<const uint8_t> bytes, size_t limit);

}  // namespace netclient
