#pragma once
// Byte layouts of the files beside a downloaded bundle, and the checks that keep outside names
// inside the download directory and inside a URL path.
//
// Bundle file: engine bundle data followed by an 8-byte trailer, ver then crc, both int32
// little-endian; a file of 8 bytes or less has no trailer and reads as 0, 0.
// Partial-download record (".qxdl"): size, ver, crc, each int32 little-endian; a field past the
// end of a shorter file reads as 0.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vask {

struct BundleTrailer {
    int32_t ver = 0;
    int32_t crc = 0;
    bool operator==(const BundleTrailer&) const = default;
};

struct UnFinishedInfo {
    int32_t size = 0;
    int32_t ver = 0;
    int32_t crc = 0;
    bool operator==(const UnFinishedInfo&) const = default;
};

class BundleFiles {
public:
    static constexpr std::size_t TRAILER_SIZE = 8;
    static constexpr std::size_t RECORD_SIZE = 12;

    // The trailer of a whole file's bytes (0, 0 for 8 bytes or less).
    static BundleTrailer ParseTrailer(std::span<const uint8_t> file) noexcept;
    // The last four bytes as crc (0 for 4 bytes or less).
    static int32_t ParseCrc(std::span<const uint8_t> file) noexcept;
    // Reads the trailer from the file's tail; throws corelib::IOException when it cannot be read.
    static BundleTrailer ReadTrailer(const std::string& path);
    static int32_t ReadCrc(const std::string& path);

    static UnFinishedInfo ParseRecord(std::span<const uint8_t> bytes) noexcept;
    static std::array<uint8_t, RECORD_SIZE> EncodeRecord(const UnFinishedInfo& info) noexcept;
    // The record's path: the bundle path with its extension replaced by ".qxdl".
    static std::string RecordPath(const std::string& bundlePath);

    // False for a name that could leave the folder it is joined to: empty, absolute, holding
    // "..", a backslash, ':' or a control character.
    static bool IsSafeName(std::string_view name) noexcept;
    // Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ and '/'.
    static std::string EncodeUrlPath(std::string_view path);
};

}  // namespace vask
