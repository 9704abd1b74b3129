/*
 * Runs the log recorder against real files in a directory per test, with a fake clock that makes
 * names, timestamps and ages repeatable. Messages enter through the engine log after Start or as
 * raw bytes through Write, and the tests read the files back to check format, rotation, purging
 * and collection by day. File ages come from a map of creation times, as std::filesystem offers no
 * way to set one. The recorder and the thread manager keep static state, so the fixture resets
 * both before and after a test.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "CoreTestUtil.h"
#include "core/LogRec.h"
#include "core/ThreadManager.h"
#include "core/VLogger.h"
#include "platform/engine/Application.h"
#include "platform/corelib/Exceptions.h"

namespace fs = std::filesystem;

namespace vask {
namespace {

// In Unix milliseconds this is a whole number of days, 19,753 times 86,400,000, so adding
// multiples of kHour gives the UTC time of day directly.
constexpr int64_t kDay = 1'706'659'200'000;  // 2024-01-31 00:00 UTC
constexpr int64_t kHour = 3'600'000;

// A file that cannot be opened reads as an empty string. Binary mode keeps the \n\r record endings
// as they are.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Opening truncates, so earlier content is replaced.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// Window bits of 15 + 16 make zlib require a gzip header and trailer. The loop goes on while
// inflate reports Z_OK and has to finish with Z_STREAM_END, so cut-off input fails the expectation
// instead of looping.
std::string Inflate(const std::vector<uint8_t>& gz) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    z.next_in = const_cast<Bytef*>(gz.data());
    z.avail_in = static_cast<uInt>(gz.size());
    std::string out;
    char buf[256];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        // avail_out is the space left unused, so the difference is what this round produced: 30
        // bytes of output leave 226 free and append 30.
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    EXPECT_EQ(rc, Z_STREAM_END);
    inflateEnd(&z);
    return out;
}

class LogRecTest : public ::testing::Test {
protected:
    // The directory is set after the recorder's reset, because that reset restores the default
    // one. The old directory is wiped first, so files of an earlier run do not affect numbering or
    // ages.
    void SetUp() override {
        ThreadManager::ResetForTest();
        LogRec::ResetForTest();
        VLogger::Install();  // failures are reported through the logger hook
        dir = (fs::path(VASK_BINARY_DIR) / "logrec" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name())
                  .string() + "/";
        fs::remove_all(dir);
        fs::create_directories(dir);
        LogRec::SetRecDir(dir);
        clock->SetUnixMilliseconds(kDay + 8 * kHour + 30 * 60'000 + 5'000);  // 08:30:05
        // The lookup uses the bare file name, and a file without an entry counts as created now,
        // with age zero. The mutex guards the map when the recorder asks from another thread.
        LogRec::SetCreationTimeSource([this](const std::string& path) {
            std::lock_guard lk(m);
            auto it = created.find(fs::path(path).filename().string());
            return it != created.end() ? it->second : clock->UnixMilliseconds();
        });
    }
    void TearDown() override {
        LogRec::ResetForTest();
        ThreadManager::ResetForTest();
    }
    void SetCreated(const std::string& name, int64_t unixMs) {
        std::lock_guard lk(m);
        created[name] = unixMs;
    }
    std::string File(const std::string& name) const { return dir + name; }

    test::FakeClockScope clock;
    std::string dir;
    std::mutex m;
    std::map<std::string, int64_t> created;
};

TEST_F(LogRecTest, RecordsAreByteExactAndPlainMessagesAreLeftOut) {
    // A record is the type name, four spaces, the time, four spaces, the message, \n, the stack,
    // \n and \r. With an empty stack the two newlines meet, which gives the \n\n\r seen here.
    EXPECT_EQ(LogRec::Format("careful", "", 2),
              (std::vector<uint8_t>{'W', 'A', 'R', 'N', 'I', 'N', 'G', ' ', ' ', ' ', ' ', '2', '0', '2', '4', '-', '0',
                                    '1', '-', '3', '1', ' ', '0', '8', ':', '3', '0', ':', '0', '5', ' ', ' ', ' ', ' ',
                                    'c', 'a', 'r', 'e', 'f', 'u', 'l', '\n', '\n', '\r'}));
    LogRec::Start();
    EXPECT_EQ(LogRec::CurrentFile(), File("20240131.log"));
    torvex::Log::Info("plain, not recorded");
    torvex::Log::Warning("careful");
    // Line breaks inside the message and the stack are written unchanged, so one record can span
    // several lines of the file.
    torvex::Log::Write(torvex::LogType::Error, "bad\nthing", "at a()\nat b()");
    torvex::Log::Write(torvex::LogType::Assert, "assert", "");
    torvex::Log::Write(torvex::LogType::Exception, "InvalidOperationException: x", "st");
    LogRec::Stop();
    EXPECT_EQ(ReadAll(File("20240131.log")),
              "WARNING    2024-01-31 08:30:05    careful\n\n\r"
              "ERROR    2024-01-31 08:30:05    bad\nthing\nat a()\nat b()\n\r"
              "ASSERT    2024-01-31 08:30:05    assert\n\n\r"
              "EXCEPTION    2024-01-31 08:30:05    InvalidOperationException: x\nst\n\r");
    // Stop has detached the recorder from the engine log, so this message must not reach the file.
    torvex::Log::Warning("after stop");
    EXPECT_EQ(ReadAll(File("20240131.log")).find("after stop"), std::string::npos);
}

TEST_F(LogRecTest, DefaultsLiveUnderThePersistentDataPath) {
    // SetUp has redirected the directory, so a second reset is needed to see the default.
    LogRec::ResetForTest();
    EXPECT_EQ(LogRec::recDir(), torvex::Application::persistentDataPath() + "/tlog/");
    EXPECT_EQ(LogRec::keepDay(), 7);
}

TEST_F(LogRecTest, SingleSizeHasAOneMebibyteFloor) {
    EXPECT_EQ(LogRec::singleSize(), 33'554'432);
    // 100 is raised to the floor of 1,048,576, while 2,000,000 lies above it and is kept. The
    // default of 33,554,432 is 32 MiB.
    LogRec::SetSingleSize(100);
    EXPECT_EQ(LogRec::singleSize(), 1'048'576);
    LogRec::SetSingleSize(2'000'000);
    EXPECT_EQ(LogRec::singleSize(), 2'000'000);
}

TEST_F(LogRecTest, SizeRotationNamesAndPurgeAfterRotationOnly) {
    LogRec::SetSingleSize(100);  // 1 MiB
    WriteFile(File("20230101.log"), "old");
    SetCreated("20230101.log", kDay - 8 * 24 * kHour);
    LogRec::Start();
    // Four chunks of 262,144 bytes make exactly 1,048,576. After three, at 786,432, the first file
    // is still current; the fourth reaches the limit.
    const std::vector<uint8_t> chunk(256 * 1024, 'x');
    for (int i = 0; i < 3; ++i) LogRec::Write(chunk);
    EXPECT_EQ(LogRec::CurrentFile(), File("20240131.log"));
    EXPECT_TRUE(fs::exists(File("20230101.log"))) << "no purge without a rotation";

    LogRec::Write(chunk);  // reaches 1 MiB: rotates after this record
    // The record that reaches the limit stays whole in the old file, and the new file starts
    // empty.
    EXPECT_EQ(fs::file_size(File("20240131.log")), 1'048'576u);
    EXPECT_EQ(LogRec::CurrentFile(), File("20240131-001.log"));
    EXPECT_FALSE(fs::exists(File("20230101.log"))) << "purged after the rotation";

    WriteFile(File("20230102.log"), "old");
    // Seen from the clock's 08:30:05 this file is seven days and eight and a half hours old,
    // enough for the default keepDay of 7.
    SetCreated("20230102.log", kDay - 7 * 24 * kHour);  // exactly keepDay: deleted
    for (int i = 0; i < 4; ++i) LogRec::Write(chunk);
    EXPECT_EQ(LogRec::CurrentFile(), File("20240131-002.log"));
    EXPECT_FALSE(fs::exists(File("20230102.log")));
    LogRec::Write({'a'});
    LogRec::Stop();
    EXPECT_EQ(ReadAll(File("20240131-002.log")), "a");
}

TEST_F(LogRecTest, StartAppendsToTheLastFileBelowTheLimitElseOpensTheNext) {
    WriteFile(File("20240131.log"), std::string(10, 'a'));
    WriteFile(File("20240131-001.log"), "tail");
    LogRec::Start();
    // Both files have room, but the one with the highest number is continued, so new records stay
    // behind older ones.
    EXPECT_EQ(LogRec::CurrentFile(), File("20240131-001.log"));
    LogRec::Write({'+'});
    LogRec::Stop();
    EXPECT_EQ(ReadAll(File("20240131-001.log")), "tail+");

    // A size equal to the limit already counts as full, so the next Start moves on to number 002.
    fs::resize_file(File("20240131-001.log"), LogRec::singleSize());
    LogRec::Start();
    EXPECT_EQ(LogRec::CurrentFile(), File("20240131-002.log"));
    LogRec::Stop();
}

TEST_F(LogRecTest, TheFileAfter999Is1000) {
    for (int i = 0; i < 999; ++i) {
        char name[32];
        // Three digits are a minimum width, so the number after 999 grows to four digits. Index 0
        // stands for the name without a number.
        std::snprintf(name, sizeof name, i == 0 ? "20240131.log" : "20240131-%03d.log", i);
        WriteFile(File(name), "");
    }
    WriteFile(File("20240131-999.log"), "");
    // The earlier files are empty and have room, so reaching 1000 shows that Start looks at the
    // highest number and not at the first file with space.
    fs::resize_file(File("20240131-999.log"), LogRec::singleSize());
    LogRec::Start();
    EXPECT_EQ(LogRec::CurrentFile(), File("20240131-1000.log"));
    LogRec::Stop();
}

TEST_F(LogRecTest, GetStreamCollectsADayOptionallyCompressed) {
    WriteFile(File("20240131.log"), "0123456789");
    WriteFile(File("20240131-001.log"), "abcdefghijklmnopqrst");
    WriteFile(File("20240129.log"), "two days old");
    // 49 hours are two whole days and one hour, which files this log under day 2.
    SetCreated("20240129.log", clock->UnixMilliseconds() - 49 * kHour);
    WriteFile(File("notes.txt"), "not a log");

    auto plain = LogRec::GetStream(0, false);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->size(), 30u);
    const std::string text(plain->begin(), plain->end());
    // Directory iteration has no fixed order, so either file may come first. The 30 bytes are 10
    // plus 20 and leave out the older log and the text file.
    EXPECT_TRUE(text == "0123456789abcdefghijklmnopqrst" || text == "abcdefghijklmnopqrst0123456789") << text;

    auto gz = LogRec::GetStream(0, true);
    ASSERT_TRUE(gz);
    // The comparison relies on both calls visiting the unchanged directory in the same order.
    EXPECT_EQ(Inflate(*gz), text);
    const std::string gzPath = dir + "day0.gz";
    std::ofstream(gzPath, std::ios::binary).write(reinterpret_cast<const char*>(gz->data()),
                                                  static_cast<std::streamsize>(gz->size()));
    // The gzip program must be installed; it checks the header and checksum independently of
    // zlib's inflate above.
    EXPECT_EQ(std::system(("gzip -t '" + gzPath + "'").c_str()), 0);

    auto older = LogRec::GetStream(2, false);
    ASSERT_TRUE(older);
    EXPECT_EQ(std::string(older->begin(), older->end()), "two days old");
    EXPECT_FALSE(LogRec::GetStream(1, false));
    EXPECT_FALSE(LogRec::GetStream(1, true));
    WriteFile(File("20240120.log"), "");
    SetCreated("20240120.log", clock->UnixMilliseconds() - 11 * 24 * kHour);
    EXPECT_FALSE(LogRec::GetStream(11, false)) << "a day whose files are all empty gives none";
}

TEST_F(LogRecTest, AgesCountInWholeDaysForExistsAndWithFractionsForClear) {
    WriteFile(File("a.log"), "a");
    SetCreated("a.log", clock->UnixMilliseconds() - 23 * kHour);
    WriteFile(File("b.log"), "b");
    SetCreated("b.log", clock->UnixMilliseconds() - 25 * kHour);
    // 23 hours are zero whole days and 25 hours are one, so days 0 and 1 each have a file and day
    // 2 has none.
    EXPECT_TRUE(LogRec::Exists(0));
    EXPECT_TRUE(LogRec::Exists(1));
    EXPECT_FALSE(LogRec::Exists(2));
    // Clear compares the fractional age: 25 hours are about 1.04 days and go, while 23 hours are
    // about 0.96 and stay.
    LogRec::Clear(1);
    EXPECT_TRUE(fs::exists(File("a.log")));
    EXPECT_FALSE(fs::exists(File("b.log")));
    EXPECT_FALSE(LogRec::Exists(1));
}

TEST_F(LogRecTest, MissingDirectoryRaises) {
    LogRec::SetRecDir(dir + "missing/");
    EXPECT_THROW(LogRec::Clear(1), corelib::DirectoryNotFoundException);
    EXPECT_THROW(LogRec::Exists(0), corelib::DirectoryNotFoundException);
    EXPECT_THROW(LogRec::GetStream(0, false), corelib::DirectoryNotFoundException);
}

TEST_F(LogRecTest, StopWithoutStartAndStartTwice) {
    LogRec::Stop();
    EXPECT_FALSE(LogRec::IsAttached());
    LogRec::Start();
    // The second Start must neither attach again, which would record the warning twice, nor open a
    // further file.
    LogRec::Start();
    EXPECT_TRUE(LogRec::IsAttached());
    torvex::Log::Warning("once");
    LogRec::Stop();
    EXPECT_EQ(ReadAll(File("20240131.log")), "WARNING    2024-01-31 08:30:05    once\n\n\r");
    EXPECT_EQ(fs::directory_iterator(dir) == fs::directory_iterator(), false);
    EXPECT_FALSE(fs::exists(File("20240131-001.log")));
}

TEST_F(LogRecTest, MainThreadRecordsAreWrittenByThePool) {
    // Once this thread is known as the main one, its records are written by another thread and
    // reach the file at some later moment.
    ThreadManager::RecordMainThread();
    LogRec::Start();
    torvex::Log::Error("from main");
    const std::string expected = "ERROR    2024-01-31 08:30:05    from main\n\n\r";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string written = ReadAll(File("20240131.log"));
    // Polling ends as soon as the content matches. The 20 seconds only bound a failing run, which
    // then shows the last content read.
    while (written != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        written = ReadAll(File("20240131.log"));
    }
    EXPECT_EQ(written, expected);
    LogRec::Stop();
}

TEST_F(LogRecTest, AWriteFailureIsReportedOnceAndDoesNotLoop) {
    // On Linux /dev/full can be opened but fails writes for lack of space, so Start succeeds and
    // the error appears with the first record.
    fs::create_symlink("/dev/full", File("20240131.log"));
    LogRec::Start();
    test::LogCapture log;
    std::thread worker([] { torvex::Log::Warning("disk is full"); });
    worker.join();
    // The failure report is itself a logged message, so a count of one shows that it does not set
    // off another failing write and report.
    EXPECT_EQ(log.CountContaining("LogRec write"), 1u);
    // A failed write leaves the recorder attached, unlike a failed rotation, which detaches it.
    EXPECT_TRUE(LogRec::IsAttached());
    LogRec::Stop();
}

TEST_F(LogRecTest, AFailedRotationStopsRecordingAndRaises) {
    LogRec::SetSingleSize(100);
    LogRec::Start();
    // The link leads into a directory that does not exist, so opening the second file fails while
    // the first remains writable.
    fs::create_symlink(dir + "nowhere/x", File("20240131-001.log"));
    // This single record reaches the limit at once. It is written in full before the rotation
    // fails, as the file size below confirms.
    EXPECT_THROW(LogRec::Write(std::vector<uint8_t>(1'048'576, 'x')), corelib::IOException);
    EXPECT_FALSE(LogRec::IsAttached());
    EXPECT_EQ(LogRec::CurrentFile(), "");
    LogRec::Write({'y'});  // dropped: no file
    EXPECT_EQ(fs::file_size(File("20240131.log")), 1'048'576u);
    // Through the engine log the same failure is reported, never raised to the logging thread.
    LogRec::Stop();
}

}  // namespace
}  // namespace vask
