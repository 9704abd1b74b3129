/*
 * Checks MD5 through the text helper, the one-shot ComputeHash and the Update and Final pair.
 * Published digests anchor the first two, and the incremental route is then compared with the
 * one-shot result.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/corelib/Exceptions.h"
#include "util/MD5.h"

namespace {

using vask::util::ByteSpan;
using vask::util::MD5;

// The span only views the text, so the characters must outlive its use.
ByteSpan Span(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Writes two lowercase digits per byte, high half first, so 0x0c stays "0c".
std::string Hex(const MD5::Digest& d) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : d) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

TEST(MD5, Rfc1321TestSuite) {
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MD5::GetMd5String(c.text), c.digest) << c.text;
        EXPECT_EQ(Hex(MD5::Create()->ComputeHash(Span(c.text))), c.digest) << c.text;
    }
}

TEST(MD5, NonAsciiTextIsDigestedAsUtf8) {
    // "中文" in UTF-8.
    EXPECT_EQ(MD5::GetMd5String("\xE4\xB8\xAD\xE6\x96\x87"), "a7bac2239fcdcb3a067903d8077c4a07");
}

TEST(MD5, IncrementalUpdatesAcrossBlockEdgesMatchOneShot) {
    std::string data;
    // The step of 7 shares no factor with 256, so the data runs through all byte values, zero
    // included.
    for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7 + 3);
    MD5 one;
    const auto expected = one.ComputeHash(Span(data));
    // MD5 works on 64-byte blocks. These sizes make pieces end before, on and past a block edge,
    // and 200 spans several blocks.
    for (size_t chunk : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u}) {
        MD5 m;
        for (size_t i = 0; i < data.size(); i += chunk) {
            // The last piece may be shorter: with chunks of 3, one byte is left of 1000.
            const auto piece = Span(data).subspan(i, std::min(chunk, data.size() - i));
            m.Update(piece.data(), piece.size());
        }
        EXPECT_EQ(m.Final(), expected) << chunk;
    }
    // Each ComputeHash starts afresh.
    EXPECT_EQ(one.ComputeHash(Span(data)), expected);
}

TEST(MD5, ComputeHashOfARange) {
    MD5 m;
    // Offset 2 and count 3 select "abc", whose digest is known from the suite above.
    EXPECT_EQ(Hex(m.ComputeHash(Span("xxabcyy"), 2, 3)), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_THROW(m.ComputeHash(Span("abc"), -1, 1), corelib::ArgumentOutOfRangeException);
    // Offset 2 is valid by itself, but 2 + 2 runs past the three bytes.
    EXPECT_THROW(m.ComputeHash(Span("abc"), 2, 2), corelib::ArgumentException);
}

}  // namespace
