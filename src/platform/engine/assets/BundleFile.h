#pragma once
// The asset-bundle container, version 1 (docs/formats.md): a header with a signature, the
// format version, the body length and the body's CRC-32, then the body: the bundle identity,
// its name and a table of named, typed entries with their payloads. Bytes after the body (the
// 8-byte version/checksum trailer appended by the publishing tools) are ignored.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/assets/AssetKind.h"

namespace torvex {

struct BundleEntry {
    std::string name;
    AssetKind kind = AssetKind::TextAsset;
    std::vector<std::uint8_t> payload;
};

struct BundleContents {
    // Same identity = same bundle: a second open of it is refused while the first is open.
    std::uint64_t identity = 0;
    std::string name;
    std::vector<BundleEntry> entries;
};

class BundleFile {
public:
    static constexpr std::uint8_t kSignature[4] = {'T', 'V', 'X', 'B'};
    static constexpr std::uint16_t kVersion = 1;
    static constexpr std::size_t kHeaderSize = 20;
    static constexpr std::size_t kTrailerSize = 8;

    // Serialises `contents`. An identity of 0 is replaced by a 64-bit hash of the body.
    static std::vector<std::uint8_t> Write(const BundleContents& contents);
    // Parses a bundle; throws corelib::InvalidDataException with a clear text for a file that is
    // not a bundle, of another version, truncated, corrupted, or with a malformed table.
    static BundleContents Read(std::span<const std::uint8_t> bytes);
    // True when the bytes start with the bundle signature.
    static bool LooksLikeBundle(std::span<const std::uint8_t> bytes) noexcept;

    // Appends the publishing trailer: version, then checksum, both int32 little-endian.
    static void AppendTrailer(std::vector<std::uint8_t>& file, std::int32_t version, std::int32_t checksum);
};

}  // namespace torvex
