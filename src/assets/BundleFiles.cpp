/*
 * Reads and writes the small fixed-layout integers at the end of a bundle and in a
 * partial-download record, and checks or encodes names that become paths. The Parse methods work
 * on bytes already in memory and never throw, giving zeros for short input. The Read methods open
 * the file, fetch only its tail through ReadTail and throw on failure. The little-endian helpers
 * sit under all of them, so the result doesn't depend on the machine's byte order. Nothing is kept
 * between calls.
 */
#include "assets/BundleFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/corelib/Exceptions.h"

namespace vask {

namespace {

int32_t Le32(const uint8_t* p) noexcept {
    // Widened to unsigned before shifting, because a top byte of 0x80 or more would not fit a
    // signed int. Bytes FB FF FF FF give 0xFFFFFFFB, which is -5.
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(v);
}

void PutLe32(uint8_t* p, int32_t value) noexcept {
    const auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The last `n` bytes of the file at `path`; fewer when the file is not longer than `keepOver`.
std::string ReadTail(const std::string& path, std::size_t n, std::size_t& length) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw corelib::FileNotFoundException("Could not find file '" + path + "'.");
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    // tellg reports failure as -1, which would turn into a huge length in the cast below.
    if (end < 0) throw corelib::IOException("Could not read file '" + path + "'.");
    length = static_cast<std::size_t>(end);
    // A file of exactly n bytes also counts as having no tail, since no bundle data would precede
    // it. `length` is set even then.
    if (length <= n) return {};
    in.seekg(static_cast<std::streamoff>(length - n));
    std::string tail(n, '\0');
    in.read(tail.data(), static_cast<std::streamsize>(n));
    if (in.gcount() != static_cast<std::streamsize>(n))
        throw corelib::EndOfStreamException("Unable to read beyond the end of the stream.");
    return tail;
}

}  // namespace

BundleTrailer BundleFiles::ParseTrailer(std::span<const uint8_t> file) noexcept {
    if (file.size() <= TRAILER_SIZE) return {};
    // In a 12-byte file, bytes 4 to 7 are read as ver and bytes 8 to 11 as crc.
    const uint8_t* t = file.data() + file.size() - TRAILER_SIZE;
    return {Le32(t), Le32(t + 4)};
}

int32_t BundleFiles::ParseCrc(std::span<const uint8_t> file) noexcept {
    // The limit here is 4 and not TRAILER_SIZE, so a file of 5 to 8 bytes yields a crc here but 0,
    // 0 from ParseTrailer.
    if (file.size() <= 4) return 0;
    return Le32(file.data() + file.size() - 4);
}

BundleTrailer BundleFiles::ReadTrailer(const std::string& path) {
    std::size_t length = 0;
    const std::string tail = ReadTail(path, TRAILER_SIZE, length);
    // Empty can only mean a short file, because failures have already thrown.
    if (tail.empty()) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(tail.data());
    return {Le32(p), Le32(p + 4)};
}

int32_t BundleFiles::ReadCrc(const std::string& path) {
    std::size_t length = 0;
    const std::string tail = ReadTail(path, 4, length);
    if (tail.empty()) return 0;
    return Le32(reinterpret_cast<const uint8_t*>(tail.data()));
}

UnFinishedInfo BundleFiles::ParseRecord(std::span<const uint8_t> bytes) noexcept {
    int32_t f[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        // Each field needs all four of its bytes: a 10-byte record gives size and ver, and crc
        // stays 0.
        if (bytes.size() >= (i + 1) * 4) f[i] = Le32(bytes.data() + i * 4);
    }
    return {f[0], f[1], f[2]};
}

std::array<uint8_t, BundleFiles::RECORD_SIZE> BundleFiles::EncodeRecord(const UnFinishedInfo& info) noexcept {
    std::array<uint8_t, RECORD_SIZE> out{};
    // The offsets 0, 4 and 8 must keep the order in which ParseRecord reads the fields.
    PutLe32(out.data(), info.size);
    PutLe32(out.data() + 4, info.ver);
    PutLe32(out.data() + 8, info.crc);
    return out;
}

// Only the last extension is replaced: "ui/a.torvex3d" gives "ui/a.qxdl".
std::string BundleFiles::RecordPath(const std::string& bundlePath) {
    std::filesystem::path p(bundlePath);
    p.replace_extension(".qxdl");
    return p.string();
}

bool BundleFiles::IsSafeName(std::string_view name) noexcept {
    if (name.empty() || name.front() == '/') return false;
    // Refused anywhere in the name, so "a..b" fails too, while an inner '/' as in "ui/boss"
    // passes.
    if (name.find("..") != std::string_view::npos) return false;
    for (unsigned char c : name) {
        if (c == '\\' || c == ':' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// '/' survives, so folders stay separate. '%' is itself encoded, so the input must be unencoded
// text: "a b" becomes "a%20b", and a second pass would give "a%2520b".
std::string BundleFiles::EncodeUrlPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    // As an unsigned char, a byte above 0x7F gives valid indexes into kHex; 0xE9 becomes "%E9".
    for (unsigned char c : path) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

}  // namespace vask
