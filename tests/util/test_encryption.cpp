/*
 * Tests a byte scrambler that works in place and a gzip container that can be scrambled with it.
 * Compress packs the payload and then scrambles the result when the stride is 1 or more;
 * Decompress first unscrambles the caller's own array and then inflates it, so it needs a writable
 * array and the same stride. A failed Decompress gives nullopt and one log line, whereas the
 * string form throws. The container tests compare raw header and trailer bytes, and the time test
 * swaps the shared clock for a fake one.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "log_and_file_support.h"
#include "platform/corelib/Clock.h"
#include "platform/corelib/Exceptions.h"
#include "util/Encryption.h"

namespace {

using vask::util::Bytes;
using vask::util::Encryption;
using vask::util::testing::LogCapture;

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Gives the same bytes for the same length on each run, so a failure can be repeated.
Bytes Sample(size_t n) {
    Bytes b(n);
    uint32_t x = 12345;
    for (auto& v : b) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23 of the state, since the low bits of this kind of generator repeat
        // after a short cycle.
        v = static_cast<uint8_t>(x >> 16);
    }
    return b;
}

// Positions where two arrays differ.
std::vector<size_t> Changed(const Bytes& a, const Bytes& b) {
    // Walks the length of the first array, so the second must be at least as long.
    std::vector<size_t> out;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) out.push_back(i);
    return out;
}

// The stride rows fit one rule: a stored byte is the complement of the plain byte XOR the stored
// byte before it. For "abc" that gives ~0x61 = 0x9E, ~(0x9E ^ 0x62) = 0x03 and ~(0x03 ^ 0x63) =
// 0x9F. With stride 1 the third byte is stepped over and stays 0x63. The whole-buffer form ends
// differently, in 0x60, so the two forms can't undo each other.
TEST(Encryption, ScrambleExamples) {
    struct Case {
        int32_t skip;  // 0: the whole-buffer form
        Bytes expected;
    } cases[] = {
        {0, {0x9E, 0x03, 0x60}},
        {1, {0x9E, 0x03, 0x63}},
        {2, {0x9E, 0x03, 0x9F}},
        {3, {0x9E, 0x03, 0x9F}},
        {1000, {0x9E, 0x03, 0x9F}},
        {INT32_MAX, {0x9E, 0x03, 0x9F}},
    };
    for (const auto& c : cases) {
        Bytes data = B("abc");
        // Zero can stand for the one-argument form here because the two-argument form does nothing
        // with a stride of 0, as a later test checks.
        if (c.skip == 0) {
            Encryption::Encrypt(data);
        } else {
            Encryption::Encrypt(data, c.skip);
        }
        EXPECT_EQ(data, c.expected) << c.skip;
        if (c.skip == 0) {
            Encryption::Decrypt(data);
        } else {
            Encryption::Decrypt(data, c.skip);
        }
        EXPECT_EQ(data, B("abc")) << c.skip;
    }
}

// In the first two rows the step from a position is position / skip + 1, in whole numbers. With
// skip 4, positions 0 to 3 step by 1, 4 and 6 by 2, 8 and 11 by 3, and 14 by 4 to reach 18. Long
// arrays are therefore touched ever more thinly towards their end.
TEST(Encryption, StrideVisitsOnlyItsPositions) {
    struct Case {
        int32_t skip;
        size_t n;
        std::vector<size_t> visited;
    } cases[] = {
        {4, 20, {0, 1, 2, 3, 4, 6, 8, 11, 14, 18}},
        {8, 40, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 19, 22, 25, 29, 33, 38}},
        {4, 7, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        // Zero bytes change at every visited position (each stored byte is a complement).
        Bytes zeros(c.n, 0);
        const Bytes before = zeros;
        Encryption::Encrypt(zeros, c.skip);
        const auto changed = Changed(before, zeros);
        // Looks one way only: what changed must be listed. A listed zero may stay zero, as ~(0xFF
        // ^ 0) = 0 does at position 1.
        for (size_t p : changed) EXPECT_NE(std::find(c.visited.begin(), c.visited.end(), p), c.visited.end()) << p;
        // Every visited position depends on the input byte there.
        for (size_t p : c.visited) {
            Bytes a(c.n, 0), b(c.n, 0);
            b[p] = 0x5A;
            Encryption::Encrypt(a, c.skip);
            Encryption::Encrypt(b, c.skip);
            EXPECT_NE(a[p], b[p]) << "skip " << c.skip << " pos " << p;
        }
    }
}

TEST(Encryption, LeavesTinyArraysAndNonPositiveStridesAlone) {
    for (int32_t skip : {0, -1, INT32_MIN}) {
        Bytes data = Sample(50);
        const Bytes before = data;
        Encryption::Encrypt(data, skip);
        Encryption::Decrypt(data, skip);
        EXPECT_EQ(data, before);
        // Encrypt is run once more alone, because a pair that scrambled and then restored the
        // array would have passed the check above.
        Encryption::Encrypt(data, skip);
        EXPECT_EQ(data, before);
    }
    Bytes one{0x42};
    Encryption::Encrypt(one);
    Encryption::Decrypt(one);
    Encryption::Encrypt(one, 3);
    Encryption::Decrypt(one, 3);
    EXPECT_EQ(one, Bytes{0x42});
    Bytes none;
    // An empty array comes back empty from the whole-buffer form too.
    EXPECT_TRUE(Encryption::Encrypt(none).empty());
}

TEST(Encryption, ScrambleRoundTrips) {
    for (size_t n : {2u, 3u, 17u, 1000u, 65537u}) {
        for (int32_t skip : {0, 1, 2, 16, 1000}) {
            Bytes data = Sample(n);
            const Bytes before = data;
            if (skip == 0) {
                // The nested call works on data itself because Encrypt returns the array it was
                // given; on a copy, data would be left scrambled and the comparison below would
                // fail.
                Encryption::Decrypt(Encryption::Encrypt(data));
            } else {
                Encryption::Decrypt(Encryption::Encrypt(data, skip), skip);
            }
            EXPECT_EQ(data, before) << n << "/" << skip;
        }
    }
}

TEST(Encryption, DecryptStr) {
    Bytes data = B("h\xC3\xA9llo");
    Encryption::Encrypt(data);
    // Unscrambles with the whole-buffer form and hands the bytes back as UTF-8, here with a
    // two-byte character in them.
    EXPECT_EQ(Encryption::DecryptStr(data), "h\xC3\xA9llo");
    Bytes empty;
    EXPECT_EQ(Encryption::DecryptStr(empty), "");
}

TEST(Encryption, ContainerHeaderAndTrailer) {
    const Bytes payload = B("hello hello hello hello");
    const auto packed = Encryption::Compress(payload, 0, 1);
    ASSERT_TRUE(packed);
    const Bytes& c = *packed;
    // 10 header bytes and 8 trailer bytes are the least a container can hold, and the slices below
    // rely on them.
    ASSERT_GE(c.size(), 18u);
    // The timestamp 1 shows up as 01 00 00 00 from byte 4 on, low byte first.
    EXPECT_EQ(Bytes(c.begin(), c.begin() + 10), (Bytes{0x1F, 0x8B, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF}));
    const uint32_t crc = static_cast<uint32_t>(crc32(0, payload.data(), static_cast<uInt>(payload.size())));
    // The trailer is the CRC-32 and then the length of the plain data, both low byte first. The
    // payload has 23 bytes, so the upper three length bytes are 0.
    const size_t t = c.size() - 8;
    EXPECT_EQ(Bytes(c.begin() + t, c.end()),
              (Bytes{static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
                     static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(payload.size()), 0, 0, 0}));

    const auto stamped = Encryption::Compress(payload, 0, 0x12345678);
    EXPECT_EQ(Bytes(stamped->begin() + 4, stamped->begin() + 8), (Bytes{0x78, 0x56, 0x34, 0x12}));
}

TEST(Encryption, ContainerTimeIsTheLocalClockReadAsUtc) {
    // 2023-11-14 22:13:20 UTC, local offset +8 h.
    auto clock = std::make_shared<corelib::FakeClock>(1'700'000'000'000, 8 * 60);
    auto previous = corelib::Clock::Install(clock);
    // The offset is given to the clock in minutes, 480, and added here in seconds, 28800, making
    // 1700028800.
    const uint32_t expected = 1'700'000'000u + 8 * 3600;
    // Zero and negative timestamps both mean that the time is taken from the clock.
    for (int32_t ts : {0, -5}) {
        const auto c = Encryption::Compress(B("x"), 0, ts);
        ASSERT_TRUE(c);
        // The top byte is widened to unsigned before the shift, since a value of 0x80 or more
        // would reach the sign bit of an int.
        const uint32_t mtime = (*c)[4] | (*c)[5] << 8 | (*c)[6] << 16 | static_cast<uint32_t>((*c)[7]) << 24;
        EXPECT_EQ(mtime, expected);
    }
    // The installed clock is shared by the whole process, so the earlier one goes back for the
    // tests that follow.
    corelib::Clock::Install(previous);
}

TEST(Encryption, ContainerRoundTripsWithAndWithoutStride) {
    for (size_t n : {1u, 100u, 70000u}) {
        for (int32_t skip : {0, 1, Encryption::EN_SKIP, 5000}) {
            const Bytes payload = Sample(n);
            auto packed = Encryption::Compress(payload, skip, 7);
            ASSERT_TRUE(packed);
            // Scrambling changes the first byte, so the gzip signature is visible only when the
            // stride is below 1.
            EXPECT_EQ((*packed)[0] == 0x1F && (*packed)[1] == 0x8B, skip < 1) << n << "/" << skip;
            const auto unpacked = Encryption::Decompress(*packed, skip);
            ASSERT_TRUE(unpacked) << n << "/" << skip;
            EXPECT_EQ(*unpacked, payload);
            // The caller's array has been unscrambled in place.
            EXPECT_EQ((*packed)[0], 0x1F);
            EXPECT_EQ((*packed)[1], 0x8B);
        }
    }
    auto text = Encryption::Compress(std::string_view("text \xE4\xB8\xAD"), Encryption::EN_SKIP, 0);
    ASSERT_TRUE(text);
    EXPECT_EQ(Encryption::DecompressStr(*text, Encryption::EN_SKIP), "text \xE4\xB8\xAD");
}

TEST(Encryption, EmptyPassesThrough) {
    const auto packed = Encryption::Compress(Bytes{}, Encryption::EN_SKIP, 0);
    // An empty payload gives a present but empty result with no header at all; nullopt is kept for
    // failure.
    ASSERT_TRUE(packed);
    EXPECT_TRUE(packed->empty());
    Bytes empty;
    const auto unpacked = Encryption::Decompress(empty, 3);
    ASSERT_TRUE(unpacked);
    EXPECT_TRUE(unpacked->empty());
    EXPECT_EQ(Encryption::DecompressStr(empty, 3), "");
}

TEST(Encryption, DecompressesWhatTheGzipToolMade) {
    std::ifstream in(VASK_TEST_DATA "/util/gzip_tool.txt.gz", std::ios::binary);
    Bytes gz((std::istreambuf_iterator<char>(in)), {});
    // Also stops the test when the file could not be opened, before the header is indexed.
    ASSERT_GT(gz.size(), 18u);
    ASSERT_EQ(gz[3] & 0x08, 0x08);  // the tool stores the file name
    std::ifstream plain(VASK_TEST_DATA "/util/gzip_tool.txt", std::ios::binary);
    const Bytes expected((std::istreambuf_iterator<char>(plain)), {});
    // The stored file name lies between the fixed header and the data, so the reader has to step
    // over it.
    const auto unpacked = Encryption::Decompress(gz, 0);
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(*unpacked, expected);
}

TEST(Encryption, DecompressFailuresAreLoggedOnce) {
    const Bytes good = *Encryption::Compress(Sample(5000), 0, 1);
    // Works on a fresh copy, so one row's damage does not carry into the next. In the rows below,
    // size - 8 is the lowest CRC byte and size - 4 the lowest length byte.
    auto corrupt = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        Bytes data;
    } cases[] = {
        {"not gzip", B("this is not a gzip member")},
        {"truncated", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"no trailer", Bytes(good.begin(), good.end() - 8)},
        {"crc", corrupt([](Bytes& b) { b[b.size() - 8] ^= 1; })},
        {"length", corrupt([](Bytes& b) { b[b.size() - 4] ^= 1; })},
        {"trailing garbage", corrupt([](Bytes& b) { b.push_back(0x00); b.push_back(0x01); })},
        {"zlib stream", [] {
             Bytes src = B("zlib, not gzip");
             Bytes out(100);
             uLongf n = out.size();
             compress(out.data(), &n, src.data(), src.size());
             out.resize(n);
             return out;
         }()},
    };
    for (auto& c : cases) {
        // Made anew for each case, so the count of 1 belongs to that case alone.
        LogCapture log;
        EXPECT_EQ(Encryption::Decompress(c.data, 0), std::nullopt) << c.what;
        EXPECT_EQ(log.logs.size(), 1u) << c.what;
    }
    LogCapture log;
    Bytes bad = B("still not gzip");
    EXPECT_THROW(Encryption::DecompressStr(bad, 0), corelib::InvalidDataException);
}

TEST(Encryption, FailedDecompressLeavesTheCallersBytesUnscrambled) {
    LogCapture log;
    Bytes data = B("garbage bytes");
    Bytes scrambled = data;
    Encryption::Encrypt(scrambled, 4);
    // Unscrambling comes before the gzip check and is not undone when the check fails, so a second
    // attempt on this array would have to use stride 0.
    EXPECT_EQ(Encryption::Decompress(scrambled, 4), std::nullopt);
    EXPECT_EQ(scrambled, data);
}

TEST(Encryption, ConcatenatedMembersUnpackInOrder) {
    Bytes a = *Encryption::Compress(B("first,"), 0, 1);
    const Bytes b = *Encryption::Compress(B("second"), 0, 1);
    // A second complete member is accepted after the first, unlike the two stray bytes in the
    // failure table.
    a.insert(a.end(), b.begin(), b.end());
    EXPECT_EQ(Encryption::Decompress(a, 0), B("first,second"));
}

TEST(Encryption, DecompressionStopsAtTheCap) {
    const Bytes zeros(1 << 20, 0);
    Bytes packed = *Encryption::Compress(zeros, 0, 1);
    {
        LogCapture log;
        // The cap is inclusive: 1048576 bytes fail against 1048575 and pass against 1048576. With
        // stride 0 the array is not altered, so it can be used again.
        EXPECT_EQ(Encryption::Decompress(packed, 0, (1 << 20) - 1), std::nullopt);
        ASSERT_EQ(log.logs.size(), 1u);
        EXPECT_NE(log.logs[0].find("larger than"), std::string::npos);
    }
    EXPECT_EQ(Encryption::Decompress(packed, 0, 1 << 20), zeros);
    // A trailer that lies about the size changes nothing but the first guess.
    packed[packed.size() - 1] = 0x7F;
    LogCapture log;
    // The length field now reads 0x7F100000 instead of 0x00100000, and the unpacked data no longer
    // matches it.
    EXPECT_EQ(Encryption::Decompress(packed, 0), std::nullopt);
}

}  // namespace
