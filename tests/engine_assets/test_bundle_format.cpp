// The bundle container: round trip, trailer tolerance, truncation and corruption.

#include <gtest/gtest.h>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Crc32.h"
#include "platform/engine/assets/BundleFile.h"

using namespace torvex;

namespace {

// Writes a small bundle to bytes, alters them in a chosen way and checks what BundleFile::Read
// makes of the result. Sample supplies the contents: one name under two kinds, an empty payload,
// and a payload of 300 bytes, too long for a one-byte length. ReadError turns a refusal into its
// message, which the tests search for the reason.
BundleContents Sample() {
    BundleContents c;
    c.name = "sample";
    c.entries.push_back({"a", AssetKind::TextAsset, {1, 2, 3}});
    c.entries.push_back({"a", AssetKind::Texture2D, {}});
    c.entries.push_back({"long name/with slash", AssetKind::AudioClip, std::vector<std::uint8_t>(300, 7)});
    return c;
}

// Catches only InvalidDataException; another exception type leaves the function and fails the
// calling test.
std::string ReadError(const std::vector<std::uint8_t>& bytes) {
    try {
        BundleFile::Read(bytes);
    } catch (const corelib::InvalidDataException& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(BundleFormat, RoundTripKeepsNamesKindsAndPayloads) {
    auto bytes = BundleFile::Write(Sample());
    BundleContents back = BundleFile::Read(bytes);
    EXPECT_EQ(back.name, "sample");
    EXPECT_NE(back.identity, 0u);
    ASSERT_EQ(back.entries.size(), 3u);
    EXPECT_EQ(back.entries[0].name, "a");
    EXPECT_EQ(back.entries[0].kind, AssetKind::TextAsset);
    EXPECT_EQ(back.entries[0].payload, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(back.entries[1].kind, AssetKind::Texture2D);
    EXPECT_TRUE(back.entries[1].payload.empty());
    EXPECT_EQ(back.entries[2].payload.size(), 300u);
    // Same content, same identity; other content, other identity.
    EXPECT_EQ(BundleFile::Read(BundleFile::Write(Sample())).identity, back.identity);
    auto other = Sample();
    // One payload byte changes from 1 to 9, so the identity has to depend on payload contents and
    // not just on names and sizes.
    other.entries[0].payload[0] = 9;
    EXPECT_NE(BundleFile::Read(BundleFile::Write(other)).identity, back.identity);
}

TEST(BundleFormat, TrailingBytesAreIgnored) {
    auto bytes = BundleFile::Write(Sample());
    BundleFile::AppendTrailer(bytes, 12, -5);
    ASSERT_EQ(bytes.size(), BundleFile::Write(Sample()).size() + 8);
    // The trailer: version then checksum, int32 little-endian.
    const std::uint8_t* t = bytes.data() + bytes.size() - 8;
    EXPECT_EQ(t[0], 12);
    // -5 is 0xFFFFFFFB, stored as FB FF FF FF, so t[4] is its lowest byte and t[7] its highest.
    EXPECT_EQ(t[4], 0xFB);
    EXPECT_EQ(t[7], 0xFF);
    EXPECT_EQ(BundleFile::Read(bytes).entries.size(), 3u);
}

TEST(BundleFormat, EveryTruncationIsRefusedWithATruncationText) {
    auto bytes = BundleFile::Write(Sample());
    // Starts at four bytes because a shorter input is refused as no bundle at all, as HeaderFaults
    // checks. A cut body would fail its checksum too, so the length has to be tested first for
    // this text to appear.
    for (std::size_t n = 4; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        std::string err = ReadError(cut);
        EXPECT_NE(err.find("truncated"), std::string::npos) << n << ": " << err;
    }
}

TEST(BundleFormat, EveryFlippedBodyByteIsRefusedAsCorrupted) {
    auto bytes = BundleFile::Write(Sample());
    // The body also holds names and structure, so the checksum must be compared before entries are
    // parsed; otherwise a damaged length could be reported as something else.
    for (std::size_t i = BundleFile::kHeaderSize; i < bytes.size(); ++i) {
        auto bad = bytes;
        bad[i] ^= 0x40;
        std::string err = ReadError(bad);
        EXPECT_NE(err.find("corrupted"), std::string::npos) << i << ": " << err;
    }
}

TEST(BundleFormat, HeaderFaults) {
    auto bytes = BundleFile::Write(Sample());
    struct Case {
        std::size_t offset;
        std::uint8_t value;
        const char* expect;
    };
    const Case cases[] = {
        {0, 'X', "Not an asset bundle"},
        {4, 2, "version 2 is not supported"},
        {6, 1, "unknown header flags"},
        {8, 0xFF, "truncated"},  // body length far beyond the file
        {16, 0x00, "corrupted"},  // checksum
    };
    for (const Case& c : cases) {
        auto bad = bytes;
        // A byte that already holds the chosen value gets the next one, so the row still alters
        // the header: a checksum byte of 0x00 becomes 0x01.
        bad[c.offset] = bad[c.offset] == c.value ? static_cast<std::uint8_t>(c.value + 1) : c.value;
        EXPECT_NE(ReadError(bad).find(c.expect), std::string::npos) << c.offset << ": " << ReadError(bad);
    }
    EXPECT_NE(ReadError({'T', 'V'}).find("Not an asset bundle"), std::string::npos);
    EXPECT_NE(ReadError({}).find("Not an asset bundle"), std::string::npos);
}

TEST(BundleFormat, DuplicateNameAndKindIsRefused) {
    auto c = Sample();
    // Sample already has "a" as TextAsset and as Texture2D, which is allowed; this repeats a full
    // pair. Write accepts it and the refusal comes from Read.
    c.entries.push_back({"a", AssetKind::TextAsset, {}});
    EXPECT_NE(ReadError(BundleFile::Write(c)).find("appears twice"), std::string::npos);
}

TEST(BundleFormat, Crc32MatchesTheStandardCheckValue) {
    const std::string s = "123456789";
    EXPECT_EQ(torvex::Crc32(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size())),
              0xCBF43926u);
}
