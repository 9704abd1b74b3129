/*
 * Exercises file reading, writing and deletion against real files in a temporary directory, with a
 * log capture beside them to show which failures are reported and which stay silent. A missing or
 * empty file reads as nullopt without a log entry, while a short read or a failed write is logged.
 * Writes go to a temporary file that is then renamed over the target, so the tests also count
 * directory entries to find leftovers. The last test runs the same operations as work items that
 * answer through callbacks.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "log_and_file_support.h"
#include "platform/corelib/ThreadPool.h"
#include "util/VFile.h"

namespace {

using vask::io::VFile;
using vask::util::Bytes;
using vask::util::testing::LogCapture;
using vask::util::testing::TempDir;

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Counts the direct entries of one directory, subdirectories included but not their contents. The
// write tests use it to show that no temporary file stayed beside the target.
size_t EntryCount(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

TEST(VFile, LengthAndDelete) {
    TempDir dir;
    LogCapture log;
    const std::string f = dir.Write("a.bin", "12345");
    EXPECT_EQ(VFile::Length(f), 5);
    EXPECT_EQ(VFile::Length(dir.Path("missing")), 0);
    EXPECT_EQ(VFile::Length(dir.Path("")), 0);  // a directory is not a file
    VFile::Delete(f);
    EXPECT_FALSE(std::filesystem::exists(f));
    VFile::Delete(f);
    VFile::Delete(dir.Path("no/such/dir/file"));
    // The path becomes "plain/below", which cannot exist because "plain" is a file. Like the two
    // deletes before it, this finds nothing to remove and must log nothing.
    VFile::Delete(dir.Write("plain", "x") + "/below");  // a file used as a directory
    EXPECT_TRUE(log.logs.empty());

    // A directory does exist but cannot be deleted as a file, so this is the case that gets
    // logged. The check covers just the start of the entry, since the detail after it is not fixed
    // here.
    std::filesystem::create_directory(dir.Path("sub"));
    VFile::Delete(dir.Path("sub"));
    ASSERT_EQ(log.logs.size(), 1u);
    EXPECT_EQ(log.logs[0].rfind("Delete File [" + dir.Path("sub") + "] error detail:\n", 0), 0u) << log.logs[0];
}

TEST(VFile, ReadFile) {
    TempDir dir;
    LogCapture log;
    EXPECT_EQ(VFile::ReadFile(dir.Write("a", "content")), B("content"));
    EXPECT_EQ(VFile::ReadFile(dir.Path("missing")), std::nullopt);
    EXPECT_EQ(VFile::ReadFile(""), std::nullopt);

    // An empty file counts as no file and is removed.
    const std::string empty = dir.Write("empty", "");
    EXPECT_EQ(VFile::ReadFile(empty), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(empty));
    EXPECT_EQ(VFile::ReadFile(empty), std::nullopt);
    EXPECT_TRUE(log.logs.empty());

    // 3 << 20 is 3145728 bytes. The fill i * 13, cut to a byte, runs through all 256 values before
    // repeating, so bytes lost or shifted by less than 256 show up in the comparison.
    Bytes big(3 << 20);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 13);
    const std::string bigPath = dir.Write("big", std::string(big.begin(), big.end()));
    EXPECT_EQ(VFile::ReadFile(bigPath), big);
}

TEST(VFile, ShortReadIsAFailureNotAZeroFilledTail) {
    // sysfs reports 4096 bytes for files that hold a few.
    std::string path;
    for (const char* candidate : {"/sys/devices/system/cpu/online", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        struct stat st {};
        // The exact size of 4096 is what makes the later read fall short. A machine where neither
        // candidate reports it skips the test instead of failing.
        if (::stat(candidate, &st) == 0 && st.st_size == 4096 && ::access(candidate, R_OK) == 0) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) GTEST_SKIP() << "no sysfs file to read";
    LogCapture log;
    EXPECT_EQ(VFile::ReadFile(path), std::nullopt);
    ASSERT_EQ(log.logs.size(), 1u);
    EXPECT_EQ(log.logs[0].rfind("EndOfStreamException: ", 0), 0u) << log.logs[0];
    // Unlike an empty file, a file that could not be read in full is left in place.
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(VFile, WriteFileReplacesThroughATemporaryFile) {
    TempDir dir;
    LogCapture log;
    // Neither "deep" nor "deep/er" exists yet, so the first write has to create both directories.
    const std::string f = dir.Path("deep/er/file.bin");
    EXPECT_TRUE(VFile::WriteFile(f, B("first version")));
    EXPECT_EQ(TempDir::Read(f), "first version");
    // The new text has 3 bytes against the old 13, so a write over the old content without
    // truncation would leave a visible tail.
    EXPECT_TRUE(VFile::WriteFile(f, B("2nd")));
    EXPECT_EQ(TempDir::Read(f), "2nd");
    EXPECT_EQ(EntryCount(dir.Path("deep/er")), 1u);  // no temporary file left behind
    // An empty array writes an empty file (which reads back as no file).
    EXPECT_TRUE(VFile::WriteFile(f, Bytes{}));
    EXPECT_EQ(VFile::Length(f), 0);
    EXPECT_TRUE(std::filesystem::exists(f));
    EXPECT_TRUE(log.logs.empty());
}

TEST(VFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    LogCapture log;
    // The target is a directory: the rename over it fails after the data was written.
    std::filesystem::create_directories(dir.Path("target"));
    EXPECT_FALSE(VFile::WriteFile(dir.Path("target"), B("data")));
    EXPECT_EQ(log.logs.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("target")));
    // The root holds "target" alone, so the temporary file was cleaned up after the rename failed.
    EXPECT_EQ(EntryCount(dir.Path("")), 1u);

    // The directory cannot be made because a file is in its place.
    const std::string blocker = dir.Write("blocker", "keep");
    EXPECT_FALSE(VFile::WriteFile(blocker + "/x", B("data")));
    EXPECT_EQ(log.logs.size(), 2u);
    EXPECT_EQ(TempDir::Read(blocker), "keep");

    // Root ignores permission bits, so this part runs for ordinary users only. Mode 0500 forbids
    // new entries in the folder but leaves the old file itself writable: a write in place would
    // succeed, one through a temporary file must fail. Mode 0700 is restored so that the folder
    // can be emptied again.
    if (::geteuid() != 0) {
        const std::string f = dir.Write("ro/old", "old content");
        ::chmod(dir.Path("ro").c_str(), 0500);
        EXPECT_FALSE(VFile::WriteFile(f, B("new content")));
        EXPECT_EQ(TempDir::Read(f), "old content");
        ::chmod(dir.Path("ro").c_str(), 0700);
    }
}

// A writer killed in the middle of a write (here by the file-size limit) leaves its temporary
// file; it carries the one temporary suffix and the next write in that folder removes it.
TEST(VFile, AWriteKilledMidwayLeavesATempTheNextWriteRemoves) {
    TempDir dir;
    const std::string big = dir.Path("data/big.bin");
    std::filesystem::create_directories(dir.Path("data"));
    // The write runs in a child process because the signal ends the whole process that receives
    // it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ also dumps core; a core limit of 0 keeps that file from
        // being made.
        const rlimit noCore{0, 0};
        const rlimit oneMegabyte{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &oneMegabyte);
        ::signal(SIGXFSZ, SIG_DFL);
        // 4 MiB against a limit of 1 MiB makes the kernel send SIGXFSZ partway through. Should the
        // write return after all, _exit leaves without running destructors or the rest of the test
        // program in the child, and the parent sees a normal exit and fails.
        VFile::WriteFile(big, Bytes(4 << 20, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the writer was not stopped midway";
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path("data"))) left.push_back(e.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with("big.bin.") && left[0].ends_with(".vtmp")) << left[0];

    LogCapture log;
    // The target has another name than the killed write's, which shows that the clean-up covers
    // the folder and not just leftovers of the same file.
    EXPECT_TRUE(VFile::WriteFile(dir.Path("data/next.bin"), B("next")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("data/" + left[0]))) << "the stale temporary file stayed";
    EXPECT_EQ(EntryCount(dir.Path("data")), 1u);
}

TEST(VFile, WorkItemsOnThePool) {
    TempDir dir;
    LogCapture log;
    const std::string f = dir.Path("pool/file");
    corelib::ThreadPool pool(2);

    std::promise<bool> wrote;
    VFile::FileTask write{f, B("pooled"), nullptr, [&](bool ok) { wrote.set_value(ok); }};
    // The lambda holds its own copy of the task, and that copy is const inside it, so IO_WRITE
    // must accept a const task. The promise is captured by reference and has to outlive the
    // callback.
    ASSERT_TRUE(pool.Post([write] { VFile::IO_WRITE(write); }));
    // get() blocks until the callback has run. Posting the read before that would let it race with
    // the write.
    EXPECT_TRUE(wrote.get_future().get());

    std::promise<std::optional<Bytes>> read;
    VFile::FileTask readTask{f, B("fallback"), [&](const std::optional<Bytes>& b) { read.set_value(b); }, nullptr};
    ASSERT_TRUE(pool.Post([readTask] { VFile::IO_READ(readTask); }));
    EXPECT_EQ(read.get_future().get(), B("pooled"));

    // A missing or empty file gives the task's own data; the empty file is removed.
    const std::string empty = dir.Write("empty", "");
    for (const std::string& path : {dir.Path("missing"), empty}) {
        std::optional<Bytes> got;
        // The callback runs before IO_READ returns, which is why the result can be checked on the
        // next line without waiting.
        VFile::IO_READ({path, B("fallback"), [&](const std::optional<Bytes>& b) { got = b; }, nullptr});
        EXPECT_EQ(got, B("fallback")) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(empty));

    // Starts as true so that a callback that never ran would fail the check. A task without data
    // is reported as false and logged once.
    bool result = true;
    VFile::IO_WRITE({dir.Path("nodata"), std::nullopt, nullptr, [&](bool ok) { result = ok; }});
    EXPECT_FALSE(result);
    EXPECT_EQ(log.logs.size(), 1u);
    EXPECT_NO_THROW(VFile::IO_READ({f, std::nullopt, nullptr, nullptr}));
}

}  // namespace
