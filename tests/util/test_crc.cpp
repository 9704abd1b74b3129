/*
 * Checks the 16-bit and 32-bit checksums against known results, and the 32-bit one also against a
 * plain table loop and against itself on cut-out ranges. File input must give the same value as
 * the bytes in memory. The last tests run the checksum on a worker thread under a fake clock, so a
 * time-out happens only when the test moves the clock; the clock is shared by the process and is
 * put back at the end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/corelib/Clock.h"
#include "util/CRC.h"
#include "util/CRC32.h"
#include "util/VLogger.h"
#include "log_and_file_support.h"

namespace {

using vask::util::Bytes;
using vask::util::CRC;
using vask::util::CRC32;
using vask::util::testing::LogCapture;
using vask::util::testing::TempDir;

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The customary check input for CRCs, for which published results exist.
const Bytes kDigits = B("123456789");

TEST(CRC16, Tables) {
    EXPECT_EQ(CRC::CRC16_TABLE[0], 0);
    EXPECT_EQ(CRC::CRC16_TABLE[1], 0x1189);
    EXPECT_EQ(CRC::CRC16_TABLE[255], 0x0F78);
    EXPECT_EQ(CRC32::Table[1], 0x77073096u);
    EXPECT_EQ(CRC32::Table[255], 0x2D02EF8Du);
}

// A count of 0 or less means all the data, and one beyond the end is cut to it. A count of 9
// leaves out the trailing xyz, so the result equals that of the digits alone.
TEST(CRC16, CheckValuesAndCounts) {
    struct Case {
        Bytes data;
        int32_t count;
        int32_t expected;
    } cases[] = {
        {kDigits, 0, 0x906E},
        {kDigits, -3, 0x906E},
        {kDigits, 100, 0x906E},
        {B("123456789xyz"), 9, 0x906E},
        {B("A"), 0, 0xA3F5},
        {{}, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CRC::CalculateCRC16(c.data, c.count), c.expected) << c.count;
}

TEST(CRC16, TrailerAddAndCheck) {
    Bytes withTrailer = CRC::AddCRC16(kDigits);
    ASSERT_EQ(withTrailer.size(), 11u);
    // The low byte of 0x906E is stored first.
    EXPECT_EQ(withTrailer[9], 0x6E);
    EXPECT_EQ(withTrailer[10], 0x90);
    EXPECT_TRUE(CRC::CheckAndStripCRC16(withTrailer));
    EXPECT_EQ(withTrailer, kDigits);

    // Empty data stays empty and gets no trailer.
    EXPECT_TRUE(CRC::AddCRC16(Bytes{}).empty());

    // Two zero bytes would be the right trailer for empty data, whose checksum is 0, yet a trailer
    // with nothing before it is refused. The last two inputs have a wrong low byte and the two
    // bytes swapped.
    struct Bad {
        Bytes data;
    } bad[] = {{{}}, {{0x00, 0x00}}, {{0x12}}, {B("123456789\x6F\x90")}, {B("123456789\x90\x6E")}};
    for (auto& c : bad) {
        const Bytes before = c.data;
        EXPECT_FALSE(CRC::CheckAndStripCRC16(c.data));
        // A failed check must leave the data whole; only a good trailer is cut off.
        EXPECT_EQ(c.data, before);
    }
}

// A count of 0 or less runs to the end, and a start at or past the end gives 0. With a negative
// start the count is kept, so -4 with 3 covers the first three bytes.
TEST(CRC32, CalcRanges) {
    struct Case {
        int32_t from, count;
        uint32_t expected;
    } cases[] = {
        {0, 0, 0xCBF43926u},
        {0, 9, 0xCBF43926u},
        {2, 3, CRC32::Calc(B("345"))},
        {5, 0, CRC32::Calc(B("6789"))},
        {5, -1, CRC32::Calc(B("6789"))},
        {9, 0, 0},
        {100, 1, 0},
        {-4, 3, CRC32::Calc(B("123"))},  // a negative start counts as 0
        {4, 1000, CRC32::Calc(B("56789"))},
        {4, INT32_MAX, CRC32::Calc(B("56789"))},  // the end does not wrap
        {INT32_MAX, INT32_MAX, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CRC32::Calc(kDigits, c.from, c.count), c.expected) << c.from << "," << c.count;
    EXPECT_EQ(CRC32::Calc(Bytes{}), 0u);
}

TEST(CRC32, CalcMatchesTheTableForm) {
    Bytes data(5000);
    // The factor 31 is odd, so each run of 256 bytes holds every byte value once.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
    uint32_t h = 0xFFFFFFFFu;
    for (uint8_t b : data) h = CRC32::Table[(b ^ h) & 0xFF] ^ (h >> 8);
    EXPECT_EQ(CRC32::Calc(data), ~h);
}

TEST(CRC32, CalcFile) {
    TempDir dir;
    LogCapture log;
    const std::string digits = dir.Write("digits.txt", "123456789");
    const std::string empty = dir.Write("empty.txt", "");
    Bytes big(200000);
    // Mixing in the higher bits makes neighbouring 256-byte blocks differ, so a block read twice
    // or skipped would show.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i ^ (i >> 8));
    const std::string bigPath = dir.Write("big.bin", std::string(big.begin(), big.end()));

    EXPECT_EQ(CRC32::CalcFile(digits), 0xCBF43926u);
    EXPECT_EQ(CRC32::CalcFile(bigPath), CRC32::Calc(big));
    EXPECT_EQ(CRC32::CalcFile(empty), 0u);
    // An empty path gives the same 0 as an empty file and is not logged, unlike a missing file.
    EXPECT_EQ(CRC32::CalcFile(""), 0u);
    EXPECT_TRUE(log.logs.empty());

    const std::string missing = dir.Path("missing.txt");
    EXPECT_EQ(CRC32::CalcFile(missing), 0u);
    ASSERT_EQ(log.logs.size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(log.logs[0].rfind("CalculateCRC32 For " + missing + " Error:FileNotFoundException: ", 0), 0u)
        << log.logs[0];

    EXPECT_EQ(CRC32::CalcFile(dir.Path("")), 0u);  // a directory cannot be read
    EXPECT_EQ(log.logs.size(), 2u);
}

// Waits for a worker thread by its observable result; no clock is involved.
void WaitForCrc(const CRC32& c) {
    while (c.crc() == 0) std::this_thread::yield();
}

TEST(CRC32, AsyncOverBytes) {
    auto previous = corelib::Clock::Install(std::make_shared<corelib::FakeClock>());
    CRC32 c(kDigits, 0, 0);
    // A stored result does not yet prove that the done flag is visible, so the two are awaited one
    // after the other.
    WaitForCrc(c);
    EXPECT_EQ(c.crc(), 0xCBF43926u);
    while (!c.isDone()) std::this_thread::yield();
    EXPECT_FALSE(c.isTimeOut());
    EXPECT_EQ(c.process(), 1.0f);
    EXPECT_EQ(c.processMsg(), "");
    EXPECT_NE(c.thread(), std::this_thread::get_id());
    corelib::Clock::Install(previous);
}

TEST(CRC32, AsyncTimesOutOnTheInjectedClockWhileTheWorkerRunsOn) {
    auto clock = std::make_shared<corelib::FakeClock>();
    auto previous = corelib::Clock::Install(clock);
    TempDir dir;
    // Opening a FIFO for reading blocks until a writer comes: the worker is stuck until then.
    const std::string fifo = dir.Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // The worker now blocks in opening the pipe, so nothing but the clock can change the state
    // seen below.
    CRC32 c(fifo);
    EXPECT_FALSE(c.isDone());
    EXPECT_FALSE(c.isTimeOut());
    EXPECT_EQ(c.process(), 0.0f);

    clock->AdvanceTicks(CRC32::TIME_OUT_TICKS);
    EXPECT_FALSE(c.isDone());  // exactly at the limit is not yet past it
    clock->AdvanceTicks(1);
    EXPECT_TRUE(c.isDone());
    EXPECT_TRUE(c.isTimeOut());
    EXPECT_EQ(c.process(), 1.0f);
    // A time-out reports done and full progress without a result, so callers need isTimeOut to
    // tell the cases apart.
    EXPECT_EQ(c.crc(), 0u);

    // The library never stops the worker: it still stores its result later.
    {
        // Opening the write end releases the worker, and closing it at the end of this block gives
        // the worker its end of file.
        std::ofstream writer(fifo, std::ios::binary);
        writer << "123456789";
    }
    WaitForCrc(c);
    EXPECT_EQ(c.crc(), 0xCBF43926u);
    corelib::Clock::Install(previous);
}

}  // namespace
