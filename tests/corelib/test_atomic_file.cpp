/*
 * Tests AtomicFile, which prepares new content in a temporary file beside the target and puts it
 * in place in one step. Replace does this in a single call, Stream collects pieces until Commit,
 * and RemoveStaleTemps deletes what ended writers left behind. Each test works in its own folder
 * from Fresh and counts directory entries to find leftover temporaries.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/corelib/AtomicFile.h"
#include "platform/corelib/Exceptions.h"

namespace {

namespace fs = std::filesystem;
using corelib::AtomicFile;

fs::path Fresh(const std::string& name) {
    // The process id keeps parallel runs apart, and the removal below clears what an aborted run
    // with the same id left.
    const fs::path dir = fs::temp_directory_path() / ("vask_atomic_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

// The id of a process that has ended.
pid_t DeadPid() {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and stream flushing that the child inherited from the test
    // program.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The wait above has reaped the child; until then its id would still belong to a zombie
    // process.
    return child;
}

TEST(AtomicFile, ReplacesAndCreatesTheFolder) {
    const fs::path dir = Fresh("replace");
    const fs::path f = dir / "a/b/file.dat";
    AtomicFile::Replace(f.string(), std::string_view("one"));
    AtomicFile::Replace(f.string(), std::string_view("two"));
    EXPECT_EQ(Read(f), "two");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "a/b"), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(AtomicFile, AFailureKeepsTheTargetAndLeavesNoTemporary) {
    const fs::path dir = Fresh("fail");
    fs::create_directories(dir / "target");
    // A file cannot replace a directory, so the last step fails after the data has been prepared.
    EXPECT_THROW(AtomicFile::Replace((dir / "target").string(), std::string_view("data")), corelib::IOException);
    EXPECT_TRUE(fs::is_directory(dir / "target"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    Touch(dir / "blocker");
    try {
        // The parent is a regular file, so the folder cannot be created; the error text has to
        // name the path.
        AtomicFile::Replace((dir / "blocker/x").string(), std::string_view("data"));
        ADD_FAILURE() << "no error";
    } catch (const corelib::IOException& e) {
        EXPECT_NE(std::string(e.what()).find("blocker"), std::string::npos) << e.what();
    }
    fs::remove_all(dir);
}

TEST(AtomicFile, OnlyTheTemporariesOfEndedWritersAreStale) {
    const fs::path dir = Fresh("stale");
    const std::string dead = std::to_string(DeadPid());
    const std::string mine = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool stale;
    };
    // A temporary is named target.pid-number.vtmp. It is stale only if the whole pattern matches
    // and that process has ended, which holds for the first two entries, hence the count of 2.
    const Case cases[] = {
        {"prefs.dat." + dead + "-0.vtmp", true},
        {"bundle.torvex3d." + dead + "-17.vtmp", true},
        {"prefs.dat." + mine + "-5.vtmp", false},  // a write of this process in progress
        {"notes.vtmp", false},                      // not named by a writer
        {"prefs.dat." + dead + "-0.tmp", false},
        {"prefs.dat.x" + dead + "-0.vtmp", false},
        {"prefs.dat", false},
    };
    for (const auto& c : cases) Touch(dir / c.name);
    EXPECT_EQ(AtomicFile::RemoveStaleTemps(dir.string()), 2);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.stale) << c.name;
    fs::remove_all(dir);
}

}  // namespace

namespace {

std::span<const std::uint8_t> Span(std::string_view s) {
    // The span only points into the given text, which must outlive it; the literals used here do.
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(AtomicFileStream, PiecesAndOverwritesLandOnlyAtCommit) {
    const fs::path dir = Fresh("stream");
    const fs::path f = dir / "file.dat";
    Touch(f);
    {
        AtomicFile::Stream out(f.string());
        out.Write(Span("....tail"));
        // Overwrites the four dots in place, so the size stays 8 and "....tail" becomes
        // "headtail".
        out.WriteAt(0, Span("head"));
        EXPECT_EQ(out.size(), 8u);
        EXPECT_EQ(Read(f), "x");
        out.Commit();
    }
    EXPECT_EQ(Read(f), "headtail");
    {
        AtomicFile::Stream abandoned(f.string());
        // The stream leaves scope without Commit, which discards the data and its temporary file.
        abandoned.Write(Span("lost"));
    }
    EXPECT_EQ(Read(f), "headtail");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // With MustExist a missing folder is an error, whereas Replace creates it.
    EXPECT_THROW(AtomicFile::Stream((dir / "none" / "f").string(), AtomicFile::Folder::MustExist), corelib::IOException);
    fs::remove_all(dir);
}

}  // namespace
