// The environment bridge over the in-process device tool class.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/CoreTestUtil.h"
#include "core/ENV.h"
#include "platform/device/AndroidTool.h"
#include "platform/device/PersistStore.h"
#include "platform/engine/Application.h"

namespace vask {
namespace {

namespace fs = std::filesystem;
using device::AndroidTool;
using device::JavaBridge;
using device::JavaValue;

// ENV's operations become static calls by method name on the AndroidTool class, and JavaBridge
// records them with their arguments. Tests script an answer or a failure for a method, or let the
// in-process class do real work on files under root_. The bridge, the scripts and the engine paths
// are shared by the whole process, so they are reset both before and after each test.
class EnvTest : public ::testing::Test {
protected:
    // The folder carries the test's name, so tests do not share files, and leftovers of an aborted
    // run are removed first. Only "packaged" is created; the persistent folder is left for the
    // first save to make. ENV::Reset makes the next operation open the class anew, which the
    // call-count tests depend on.
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("vask_env_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "packaged");
        torvex::Application::SetPersistentDataPath((root_ / "persistent").string());
        torvex::Application::SetPackagedFilesPath((root_ / "packaged").string());
        JavaBridge::Reset();
        AndroidTool::ClearScripts();
        AndroidTool::SetMemorySource(nullptr);
        AndroidTool::Restart();
        ENV::Reset();
    }
    void TearDown() override {
        ENV::Reset();
        AndroidTool::ClearScripts();
        AndroidTool::SetMemorySource(nullptr);
        AndroidTool::Restart();
        torvex::Application::SetPersistentDataPath("");
        torvex::Application::SetPackagedFilesPath("");
        fs::remove_all(root_);
    }
    // The stream is a temporary, closed at the end of its statement, so the file is complete when
    // this returns. Binary mode keeps the byte counts exact for the length tests.
    void Write(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    fs::path root_;
};

TEST_F(EnvTest, FirstOperationTellsTheStreamPathThenMakesItsOwnCall) {
    AndroidTool::ScriptAnswer("GetVersionName", std::string("1.2.3"));
    EXPECT_EQ(ENV::BundleVersion(), "1.2.3");
    EXPECT_EQ(ENV::BundleVersion(), "1.2.3");
    auto calls = JavaBridge::Calls();
    // Two operations give three calls: the stream path is sent once, when the class is first
    // opened, and the version is asked for each time instead of being remembered.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].className, "net.ostrel.sdk.util.AndroidTool");
    EXPECT_EQ(calls[0].method, "SetStreamAssetPath");
    ASSERT_EQ(calls[0].args.size(), 1u);
    EXPECT_EQ(std::get<std::string>(calls[0].args[0]), (root_ / "packaged").string());
    EXPECT_EQ(calls[1].method, "GetVersionName");
    EXPECT_TRUE(calls[1].args.empty());
    EXPECT_EQ(calls[2].method, "GetVersionName");
    EXPECT_EQ(AndroidTool::streamAssetPath(), (root_ / "packaged").string());
}

// Call 0 is the stream path, so the five operations sit at indices 1 to 5. Comparing JavaValue
// also compares the held type: an int 7 sent as a 64-bit value would fail, as Java picks overloads
// by width. The absent tip must arrive as empty text, not as null.
TEST_F(EnvTest, ArgumentsKeepTheirOrderAndJavaWidths) {
    ENV::CopyToClipboard("text", std::nullopt);
    ENV::SetPersistInt("i", 7);
    ENV::SetPersistLong("l", int64_t{1} << 40);
    ENV::SetPersistFloat("f", 0.25f);
    ENV::SetPersistString("s", "v");
    auto calls = JavaBridge::Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].method, "CopyToClipboard");
    EXPECT_EQ(calls[1].args, (std::vector<JavaValue>{std::string("text"), std::string("")}));
    EXPECT_EQ(calls[2].args, (std::vector<JavaValue>{std::string("i"), int32_t{7}}));
    EXPECT_EQ(calls[3].args, (std::vector<JavaValue>{std::string("l"), int64_t{1} << 40}));
    EXPECT_EQ(calls[4].args, (std::vector<JavaValue>{std::string("f"), 0.25f}));
    EXPECT_EQ(calls[5].args, (std::vector<JavaValue>{std::string("s"), std::string("v")}));
    EXPECT_EQ(AndroidTool::clipboardText(), "text");
    EXPECT_EQ(AndroidTool::clipboardTip(), "");
}

TEST_F(EnvTest, FailingPathCallIsRaisedOnceAndTheClassStaysOpen) {
    AndroidTool::ScriptFailure("SetStreamAssetPath", "java.lang.IllegalStateException: no context");
    AndroidTool::ScriptAnswer("GetDeviceId", std::string("dev-1"));
    // The failure of the path call surfaces through the operation that opened the class. The class
    // is kept all the same, so the second DeviceId goes straight to its own call and the path is
    // not sent again.
    EXPECT_THROW(ENV::DeviceId(), device::JavaException);
    EXPECT_EQ(ENV::DeviceId(), "dev-1");
    size_t pathCalls = 0;
    for (const auto& c : JavaBridge::Calls()) pathCalls += c.method == "SetStreamAssetPath";
    EXPECT_EQ(pathCalls, 1u);
}

TEST_F(EnvTest, MissingClassRaisesAndIsNotKept) {
    AndroidTool::Uninstall();
    // Unlike a failed path call, a failed class lookup leaves nothing behind, so the next
    // operation looks again and succeeds once the class is installed.
    EXPECT_THROW(ENV::BundleIdentifier(), device::JavaException);
    AndroidTool::Install();
    AndroidTool::ScriptAnswer("GetBundleIdentifier", std::string("org.x"));
    EXPECT_EQ(ENV::BundleIdentifier(), "org.x");
}

TEST_F(EnvTest, JavaFailuresReachTheCallerButByteReadsGiveNull) {
    for (const char* m : {"GetBatteryLevel", "GetFileData", "GetAssetsData", "LoadStreamAsset"})
        AndroidTool::ScriptFailure(m, "java.io.IOException: boom");
    // A number has no spare value to signal failure, so the exception passes through. The byte
    // reads return an optional and turn the same exception into an empty one.
    EXPECT_THROW(ENV::GetBatteryLevel(), device::JavaException);
    EXPECT_FALSE(ENV::GetFileData("/x").has_value());
    EXPECT_FALSE(ENV::GetAssetsData("x").has_value());
    EXPECT_FALSE(ENV::LoadStreamAsset("x").has_value());
}

TEST_F(EnvTest, NullTextAnswersGiveEmptyText) {
    for (const char* m : {"GetVersionName", "GetBundleIdentifier", "GetDeviceId", "GetPhoneNum", "GetLanguage",
                          "GetCountryCode", "GetDownloadPath", "GetPersistString"})
        AndroidTool::ScriptAnswer(m, nullptr);
    EXPECT_EQ(ENV::BundleVersion(), "");
    EXPECT_EQ(ENV::BundleIdentifier(), "");
    EXPECT_EQ(ENV::DeviceId(), "");
    EXPECT_EQ(ENV::GetPhoneNum(), "");
    EXPECT_EQ(ENV::GetLanguage(), "");
    EXPECT_EQ(ENV::GetCountryCode(), "");
    EXPECT_EQ(ENV::GetDownloadPath(), "");
    EXPECT_EQ(ENV::GetPersistString("k"), "");
    // Meta-data the package does not carry is null on the Java side.
    EXPECT_EQ(ENV::GetAppMetaData("absent"), "");
    AndroidTool::SetAppMetaData("channel", "beta");
    EXPECT_EQ(ENV::GetAppMetaData("channel"), "beta");
}

TEST_F(EnvTest, AnswerOfTheWrongJavaTypeRaises) {
    AndroidTool::ScriptAnswer("GetVersionCode", std::string("12"));
    // The text "12" is not converted to a number: an answer must already hold the Java type the
    // operation expects.
    EXPECT_THROW(ENV::BundleVersionCode(), device::JavaException);
}

TEST_F(EnvTest, MemoryTextTable) {
    // These are the fallbacks, chosen to differ from the figures in the texts: 512 MB available
    // from the tool and 3000 MB total from the engine, so each result shows where it came from.
    AndroidTool::ScriptAnswer("GetSystemAvailableMemory", int64_t{512} << 20);
    torvex::Application::SetSystemMemorySize(3000);
    // The text holds total, available and app bytes, separated by commas, and each is cut down to
    // whole megabytes: 104857600 / 1048576 = 100. A total or available figure that is missing,
    // unreadable or not above zero after the cut takes its fallback, so 1048575 bytes becomes 0 MB
    // and then 3000. App use has no fallback and stays 0. Null or empty text skips the fallbacks
    // and gives zeros, and a fourth field is ignored.
    struct Case {
        std::optional<std::string> text;
        int32_t total, avail, app;
    } cases[] = {
        {std::nullopt, 0, 0, 0},
        {"", 0, 0, 0},
        {"4294967296", 4096, 512, 0},
        {"4294967296,1073741824,104857600", 4096, 1024, 100},
        {"0,1073741824,0", 3000, 1024, 0},
        {"-5,1073741824", 3000, 1024, 0},
        {"abc,1073741824,1048575", 3000, 1024, 0},
        {"1048575,0,5", 3000, 512, 0},
        {"4294967296,,104857600", 4096, 512, 100},
        {"2147483648,1073741824,104857600,77", 2048, 1024, 100},
    };
    for (const auto& c : cases) {
        ENV::MemoryInfo m(c.text);
        SCOPED_TRACE(c.text.value_or("<null>"));
        EXPECT_EQ(m.totalMem, c.total);
        EXPECT_EQ(m.availMem, c.avail);
        EXPECT_EQ(m.appUseMem, c.app);
        // The shares are checked only where there is a total to divide by. They are fractions of
        // one, not figures out of a hundred.
        if (c.total > 0) {
            EXPECT_FLOAT_EQ(m.availPercent, static_cast<float>(c.avail) / static_cast<float>(c.total));
            EXPECT_FLOAT_EQ(m.appUsePercent, static_cast<float>(c.app) / static_cast<float>(c.total));
        }
    }
    // TearDown does not touch the memory size, so it is put back here to keep 3000 from reaching
    // later tests.
    torvex::Application::SetSystemMemorySize(4096);
}

TEST_F(EnvTest, MemoryFromByteCountsAndItsTexts) {
    // One byte short of a megabyte counts as 0 MB, since the division drops the remainder.
    ENV::MemoryInfo m(int64_t{4} << 30, int64_t{1} << 30, (int64_t{1} << 20) - 1);
    EXPECT_EQ(m.totalMem, 4096);
    EXPECT_EQ(m.availMem, 1024);
    EXPECT_EQ(m.appUseMem, 0);
    EXPECT_FLOAT_EQ(m.availPercent, 0.25f);
    EXPECT_EQ(m.ToString(), "totalMem:4096MB  availMem:1024MB  appUseMem:0MB");
    EXPECT_EQ(ENV::MemoryInfo().ToString(), "totalMem:0MB  availMem:0MB  appUseMem:0MB");

    // The unit changes at round decimal limits while the division uses 1024. Bytes are shown up to
    // 9999; 10000 / 1024 gives 9.77KB. Kilobytes end just below 1000 * 1024, so 1023999 rounds to
    // 1000.00KB and 1024000 becomes 0.98MB. The same step at 1000 MB leads to gigabytes.
    struct {
        int64_t bytes;
        const char* text;
    } table[] = {{0, "0B"},           {9999, "9999B"},          {10000, "9.77KB"},          {1023999, "1000.00KB"},
                 {1024000, "0.98MB"}, {1048575999, "1000.00MB"}, {1048576000, "0.98GB"}, {int64_t{3} << 30, "3.00GB"}};
    for (const auto& t : table) EXPECT_EQ(ENV::MemoryInfo::GetMemoryStr(t.bytes), t.text) << t.bytes;
}

TEST_F(EnvTest, MemoryComesFromTheMachineByDefault) {
    // No source or answer is scripted, so the figures are the machine's own and only their signs
    // and order can be checked.
    ENV::MemoryInfo m = ENV::GetMemoryInfo();
    EXPECT_GT(m.totalMem, 0);
    EXPECT_GT(m.availMem, 0);
    EXPECT_GT(m.appUseMem, 0);
    EXPECT_LE(m.availMem, m.totalMem);
    EXPECT_GT(ENV::GetSystemAvailableMemory(), 0);
}

TEST_F(EnvTest, FailingMemorySourceIsLoggedAndAnswersTheNeutralText) {
    test::LogCapture log;
    // This failure happens inside the tool's method, which logs it and still answers, unlike a
    // failure set with ScriptFailure, which reaches the caller as a JavaException.
    AndroidTool::SetMemorySource([]() -> std::string { throw std::runtime_error("meminfo gone"); });
    AndroidTool::ScriptAnswer("GetSystemAvailableMemory", int64_t{0});
    ENV::MemoryInfo m;
    EXPECT_NO_THROW(m = ENV::GetMemoryInfo());
    EXPECT_EQ(m.totalMem, 0);
    EXPECT_EQ(m.availMem, 0);
    EXPECT_EQ(log.CountContaining("AndroidTool.GetMemoryInfo failed: meminfo gone"), 1u);
}

TEST_F(EnvTest, DeviceInfoIsCutTo48Characters) {
    std::string saved = torvex::Application::operatingSystem();
    torvex::Application::SetOperatingSystem(std::string(60, 'a'));
    EXPECT_EQ(ENV::DeviceInfo(), std::string(48, 'a'));
    torvex::Application::SetOperatingSystem(std::string(48, 'b'));
    EXPECT_EQ(ENV::DeviceInfo(), std::string(48, 'b'));
    // Characters, not bytes.
    std::string cjk;
    for (int i = 0; i < 50; ++i) cjk += "\xE4\xB8\xAD";
    torvex::Application::SetOperatingSystem(cjk);
    // Each character takes three bytes, so 50 of them are cut to 48 * 3 = 144 bytes. Counting
    // bytes would leave only 16 characters.
    EXPECT_EQ(ENV::DeviceInfo(), cjk.substr(0, 48 * 3));
    torvex::Application::SetOperatingSystem(saved);
    // The text comes from the engine alone: the Java class is not even opened, or the stream path
    // call would be recorded.
    EXPECT_TRUE(JavaBridge::Calls().empty());
}

TEST_F(EnvTest, RawUtf8Text) {
    // A null pointer and an empty text stay distinct: no value against an empty one.
    EXPECT_FALSE(ENV::IntPtrToUTF8String(nullptr).has_value());
    EXPECT_EQ(ENV::IntPtrToUTF8String(""), "");
    const char text[] = "ab\xE4\xB8\xAD\0tail";
    // Reading stops at the first zero byte, so "tail" is left out even though the array contains
    // it.
    EXPECT_EQ(ENV::IntPtrToUTF8String(text), "ab\xE4\xB8\xAD");
}

TEST_F(EnvTest, PackagedFilesAnswerFromThePackagedFolder) {
    Write(root_ / "packaged" / "res" / "ui.torvex3d", std::string(1234, 'x'));
    Write(root_ / "outside.bin", "secret");
    EXPECT_EQ(ENV::GetStreamAssetLength("res/ui.torvex3d"), 1234);
    // A missing file reports length 0, the same as an empty one, so the length alone does not
    // prove that a file exists.
    EXPECT_EQ(ENV::GetStreamAssetLength("res/missing.torvex3d"), 0);
    EXPECT_EQ(ENV::GetAssetsDataLength("res/ui.torvex3d"), 1234);
    EXPECT_EQ(ENV::LoadStreamAsset("res/ui.torvex3d")->size(), 1234u);
    // Names never leave the packaged folder.
    EXPECT_EQ(ENV::GetStreamAssetLength("../outside.bin"), 0);
    EXPECT_FALSE(ENV::LoadStreamAsset("../outside.bin").has_value());
    // An absolute path is refused just like one with "..", although the file exists and
    // GetFileData reads it below.
    EXPECT_FALSE(ENV::GetAssetsData((root_ / "outside.bin").string()).has_value());
    // Device files by path.
    EXPECT_EQ(ENV::GetFileLength((root_ / "outside.bin").string()), 6);
    EXPECT_EQ(ENV::GetFileData((root_ / "outside.bin").string()), (std::vector<uint8_t>{'s', 'e', 'c', 'r', 'e', 't'}));
    EXPECT_FALSE(ENV::GetFileData((root_ / "nope").string()).has_value());
    // A folder exists but has no bytes to read, so it gives no value rather than an empty one.
    EXPECT_FALSE(ENV::GetFileData(root_.string()).has_value());
}

TEST_F(EnvTest, StreamPathCanBeMovedAndNullRestoresTheEngines) {
    Write(root_ / "other" / "a.torvex3d", "abc");
    ENV::SetStreamAssetPath((root_ / "other").string());
    EXPECT_EQ(ENV::GetStreamAssetLength("a.torvex3d"), 3);
    // Null is replaced by the engine's packaged path before the call is made, so the Java side
    // receives a real path. The file exists only under "other", which is why its length falls back
    // to 0.
    ENV::SetStreamAssetPath(std::nullopt);
    EXPECT_EQ(ENV::GetStreamAssetLength("a.torvex3d"), 0);
    auto calls = JavaBridge::Calls();
    // The last call is the length query and the one before it the path change. Counting from the
    // end keeps the check independent of how many calls came earlier.
    EXPECT_EQ(calls[calls.size() - 2].method, "SetStreamAssetPath");
    EXPECT_EQ(std::get<std::string>(calls[calls.size() - 2].args[0]), (root_ / "packaged").string());
}

TEST_F(EnvTest, PersistentValuesSurviveARestart) {
    EXPECT_EQ(ENV::GetPersistString("name"), "");
    EXPECT_EQ(ENV::GetPersistInt("count"), 0);
    // The line break, the " = " and the empty key further down would all break a plain
    // one-pair-per-line format, so they check that the file keeps arbitrary text apart.
    EXPECT_TRUE(ENV::SetPersistString("name", "line1\nline2 = x"));
    EXPECT_TRUE(ENV::SetPersistInt("count", -42));
    EXPECT_TRUE(ENV::SetPersistLong("big", int64_t{1} << 50));
    EXPECT_TRUE(ENV::SetPersistFloat("ratio", 0.1f));
    EXPECT_TRUE(ENV::SetPersistString("", "empty key"));

    // The restart drops the tool's values from memory, so what is read next must come from the
    // file. ENV is reset with it, as a new process would start with the class unopened.
    AndroidTool::Restart();
    ENV::Reset();
    EXPECT_EQ(ENV::GetPersistString("name"), "line1\nline2 = x");
    EXPECT_EQ(ENV::GetPersistInt("count"), -42);
    EXPECT_EQ(ENV::GetPersistLong("big"), int64_t{1} << 50);
    EXPECT_EQ(ENV::GetPersistFloat("ratio"), 0.1f);
    EXPECT_EQ(ENV::GetPersistString(""), "empty key");
    // A value read under another type gives the neutral value.
    EXPECT_EQ(ENV::GetPersistInt("name"), 0);
    EXPECT_EQ(AndroidTool::persistFilePath(), (root_ / "persistent" / "AndroidTool" / "persist.dat").string());
    // Saving writes a temporary file and renames it over the real one, so none may remain after a
    // successful save.
    EXPECT_FALSE(fs::exists(AndroidTool::persistFilePath() + ".tmp"));
}

TEST_F(EnvTest, CorruptedPersistFileIsRefusedWhole) {
    test::LogCapture log;
    std::string good = device::PersistStore::Serialize({{"a", std::string("1")}, {"b", int32_t{2}}});
    std::map<std::string, device::PersistStore::Value> out;
    ASSERT_TRUE(device::PersistStore::Parse(good, out));
    EXPECT_EQ(out.size(), 2u);
    // Every shorter prefix is tried, from the empty text up to one byte short, so no cut may pass
    // for a smaller valid file.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::map<std::string, device::PersistStore::Value> partial;
        EXPECT_FALSE(device::PersistStore::Parse(good.substr(0, cut), partial)) << cut;
    }
    Write(root_ / "persistent" / "AndroidTool" / "persist.dat", good.substr(0, good.size() - 2));
    AndroidTool::Restart();
    // The cut takes only the last two bytes, yet nothing is loaded: a damaged file gives no values
    // at all rather than those that could still be read.
    EXPECT_EQ(ENV::GetPersistString("a"), "");
    EXPECT_EQ(log.CountContaining("refused the corrupted persistent values file"), 1u);
}

TEST_F(EnvTest, UnwritablePersistFileAnswersFalseAndKeepsTheOldValue) {
    ASSERT_TRUE(ENV::SetPersistInt("k", 1));
    // A folder in place of the file makes the rename fail.
    fs::path file = AndroidTool::persistFilePath();
    fs::remove(file);
    // The child folder keeps the replacement non-empty, so a rename cannot simply take its place.
    fs::create_directories(file / "blocker");
    // The restart is needed to forget the 1 still held in memory; with the file gone, "k" starts
    // again as absent.
    AndroidTool::Restart();
    ENV::Reset();
    test::LogCapture log;
    EXPECT_FALSE(ENV::SetPersistInt("k", 2));
    // The answer is 0 and not 2: a value that could not be saved is not kept in memory either, so
    // readers never see something that a restart would lose.
    EXPECT_EQ(ENV::GetPersistInt("k"), 0);
    EXPECT_GE(log.CountContaining("cannot write the persistent values file"), 1u);
}

TEST_F(EnvTest, MethodsAreTheClasssOwn) {
    // The count pins the method table, so adding or removing a method means changing it here as
    // well.
    EXPECT_EQ(AndroidTool::MethodNames().size(), 31u);
    // A call that fits no overload is a caller fault and is raised.
    EXPECT_THROW(ENV::JavaClass().CallStatic<bool>("SetPersistInt", std::string("k"), std::string("v")),
                 device::JavaException);
    EXPECT_THROW(ENV::JavaClass().CallStatic<void>("NoSuchMethod"), device::JavaException);
}

TEST_F(EnvTest, InstallIsRecorded) {
    // The in-process class only records the path, so the package file does not have to exist.
    ENV::InstallAPK("/sdcard/Download/game.apk");
    EXPECT_EQ(AndroidTool::installedPackages(), std::vector<std::string>{"/sdcard/Download/game.apk"});
}

}  // namespace
}  // namespace vask
