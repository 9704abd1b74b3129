#pragma once
// The MD5 message digest (RFC 1321).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "util/Bytes.h"

namespace vask::util {

class MD5 {
public:
    using Digest = std::array<uint8_t, 16>;

    MD5() { Initialize(); }
    static std::unique_ptr<MD5> Create() { return std::make_unique<MD5>(); }

    // Each call starts from the initial state and returns the digest of its bytes.
    Digest ComputeHash(ByteSpan buffer);
    // The digest of buffer[offset, offset + count); a range outside the buffer raises
    // ArgumentOutOfRangeException / ArgumentException.
    Digest ComputeHash(ByteSpan buffer, int32_t offset, int32_t count);
    void Initialize();
    void Dispose() { Initialize(); }

    // Incremental use: Initialize(), Update() as often as needed, then Final().
    void Update(const uint8_t* data, size_t size);
    Digest Final();

    // The digest of the UTF-8 bytes of `source` as 32 lowercase hexadecimal digits.
    static std::string GetMd5String(std::string_view source);

private:
    void Blocks(const uint8_t* data, size_t blocks);

    uint32_t state_[4] = {};
    uint64_t bytes_ = 0;
    uint8_t buffer_[64] = {};
};

}  // namespace vask::util
