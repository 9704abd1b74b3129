/*
 * Turns a BundleContents into the bytes of a bundle file and back. Write works from the inside
 * out: the name and entry table come first, because the identity may be a hash of them and the
 * header needs the length and CRC-32 of identity and table together. Read goes the other way and
 * checks the header and checksum before it walks the table with a ByteReader. Neither keeps state
 * between calls, and both work on a whole file in memory.
 */
#include "platform/engine/assets/BundleFile.h"

#include <array>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Crc32.h"
#include "platform/engine/assets/ByteReader.h"
#include "platform/engine/assets/ByteWriter.h"

namespace torvex {

// A value outside the listed kinds, such as one made by a cast, falls out of the switch and gives
// "?". The views point at literals, so they stay valid for the whole run.
std::string_view AssetKindName(AssetKind kind) noexcept {
    switch (kind) {
        case AssetKind::Texture2D: return "Texture2D";
        case AssetKind::Template: return "Template";
        case AssetKind::DataObject: return "DataObject";
        case AssetKind::Font: return "Font";
        case AssetKind::AnimationController: return "AnimationController";
        case AssetKind::SpriteAtlas: return "SpriteAtlas";
        case AssetKind::AudioClip: return "AudioClip";
        case AssetKind::Material: return "Material";
        case AssetKind::Mesh: return "Mesh";
        case AssetKind::TextAsset: return "TextAsset";
        case AssetKind::Sprite: return "Sprite";
        case AssetKind::VideoClip: return "VideoClip";
        case AssetKind::Shader: return "Shader";
        case AssetKind::Scene: return "Scene";
    }
    return "?";
}

// A plain range check: 0 and anything above Scene give nullopt. Scene must therefore stay the
// highest kind, or Read would refuse the kinds numbered after it.
std::optional<AssetKind> AssetKindFromByte(std::uint8_t b) noexcept {
    if (b >= 1 && b <= static_cast<std::uint8_t>(AssetKind::Scene)) return static_cast<AssetKind>(b);
    return std::nullopt;
}

namespace {

// A result of 0 becomes 1, because Write takes identity 0 to mean "not set". The start value and
// multiplier must equal those in BundleStreamWriter.cpp, or the two writers would give different
// identities for the same entries.
std::uint64_t Fnv1a64(std::span<const std::uint8_t> b) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t c : b) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h == 0 ? 1 : h;
}

// Counted in bytes, not characters. Write and Read share the limit, so a name that is accepted for
// writing also passes on reading.
constexpr std::size_t kMaxName = 4096;

}  // namespace

// Name and kind pairs must be unique in the contents: they are not compared here, and Read refuses
// a table with a repeat.
std::vector<std::uint8_t> BundleFile::Write(const BundleContents& contents) {
    ByteWriter table;
    table.String(contents.name);
    table.U32(static_cast<std::uint32_t>(contents.entries.size()));
    for (const BundleEntry& e : contents.entries) {
        if (e.name.empty() || e.name.size() > kMaxName)
            throw corelib::ArgumentException("An entry name must hold 1 to 4096 bytes.", "contents");
        table.String(e.name);
        table.U8(static_cast<std::uint8_t>(e.kind));
        table.Blob(e.payload);
    }
    // The hash covers the bundle name, the entry count and the entries with their payloads, so
    // equal contents give the same identity.
    std::uint64_t identity = contents.identity != 0 ? contents.identity : Fnv1a64(table.Data());

    ByteWriter body;
    body.U64(identity);
    body.Bytes(table.Data());

    // The fields add up to kHeaderSize: 4 + 2 + 2 + 8 + 4 = 20. A bundle named "ab" without
    // entries has a table of 4 + 2 + 4 = 10 bytes, a body of 18 and a file of 38.
    ByteWriter file;
    file.Bytes(kSignature);
    file.U16(kVersion);
    file.U16(0);
    file.U64(body.Size());
    file.U32(Crc32(body.Data()));
    file.Bytes(body.Data());
    return file.Take();
}

bool BundleFile::LooksLikeBundle(std::span<const std::uint8_t> bytes) noexcept {
    // The size test comes first so that memcmp cannot read past a shorter span.
    return bytes.size() >= 4 && std::memcmp(bytes.data(), kSignature, 4) == 0;
}

BundleContents BundleFile::Read(std::span<const std::uint8_t> bytes) {
    if (!LooksLikeBundle(bytes))
        throw corelib::InvalidDataException("Not an asset bundle: the signature is missing.");
    if (bytes.size() < kHeaderSize)
        throw corelib::InvalidDataException("Asset bundle truncated: the header needs " + std::to_string(kHeaderSize) +
                                            " bytes, the file holds " + std::to_string(bytes.size()) + ".");
    ByteReader header(bytes.first(kHeaderSize), "asset bundle header");
    header.Bytes(4);
    std::uint16_t version = header.U16();
    std::uint16_t flags = header.U16();
    std::uint64_t bodyLength = header.U64();
    std::uint32_t crc = header.U32();
    // Tested before flags and length, so that a file of another version is reported as such and
    // not as corrupted.
    if (version != kVersion)
        throw corelib::InvalidDataException("Asset bundle version " + std::to_string(version) +
                                            " is not supported (this reader knows version " +
                                            std::to_string(kVersion) + ").");
    if (flags != 0)
        throw corelib::InvalidDataException("Asset bundle corrupted: unknown header flags " + std::to_string(flags) + ".");
    std::size_t available = bytes.size() - kHeaderSize;
    // Compared in 64 bits before the cast below. More bytes than announced are fine: with 100
    // bytes and a body length of 72, 80 are available and the last 8 stay outside the body and its
    // checksum.
    if (bodyLength > available)
        throw corelib::InvalidDataException("Asset bundle truncated: the header announces " + std::to_string(bodyLength) +
                                            " bytes of content, the file holds " + std::to_string(available) + ".");
    auto body = bytes.subspan(kHeaderSize, static_cast<std::size_t>(bodyLength));
    if (Crc32(body) != crc)
        throw corelib::InvalidDataException("Asset bundle corrupted: the content checksum does not match.");

    // Offsets in this reader's errors count from the start of the body, 20 bytes into the file.
    ByteReader r(body, "asset bundle");
    BundleContents out;
    out.identity = r.U64();
    out.name = r.String();
    // Each entry takes at least 9 bytes (two lengths and a kind).
    std::uint32_t count = r.Count(9);
    // The count was checked against the bytes left, so a small file cannot ask for a huge
    // reservation: 90 bytes left allow at most 10 entries.
    out.entries.reserve(count);
    std::set<std::pair<std::string, AssetKind>> seen;
    for (std::uint32_t i = 0; i < count; ++i) {
        BundleEntry e;
        e.name = r.String();
        if (e.name.empty() || e.name.size() > kMaxName) r.Fail("entry " + std::to_string(i) + " has a bad name length");
        std::uint8_t kindByte = r.U8();
        auto kind = AssetKindFromByte(kindByte);
        if (!kind) r.Fail("entry '" + e.name + "' has unknown kind " + std::to_string(kindByte));
        e.kind = *kind;
        auto payload = r.Blob();
        e.payload.assign(payload.begin(), payload.end());
        // The same name may occur again with another kind. This has to run before the move below,
        // which takes the name out of `e`.
        if (!seen.emplace(e.name, e.kind).second)
            r.Fail("entry '" + e.name + "' of kind " + std::string(AssetKindName(e.kind)) + " appears twice");
        out.entries.push_back(std::move(e));
    }
    // Spare bytes inside the body are an error, unlike bytes after it.
    r.ExpectEnd();
    return out;
}

// The header is left alone, so the body length does not count the trailer. A checksum over the
// file must be computed before this call.
void BundleFile::AppendTrailer(std::vector<std::uint8_t>& file, std::int32_t version, std::int32_t checksum) {
    ByteWriter w;
    w.I32(version);
    w.I32(checksum);
    file.insert(file.end(), w.Data().begin(), w.Data().end());
}

}  // namespace torvex
