/*
 * Implements the non-template half of the typed list file: byte-order conversion, the fixed
 * header, and whole-file reads and writes. SerializeToFile encodes the elements and hands them to
 * WriteListFile; DeSerializeToList gets them back from ReadListFile and decodes them. Failures
 * travel as exceptions up to those two templates, which catch them and pass them to
 * LogListFailure.
 */
#include "util/ListExtend.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/corelib/AtomicFile.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Log.h"

namespace vask::util::detail {
namespace {

constexpr char kMagic[4] = {'V', 'L', 'S', 'T'};
constexpr std::uint8_t kVersion = 1;
// Ten bytes: magic at 0 to 3, version at 4, type code at 5, count at 6 to 9. ReadListFile uses
// these offsets as literals, so change them together.
constexpr std::size_t kHeaderSize = 4 + 1 + 1 + 4;

}  // namespace

void AppendLE(std::string& out, std::uint64_t v, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t ReadLE(const unsigned char* p, std::size_t width) {
    std::uint64_t v = 0;
    // The byte is widened before the shift, since shifts reach 56 bits; width must not exceed 8.
    for (std::size_t i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

void ThrowCorruptList(const char* what) {
    throw corelib::InvalidDataException(std::string("Corrupt list file: ") + what + ".");
}

void WriteListFile(const std::string& path, std::uint8_t typeCode, std::uint32_t count, const std::string& payload) {
    std::string data(kMagic, sizeof kMagic);
    data.push_back(static_cast<char>(kVersion));
    data.push_back(static_cast<char>(typeCode));
    AppendLE(data, count, 4);
    data += payload;
    corelib::AtomicFile::Replace(path, data, corelib::AtomicFile::Folder::MustExist);
}

std::string ReadListFile(const std::string& path, std::uint8_t typeCode, std::uint32_t& count) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw corelib::FileNotFoundException("Could not find file \"" + path + "\".");
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw corelib::IOException("Could not read the file \"" + path + "\".");
    // The size test comes first, so the fixed offsets read below exist.
    if (data.size() < kHeaderSize || data.compare(0, 4, kMagic, 4) != 0) ThrowCorruptList("not a list file");
    if (static_cast<std::uint8_t>(data[4]) != kVersion) ThrowCorruptList("unknown version");
    if (static_cast<std::uint8_t>(data[5]) != typeCode) ThrowCorruptList("another element type");
    count = static_cast<std::uint32_t>(ReadLE(reinterpret_cast<const unsigned char*>(data.data()) + 6, 4));
    return data.substr(kHeaderSize);
}

void LogListFailure(const std::exception& e) { torvex::EngineLog::Info(e.what()); }

}  // namespace vask::util::detail
