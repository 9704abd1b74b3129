/*
 * Gives each test a clean copy of state that is otherwise shared by the whole process: the clock,
 * the player, the engine log, and the statics of Asset, AssetManager and ENV. A test writes a
 * catalogue and its resources below root_, loads them with InitWith, and then drives the loading
 * itself by calling Finish or PumpUntil. Log entries arrive through a subscription made in SetUp
 * and are kept under a mutex, from which the log helpers copy them.
 */
#pragma once
// Shared fixture of the asset-system tests: fresh folders for the persistent, cache, packaged
// and resource directories, a fake clock, a capture of the engine log, and helpers that write
// the packaged tree, build bundles with trailers and step the frame's loops.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "assets/CatalogueFormat.h"
#include "core/ENV.h"
#include "platform/device/AndroidTool.h"
#include "platform/corelib/Clock.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/AssetRequestPump.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/BundleFile.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/engine/web/WebRequest.h"
#include "support/PlayerFolders.h"

namespace assets_test {

namespace fs = std::filesystem;
using vask::Asset;
using vask::AssetManager;
using vask::AssetMeta;
using vask::AssetMetaPtr;
using vask::AssetMetaTag;
using vask::AssetPtr;

// A file that cannot be opened reads as empty, the same as a file without content.
inline std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Makes the parent folders first, so tests can write to any depth below the root; an existing file
// is replaced.
inline void WriteAll(const fs::path& p, const std::vector<uint8_t>& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const fs::path& p, const std::string& text) {
    WriteAll(p, std::vector<uint8_t>(text.begin(), text.end()));
}

inline fs::path Fixture(const std::string& name) { return fs::path(VASK_TEST_DATA) / "assets" / name; }

// A loader that holds what it is offered and records what it is told.
class TestLoader : public corelib::Object, public vask::IAssetLoader {
public:
    // An offer is counted even when accept is false, but then the asset is not held and Contains
    // stays false for it.
    void OnAssetAdd(Asset* a) override {
        ++added;
        if (accept) held.push_back(a);
    }
    // Records the call before it throws, so a test can still see which asset the failing call was
    // for.
    void OnAssetComplete(Asset* a) override {
        ++completed;
        last = a;
        if (throwOnComplete) throw corelib::InvalidOperationException("loader failed");
    }
    bool Contains(Asset* a) override { return std::find(held.begin(), held.end(), a) != held.end(); }

    bool accept = true;
    bool throwOnComplete = false;
    int added = 0;
    int completed = 0;
    Asset* last = nullptr;
    // Plain pointers that keep no asset alive; a test must not follow them after the asset is
    // gone.
    std::vector<Asset*> held;
};

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = std::make_shared<corelib::FakeClock>();
        // Installed before the player is made, so code that asks for the time from here on gets
        // the fake clock. The clock it replaces is kept for TearDown.
        previousClock_ = corelib::Clock::Install(clock_);
        player_ = std::make_unique<torvex::Player>();
        root_ = testsupport::MakeTempRoot("vask_assets_");
        testsupport::PointPlayerFoldersAt(root_);
        torvex::Application::SetInternetReachability(torvex::NetworkReachability::ViaLocalAreaNetwork);
        device::AndroidTool::Install();
        vask::ENV::Reset();
        vask::ENV::SetStreamAssetPath(std::nullopt);
        // Reset here as well as in TearDown, so a test does not depend on what ran before it in
        // the same process.
        AssetManager::ResetStatic();
        Asset::requestDataNetPerm = nullptr;
        // These statics can be changed by a test, so they are set anew each time: 512 * 1024, 1024
        // * 1024 and 100 * 1024.
        Asset::aysncDownSize = 524288;
        Asset::quickDownSize = 1048576;
        Asset::dataBlockSize = 102400;
        // The handler may be called on other threads, hence the lock. It captures this, so it has
        // to be unsubscribed before the fixture is destroyed.
        logId_ = torvex::EngineLog::threadedMessage().Subscribe([this](const torvex::LogEntry& e) {
            std::lock_guard lock(logMutex_);
            log_.push_back(e);
        });
    }

    void TearDown() override {
        // Comes first, so messages from the rest of the teardown no longer reach log_.
        torvex::EngineLog::threadedMessage().Unsubscribe(logId_);
        AssetManager::ResetStatic();
        Asset::requestDataNetPerm = nullptr;
        // The bundles are unloaded while the player still exists.
        torvex::AssetBundle::UnloadAllAssetBundles(true);
        player_.reset();
        corelib::Clock::Install(previousClock_);
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // ---- The packaged tree ----
    static AssetMetaPtr Rec(const std::string& name, int32_t sub = 0, int32_t ver = 1, int32_t tag = 0,
                            int32_t path = -1, int32_t mark = 0) {
        auto m = AssetMeta::Make(name, sub);
        m->ver = ver;
        m->tag = tag;
        m->path = path;
        m->mark = mark;
        return m;
    }
    void WriteTree(const vask::AssetTreeData& tree) {
        WriteText(root_ / "Resources" / "Data" / "dat_asset_tree.json", vask::CatalogueFormat::WriteTree(tree));
    }
    void InitWith(const vask::AssetTreeData& tree) {
        // The catalogue file must be in place before InitCatalogue runs. The log is cleared last,
        // so a test sees the messages of its own steps and not those of the loading.
        WriteTree(tree);
        AssetManager::InitCatalogue();
        ClearLog();
    }
    // A resource in the package (a text asset at Resources/<path>.txt).
    void AddResource(const std::string& path, const std::string& text) {
        WriteText(root_ / "Resources" / (path + ".txt"), text);
    }

    // ---- Bundles ----
    // A bundle holding one text asset named `name` with `text`, followed by the trailer.
    static std::vector<uint8_t> BundleBytes(const std::string& name, const std::string& text, int32_t ver,
                                            int32_t crc) {
        torvex::BundleContents c;
        c.name = "";
        const std::vector<uint8_t> payload(text.begin(), text.end());
        c.entries.push_back(torvex::AssetCodec::Text(name, payload));
        auto bytes = torvex::BundleFile::Write(c);
        // Version and checksum are written as given, not computed from the bytes, so a test can
        // also make a bundle whose checksum does not match.
        torvex::BundleFile::AppendTrailer(bytes, ver, crc);
        return bytes;
    }
    // A bundle of exactly `total` bytes (trailer included).
    static std::vector<uint8_t> BundleOfSize(const std::string& name, std::size_t total, int32_t ver, int32_t crc) {
        // A bundle with an empty text gives the size of everything around the text. With 300 bytes
        // of that and a total of 1000, the text gets 700. total must be at least the overhead,
        // because the unsigned subtraction would wrap round.
        const std::size_t overhead = BundleBytes(name, "", ver, crc).size();
        std::string text(total - overhead, '\0');
        // Steps through the alphabet by 7 (a, h, o, ...) and shifts by one more letter every 253
        // characters, so the text is not a plain repeat of 26 letters. Character 253 is (1771 + 1)
        // % 26 = 4, an 'e', where the step alone would give 'd'.
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 253) % 26);
        auto bytes = BundleBytes(name, text, ver, crc);
        EXPECT_EQ(bytes.size(), total);
        return bytes;
    }
    static std::string AsString(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

    fs::path ResFile(const std::string& file) const { return fs::path(AssetManager::resPath()) / file; }

    // ---- Stepping ----
    // One frame's worth of the loops the assets wait on.
    static void Pump() {
        // The requests move first, so StepLoading can pick up in the same round what they have
        // just finished.
        torvex::WebRequests::StepAll();
        torvex::AssetRequestPump::StepAll();
        AssetManager::StepLoading();
    }
    // Steps until `done` holds; a bounded number of steps, never a sleep.
    template <class Pred>
    static bool PumpUntil(Pred done) {
        // The condition is tested before each step, so one that already holds costs no step.
        // Yielding gives worker threads a chance to run, and the last step is followed by a final
        // test.
        for (long i = 0; i < 20'000'000; ++i) {
            if (done()) return true;
            Pump();
            std::this_thread::yield();
        }
        return done();
    }
    static bool Finish(const AssetPtr& a) {
        // Waits for the manager's loading count to reach zero as well, so no loading is left under
        // way when the test goes on.
        return PumpUntil([&] { return a->isDone() && AssetManager::loadingCount() == 0; });
    }

    // ---- Log ----
    std::vector<std::string> Messages() {
        // Returns copies, so callers can search them without holding the lock. The mutex is not
        // recursive: this must not be called by code that already holds it.
        std::lock_guard lock(logMutex_);
        std::vector<std::string> out;
        for (const auto& e : log_) out.push_back(e.message);
        return out;
    }
    // Needs the whole message to be equal; LoggedContaining accepts a part of one.
    bool Logged(const std::string& text) {
        for (const auto& m : Messages())
            if (m == text) return true;
        return false;
    }
    bool LoggedContaining(const std::string& part) {
        for (const auto& m : Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    void ClearLog() {
        std::lock_guard lock(logMutex_);
        log_.clear();
    }

    // Shared with the installed clock, so a test that moves this one moves the time for the code
    // under test.
    std::shared_ptr<corelib::FakeClock> clock_;
    std::shared_ptr<corelib::Clock> previousClock_;
    std::unique_ptr<torvex::Player> player_;
    fs::path root_;
    uint64_t logId_ = 0;
    std::mutex logMutex_;
    std::vector<torvex::LogEntry> log_;
};

}  // namespace assets_test
