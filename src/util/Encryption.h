#pragma once
// The keyless scramble in two forms (whole buffer and stride) and the container built from
// them: the payload as one gzip member, optionally scrambled with the stride form. All
// operations are stateless and re-entrant; the scrambles work in place.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/Bytes.h"

namespace vask::util {

class Encryption {
public:
    // The one stride every writer and reader of scrambled containers uses (published to the
    // scripts as EN_SKIP).
    static constexpr int32_t EN_SKIP = 16;
    // Default cap of a decompression's output; a stream that would unpack to more fails.
    static constexpr size_t DEFAULT_MAX_DECOMPRESSED = size_t{128} << 20;

    // Whole-buffer scramble and its inverse, in place; 0 or 1 byte stay unchanged.
    static std::span<uint8_t> Encrypt(std::span<uint8_t> data);
    static std::span<uint8_t> Decrypt(std::span<uint8_t> data);
    // Stride scramble and its inverse, in place; a stride below 1 or fewer than 2 bytes leave
    // the data unchanged.
    static std::span<uint8_t> Encrypt(std::span<uint8_t> data, int32_t skip);
    static std::span<uint8_t> Decrypt(std::span<uint8_t> data, int32_t skip);
    // Decrypt(data) in place, then the bytes as UTF-8 text ("" for empty data).
    static std::string DecryptStr(std::span<uint8_t> data);

    // The container of `data`, scrambled with stride `encrypt` when it is at least 1. MTIME is
    // `timestamp` when above 0, else the local wall clock's seconds since 1970. Empty data
    // comes back empty; a failure is logged and gives none.
    static std::optional<Bytes> Compress(ByteSpan data, int32_t encrypt, int32_t timestamp);
    static std::optional<Bytes> Compress(std::string_view str, int32_t encrypt, int32_t timestamp);
    // Unscrambles `data` in place when `decrypt` is at least 1 (the caller's bytes then hold
    // the gzip member whatever follows), then inflates it. A damaged stream, a CRC-32 or
    // length mismatch, or output beyond `maxSize` bytes is logged and gives none. Empty data
    // comes back empty.
    static std::optional<Bytes> Decompress(std::span<uint8_t> data, int32_t decrypt,
                                           size_t maxSize = DEFAULT_MAX_DECOMPRESSED);
    // Decompress as UTF-8 text; "" for empty data. A stream that does not unpack raises
    // InvalidDataException (after the failure has been logged).
    static std::string DecompressStr(std::span<uint8_t> data, int32_t decrypt,
                                     size_t maxSize = DEFAULT_MAX_DECOMPRESSED);
};

}  // namespace vask::util
