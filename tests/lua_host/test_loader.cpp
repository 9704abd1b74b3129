/*
 * Checks how a script name becomes bytes: the digest key, the order of the stores, what happens to
 * empty or damaged files and which names are refused. LoaderTest calls ReadFile directly on a
 * loader with one search path, while LoaderHostTest starts the whole host and goes through
 * require, dofile and DoFile.
 */
#include "LuaHostTestUtil.h"

#include <thread>

#include "platform/lua/LuaException.h"
#include "util/MD5.h"

namespace vask::test {
namespace {

class LoaderTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Create() has to come first, as Current() is then expected to return the loader it set
        // up.
        LuaFileLoader::Create();
        loader = luart::ScriptLoader::Current();
        loader->AddSearchPath((root / "scripts").string() + "/?.lua");
    }
    std::string Read(const std::string& name) {
        auto bytes = loader->ReadFile(name);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
    }
    std::shared_ptr<luart::ScriptLoader> loader;
};

TEST_F(LoaderTest, KeyIsTheDigestOfTheSlashPathWithoutExtension) {
    const std::string key = util::MD5::GetMd5String("ui/main");
    for (const char* name : {"ui/main.lua", "ui/main", "ui\\main.lua"}) EXPECT_EQ(LuaFileLoader::ScriptKey(name), key);
    EXPECT_EQ(LuaFileLoader::ScriptKey("a/b/c.txt"), util::MD5::GetMd5String("a/b/c"));
    // Only a dot in the last path part starts an extension, so "a.b/c" stays whole. A bare
    // trailing dot, as in "x.", is kept too.
    EXPECT_EQ(LuaFileLoader::ScriptKey("a.b/c"), util::MD5::GetMd5String("a.b/c"));
    EXPECT_EQ(LuaFileLoader::ScriptKey("x."), util::MD5::GetMd5String("x."));
}

// The stores are filled from the lowest priority up, so each read shows the newer store overriding
// the one before. It also shows that an earlier result for the same name does not stick.
TEST_F(LoaderTest, DownloadedThenPackagedThenSearchPaths) {
    Script("m.lua", "search");
    EXPECT_EQ(Read("m"), "search");
    Packaged("m", "packaged");
    EXPECT_EQ(Read("m.lua"), "packaged");
    Downloaded("m", "downloaded");
    EXPECT_EQ(Read("m"), "downloaded");
}

TEST_F(LoaderTest, SubPackWinsInEveryStore) {
    HostAssets::Ops ops;
    ops.subDir = [] { return std::string("_s/red/"); };
    HostAssets::Set(ops);
    Script("m.lua", "base search");
    Script("_s/red/m.lua", "sub search");
    EXPECT_EQ(Read("m"), "sub search");
    Downloaded("m", "base downloaded");
    // Both downloaded copies exist before the read, so the sub pack's copy has to win over the
    // base one within the same store.
    Downloaded("m", "sub downloaded", "_s/red/");
    EXPECT_EQ(Read("m"), "sub downloaded");
}

TEST_F(LoaderTest, EmptyDownloadedFileCountsAsMissing) {
    Script("m.lua", "search");
    WriteBytes(root / "persistent" / "crc" / LuaFileLoader::ScriptKey("m"), {});
    EXPECT_EQ(Read("m"), "search");
}

TEST_F(LoaderTest, DamagedContainersFallThroughOrFailWithoutRunning) {
    Script("m.lua", "search");
    auto damaged = Pack("downloaded");
    // Flips bits in the middle of the container, leaving its length unchanged, so the damage
    // cannot be noticed by size.
    damaged[damaged.size() / 2] ^= 0x5a;
    WriteBytes(root / "persistent" / "crc" / LuaFileLoader::ScriptKey("m"), damaged);
    EXPECT_EQ(Read("m"), "search") << "a damaged downloaded file continues with the next store";

    // A damaged file on the search path fails the load as a whole.
    auto bad = Pack("BROKEN_RAN = true\n" + std::string(2000, '-') + "\n");
    // The last 8 bytes are 4 of CRC followed by 4 of length, so size() - 6 is the third CRC byte.
    // The packed text is intact and only the final check can reject it.
    bad[bad.size() - 6] ^= 0xff;  // the length/CRC trailer of the gzip member
    WriteBytes(root / "scripts" / "bad.lua", bad);
    EXPECT_EQ(Read("bad"), "<none>");
    // Plain text that is not a container never runs either.
    WriteBytes(root / "scripts" / "plain.lua", std::vector<uint8_t>{'X', '=', '1'});
    EXPECT_EQ(Read("plain"), "<none>");
}

TEST_F(LoaderTest, EveryPackagedMissWritesOneInformationLine) {
    Script("m.lua", "search");
    Read("m");
    Read("m.lua");
    // The message repeats the name as it was asked for, so "m" and "m.lua" are counted apart
    // although both lead to the same script.
    EXPECT_EQ(log->CountContaining("ThreadManager.CallOnMainThread : m not found!"), 1u);
    EXPECT_EQ(log->CountContaining("ThreadManager.CallOnMainThread : m.lua not found!"), 1u);
}

TEST_F(LoaderTest, NamesThatLeaveTheSearchFoldersAreNotRead) {
    WriteBytes(root / "outside.lua", Pack("outside"));
    EXPECT_EQ(Read("../outside"), "<none>");
    EXPECT_EQ(Read((root / "outside.lua").string()), "<none>");
    EXPECT_EQ(Read(""), "<none>");
}

TEST_F(LoaderTest, WorkerThreadReadsPackagedDataThroughTheMainThread) {
    CoreModule<ThreadManager>::Init();
    Packaged("w", "from main");
    std::string got;
    // Read() blocks on the worker until the main thread serves its request. Joining before a frame
    // has run would hang.
    std::thread worker([&] { got = Read("w"); });
    while (ThreadManager::QueuedCount() == 0) std::this_thread::yield();
    // Runs only once the request is queued; a frame finished earlier would leave the worker
    // waiting with no further frame to serve it.
    Frame();
    worker.join();
    EXPECT_EQ(got, "from main");
}

class LoaderHostTest : public HostTest {};

TEST_F(LoaderHostTest, RequireAndDofileGoThroughTheLoader) {
    // The dot in 'ui.main' turns into a slash, which leads to this file on the search path. "x"
    // exists only as a download, so B and C can come from no other store.
    Script("ui/main.lua", "return 'ui main'");
    Downloaded("x", "return 'x data'");
    StartHost(R"(
        A = require 'ui.main'
        B = require 'x'
        C = dofile 'x.lua'
        local ok, err = pcall(require, 'nope.mod')
        ERR = err
    )");
    EXPECT_EQ(Eval("A"), "ui main");
    EXPECT_EQ(Eval("B"), "x data");
    EXPECT_EQ(Eval("C"), "x data");
    EXPECT_NE(Eval("ERR").find("no file '" + (root / "scripts").string() + "/nope/mod.lua'"), std::string::npos)
        << Eval("ERR");
}

TEST_F(LoaderHostTest, OnlyTheConfiguredSearchPathsAreSearched) {
    StartHost("");
    auto paths = luart::ScriptLoader::Current()->SearchPaths();
    // Comparing the whole list also rules out default entries of the VM beside the configured one.
    EXPECT_EQ(paths, std::vector<std::string>{(root / "scripts").string() + "/?.lua"});
    try {
        S().DoFile("missing");
        FAIL();
    } catch (const luart::LuaException& e) {
        EXPECT_EQ(e.Message(), "cannot open missing: No such file or directory\n\tno file '" +
                                   (root / "scripts").string() + "/missing.lua'");
    }
}

}  // namespace
}  // namespace vask::test
