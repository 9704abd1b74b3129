// vask-player as a user runs it: its command line, its folders, signals and exit codes.

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "AppsTest.h"

namespace vask::testapps {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using PlayerTest = AppsTest;

TEST_F(PlayerTest, HelpListsEveryOptionOnStandardOutput) {
    auto r = Run({VASK_PLAYER, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.err, IsEmpty());
    EXPECT_THAT(r.out, HasSubstr("usage: vask-player"));
    for (const char* option : {"--frames N", "--fps F", "--persistent DIR", "--cache DIR", "--log-level LEVEL", "--audio-out FILE.wav", "--help",
                               "--version"})
        EXPECT_THAT(r.out, HasSubstr(option));
}

TEST_F(PlayerTest, AudioOutWritesTheWholeRunAsWav) {
    const fs::path wav = root() / "out" / "mix.wav";
    auto r = Run({VASK_PLAYER, "--persistent", (root() / "state").string(), "--frames", "3", "--audio-out",
                  wav.string(), VASK_DEMO});
    EXPECT_EQ(r.exitCode, 3) << r.err;  // stopped by the frame budget
    std::ifstream in(wav, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // One frame is 48000 / 60 = 800 samples per channel, and each stereo sample takes 4 bytes.
    // That gives 3 * 800 * 4 = 9600 bytes after the 44-byte header, 9644 in all.
    EXPECT_EQ(bytes.size(), 44u + 3 * 800 * 4);  // 3 frames at 60 fps, 48 kHz stereo, 16 bits
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // Bytes 4 to 7 hold the RIFF size and are passed over; the next eight join the form name and
    // the id of the first chunk.
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    for (const auto& e : fs::directory_iterator(root() / "out")) EXPECT_EQ(e.path(), wav);  // no temporary left
}

TEST_F(PlayerTest, AudioOutThatCannotBeWrittenFailsWithItsReason) {
    // A plain file where a folder is needed makes the write fail whatever rights the user has,
    // which permission bits would not do for root.
    std::ofstream(root() / "plain") << "a file, not a folder";
    auto r = Run({VASK_PLAYER, "--persistent", (root() / "state").string(), "--frames", "2", "--audio-out",
                  (root() / "plain" / "mix.wav").string(), VASK_DEMO});
    // The frame budget alone would give 3; the failed write takes precedence.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("vask-player: the audio could not be written:"));
    EXPECT_THAT(r.err, HasSubstr("plain"));
}

TEST_F(PlayerTest, VersionExitsZero) {
    auto r = Run({VASK_PLAYER, "--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.out, HasSubstr("vask-player "));
}

TEST_F(PlayerTest, EveryWrongArgumentIsNamedWithExitTwo) {
    // The numbers must be valid as a whole and in range. "inf", "nan" and "1e300" are forms that a
    // floating-point parser accepts, so they need a check of their own, and "60x" fails for what
    // follows the number. The case with --fps in last place shows that options are also read after
    // the game folder.
    ExpectRefusals(VASK_PLAYER, {
        {{"--fps", "inf", VASK_DEMO}, "--fps: 'inf'"},
        {{"--fps", "nan", VASK_DEMO}, "--fps: 'nan'"},
        {{"--fps", "1e300", VASK_DEMO}, "--fps: '1e300'"},
        {{"--fps", "0", VASK_DEMO}, "--fps: '0'"},
        {{"--fps", "-30", VASK_DEMO}, "--fps: '-30'"},
        {{"--fps", "60x", VASK_DEMO}, "--fps: '60x'"},
        {{"--frames", "0", VASK_DEMO}, "--frames: '0'"},
        {{"--frames", "-1", VASK_DEMO}, "--frames: '-1'"},
        {{"--frames", "1.5", VASK_DEMO}, "--frames: '1.5'"},
        {{"--frames", "1e300", VASK_DEMO}, "--frames: '1e300'"},
        {{"--log-level", "loud", VASK_DEMO}, "--log-level: 'loud' is not one of debug|info|warning|error"},
        {{"--persistent", "", VASK_DEMO}, "--persistent: needs a non-empty value"},
        {{VASK_DEMO, "--fps"}, "--fps: needs a value"},
        {{"--fast", VASK_DEMO}, "unknown option '--fast'"},
        {{}, "missing GAME_DIR"},
        {{VASK_DEMO, "extra"}, "unexpected argument 'extra'"},
    });
}

TEST_F(PlayerTest, PersistentFolderTakesEveryWriteAndLeavesHomeEmpty) {
    const fs::path dir = root() / "state";
    auto r = Run({VASK_PLAYER, "--persistent", dir.string(), VASK_DEMO});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("demo: the end"));
    // HOME points at this folder and XDG_DATA_HOME is unset, so a write that ignored --persistent
    // and fell back to the user's folders would show up here.
    EXPECT_THAT(HomeEntries(), IsEmpty());
    // Without --cache, the cache is a folder inside the persistent one.
    EXPECT_TRUE(fs::is_directory(dir / "cache"));
}

TEST_F(PlayerTest, CacheOptionMovesTheCacheAlone) {
    const fs::path dir = root() / "state", cache = root() / "elsewhere";
    auto r = Run({VASK_PLAYER, "--persistent", dir.string(), "--cache", cache.string(), VASK_DEMO});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(cache / "voice"));
    // The default cache folder must not even be created when another place is given.
    EXPECT_FALSE(fs::exists(dir / "cache"));
    EXPECT_THAT(HomeEntries(), IsEmpty());
}

TEST_F(PlayerTest, PersistentFolderThatCannotBeMadeIsFatalWithItsReason) {
    std::ofstream(root() / "plain") << "a file, not a folder";
    // The parent is a plain file, so creating the folder fails with ENOTDIR, whose text the
    // message has to carry.
    const std::string dir = (root() / "plain" / "state").string();
    auto r = Run({VASK_PLAYER, "--persistent", dir, VASK_DEMO});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("cannot create the persistent folder '" + dir + "': Not a directory"));
    // The failure comes before the game's entry script gets to run.
    EXPECT_THAT(r.err, ::testing::Not(HasSubstr("demo: entry starts")));
}

TEST_F(PlayerTest, SignalRunsTheQuitSlotSavesPreferencesAndExitsWithTheSignal) {
    const fs::path game = PackGame("idle");
    // The exit code is 128 plus the signal number: SIGTERM is 15, giving 143, and SIGINT is 2,
    // giving 130.
    for (auto [sig, code] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}}) {
        // Each signal has its own folder; otherwise the preferences saved in the first run would
        // satisfy the check in the second.
        const fs::path dir = root() / ("state" + std::to_string(sig));
        // The signal waits for the game's own line, so it cannot arrive before the game is
        // running.
        auto r = Run({VASK_PLAYER, "--persistent", dir.string(), game.string()}, {{"idle: running", sig}});
        // The player has to exit by itself with this code. If the signal had ended the process
        // directly, exitCode would be -1 and killedBy would hold the signal.
        EXPECT_EQ(r.exitCode, code) << r.err;
        EXPECT_THAT(r.err, HasSubstr("idle: OnQuit slot"));
        EXPECT_TRUE(fs::is_regular_file(dir / "preferences.dat")) << sig;
    }
    EXPECT_THAT(HomeEntries(), IsEmpty());
}

// A game stopped by the frame budget has not quit by itself: exit code 3.
TEST_F(PlayerTest, FrameLimitEndsTheRunInOrderWithThree) {
    const fs::path game = PackGame("idle");
    const fs::path dir = root() / "state";
    auto r = Run({VASK_PLAYER, "--frames", "3", "--persistent", dir.string(), game.string()});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    // Running out of frames takes the same way out as a signal: the quit slot runs and the
    // preferences are saved.
    EXPECT_THAT(r.err, HasSubstr("idle: OnQuit slot"));
    EXPECT_TRUE(fs::is_regular_file(dir / "preferences.dat"));
}

TEST_F(PlayerTest, SecondSignalEndsAQuitThatHangs) {
    const fs::path game = PackGame("stuck");
    // The second SIGTERM is held back until the quit slot has reported itself, so it arrives while
    // the first quit is under way.
    auto r = Run({VASK_PLAYER, "--persistent", (root() / "state").string(), game.string()},
                 {{"stuck: running", SIGTERM}, {"stuck: OnQuit slot", SIGTERM}});
    // Rules out that the test's own time limit ended the hanging game.
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 143);
}

TEST_F(PlayerTest, QuitCodeOutsideAByteIsRefused) {
    const fs::path game = PackGame("quit256");
    auto r = Run({VASK_PLAYER, "--persistent", (root() / "state").string(), game.string()});
    // An exit status keeps the low eight bits, so 256 would reach the shell as 0 and look like
    // success.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("Player.Quit: exit code 256 is outside 0..255"));
}

TEST_F(PlayerTest, UnpackedScriptsNameThePackingTool) {
    const fs::path game = root() / "unpacked";
    fs::create_directories(game / "scripts");
    // Copies the plain Lua source instead of going through PackGame, so the player meets a script
    // that has not been packed.
    fs::copy_file(fs::path(VASK_TEST_GAMES) / "idle" / "entry.lua", game / "scripts" / "entry.lua");
    auto r = Run({VASK_PLAYER, "--persistent", (root() / "state").string(), game.string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("are not packed"));
    EXPECT_THAT(r.err, HasSubstr("vask-pack-scripts"));
}

// A copy of the built demo, without its test folder.
fs::path DemoCopy(const fs::path& to) {
    // Tests that delete or replace parts of the demo work on this copy, because the other tests
    // run the built one. Without the recursive option the subfolders would be left out.
    fs::copy(VASK_DEMO, to, fs::copy_options::recursive);
    fs::remove_all(to / "persistent-test");
    return to;
}

TEST_F(PlayerTest, DemoWithoutItsDataSaysSoAndQuitsNonZero) {
    const fs::path game = DemoCopy(root() / "demo");
    fs::remove_all(game / "data");
    auto r = Run({VASK_PLAYER, "--persistent", (root() / "state").string(), game.string()});
    // The script must notice the missing file and quit; a demo that waited on would be killed at
    // the time limit.
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("demo: cannot read notes.txt of the game's data/ folder"));
}

TEST_F(PlayerTest, BundleThatDoesNotOpenIsReportedOnceWithItsName) {
    const fs::path game = DemoCopy(root() / "demo");
    const fs::path bundle = game / "bundles" / "demo.torvex3d";
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        const char* says;
    };
    // Each case puts something in the bundle's place after the loop has cleared it, which is why
    // "missing" has nothing to do.
    const Case cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "is a folder, not a file."},
        {"missing", [](const fs::path&) {}, "Could not find file"},
        {"damaged", [](const fs::path& p) { std::ofstream(p) << "not a bundle"; }, "Not an asset bundle"},
    };
    for (const auto& c : cases) {
        // Clears the built bundle in the first round and whatever the previous case made in the
        // later ones. remove_all copes with a folder, a file or nothing at all.
        fs::remove_all(bundle);
        c.make(bundle);
        auto r = Run({VASK_PLAYER, "--persistent", (root() / "state").string(), game.string()});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_THAT(r.err, HasSubstr("Unable to open asset bundle '" + bundle.string() + "': ")) << c.name;
        EXPECT_THAT(r.err, HasSubstr(c.says)) << c.name;
        std::istringstream lines(r.err);
        int naming = 0;
        // The comparison adds 0 or 1 per line, so this counts the lines that name the bundle, not
        // the mentions within one line.
        for (std::string line; std::getline(lines, line);) naming += line.find("demo.torvex3d") != std::string::npos;
        EXPECT_EQ(naming, 1) << c.name << "\n" << r.err;
    }
}

TEST_F(PlayerTest, LogLevelWarningLeavesOutPlainLines) {
    auto r = Run({VASK_PLAYER, "--log-level", "warning", "--persistent", (root() / "state").string(), VASK_DEMO});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, ::testing::Not(HasSubstr("demo: the end")));
    // The same text has to appear at the debug level, which shows that it was the level that left
    // it out of the first run.
    auto debug = Run({VASK_PLAYER, "--log-level", "debug", "--persistent", (root() / "state").string(), VASK_DEMO});
    EXPECT_THAT(debug.err, HasSubstr("demo: the end"));
    EXPECT_THAT(debug.err, HasSubstr("vask-player: cache in " + (root() / "state" / "cache").string()));
}

}  // namespace
}  // namespace vask::testapps
