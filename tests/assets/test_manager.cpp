// The asset manager service: loading-list stepping, the memory watch and releases with a
// scripted device memory source, the pause notice, tag and typed loads, progress and data files.

#include <array>
#include <cstdio>

#include "assets/AssetsLibrary.h"
#include "assets_fixture.h"
#include "platform/engine/Time.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Texture.h"
#include "util/Encryption.h"
#include "util/MD5.h"

namespace assets_test {
namespace {

// Adds a scripted memory reading to the base fixture: a test sets memory_ through Memory() and
// moves time with Frame(), so checks and releases fall at known times.
class ManagerTest : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        vask::AssetTreeData t;
        t.subs = {"", "en"};
        // "hero" has two records, both tagged HasSub, so the tag tests can show that they count as
        // one asset.
        t.assets = {Rec("hero", 0, 1, static_cast<int32_t>(AssetMetaTag::HasSub)), Rec("boss"),
                    Rec("hero", 1, 1, static_cast<int32_t>(AssetMetaTag::HasSub))};
        InitWith(t);
        // The source reads memory_ at each call, so a new value counts from the next check on. It
        // captures this and therefore has to be removed in TearDown, before the fixture is
        // destroyed.
        device::AndroidTool::SetMemorySource([this] { return memory_; });
    }
    void TearDown() override {
        device::AndroidTool::SetMemorySource(nullptr);
        AssetsTest::TearDown();
    }
    // Available fraction `avail` of a 1000 MiB device.
    void Memory(double avail) {
        const int64_t total = int64_t{1000} << 20;
        // The reading is total bytes, available bytes and a third field left at 0. Memory(0.50)
        // gives "1048576000,524288000,0".
        memory_ = std::to_string(total) + "," + std::to_string(static_cast<int64_t>(avail * static_cast<double>(total))) +
                  ",0";
    }
    // One frame of `dt` seconds: time, the engine's queued work, the manager's step.
    static void Frame(float dt) {
        // The order matters: the manager's step has to see the new time and the unloading that the
        // pump has just finished.
        torvex::TimeDriver::BeginFrame(dt);
        torvex::AssetRequestPump::StepAll();
        AssetManager::FrameStep();
    }
    // `n` loaded assets (in-package resources).
    std::vector<AssetPtr> Loaded(int n, const std::string& prefix = "r") {
        std::vector<AssetPtr> out;
        for (int i = 0; i < n; ++i) {
            const std::string name = prefix + std::to_string(i);
            // The resource has to be there before the load, which is synchronous: the status is
            // checked straight after it. Tests that need separate assets pass their own prefix.
            AddResource("Prefab/" + name, name);
            out.push_back(AssetManager::LoadAsset(name));
            EXPECT_EQ(out.back()->status(), Asset::STATUS_DONE);
        }
        return out;
    }
    static int Released(const std::vector<AssetPtr>& as) {
        int n = 0;
        // A released asset is recognised by STATUS_INTERRUPTED; one that survived stays at
        // STATUS_DONE.
        for (const auto& a : as) n += a->status() == Asset::STATUS_INTERRUPTED ? 1 : 0;
        return n;
    }
    std::string memory_;
};

TEST_F(ManagerTest, StepsAtMostSixteenFromLastToFirst) {
    std::vector<int> order;
    std::vector<AssetPtr> queued;
    for (int i = 0; i < 20; ++i) {
        AddResource("Prefab/q" + std::to_string(i), "x");
        // Each callback records its own index, and that index is also part of its key, so the
        // twenty delegates stay distinct.
        queued.push_back(AssetManager::LoadAssetAsync(
            "q" + std::to_string(i),
            Asset::AssetRequest::Keyed([&order, i](const AssetPtr&) { order.push_back(i); },
                                       corelib::DelegateKey::Of(&order, i))));
    }
    // Asking again for a queued name returns the same asset and adds no second entry: the count
    // stays at 20.
    EXPECT_EQ(AssetManager::LoadAssetAsync("q3"), queued[3]);
    EXPECT_EQ(AssetManager::loadingCount(), 20);
    ASSERT_TRUE(PumpUntil([&] { return order.size() >= 16 || AssetManager::loadingCount() < 20; }));
    // Only the first sixteen entries were ever stepped, the last of them first.
    PumpUntil([&] { return order.size() >= 16; });
    ASSERT_EQ(order.size(), 16u);
    std::vector<int> expected;
    // The step walks back from the sixteenth entry to the first, so the callbacks arrive as 15, 14
    // and so on down to 0.
    for (int i = 15; i >= 0; --i) expected.push_back(i);
    EXPECT_EQ(order, expected);
    // 20 queued minus 16 finished leaves 4, which only now come within reach of the step.
    EXPECT_EQ(AssetManager::loadingCount(), 4);
    ASSERT_TRUE(PumpUntil([&] { return AssetManager::loadingCount() == 0; }));
    EXPECT_EQ(order.size(), 20u);
    // A done asset is not queued again.
    AssetManager::LoadAssetAsync("q0");
    EXPECT_EQ(AssetManager::loadingCount(), 0);
}

TEST_F(ManagerTest, ParallelCountBelowTwoStepsOne) {
    // Zero, one and negative values all end up as 1, so the loading list can never be stopped by
    // this setting.
    for (int value : {0, 1, -5}) {
        AssetManager::SetMaxParallelCount(value);
        EXPECT_EQ(AssetManager::maxParallelCount(), 1);
    }
    AssetManager::SetMaxParallelCount(2);
    EXPECT_EQ(AssetManager::maxParallelCount(), 2);
}

TEST_F(ManagerTest, MemoryCheckSchedule) {
    Memory(0.60);
    Frame(0.5f);  // first check: the reading becomes the baseline
    EXPECT_FLOAT_EQ(AssetManager::memThreshold(), 0.60f);
    // First check at t = 0.5, and the normal distance is 60 s: 0.5 + 60 = 60.5.
    EXPECT_FLOAT_EQ(AssetManager::nextCheckMemTime(), 60.5f);
    Memory(0.34);  // low, but a drop of 0.26 only counts at the next check
    // Time is now 59.5, still before 60.5, so the low reading is not looked at.
    Frame(59.0f);
    EXPECT_FLOAT_EQ(AssetManager::nextCheckMemTime(), 60.5f);
    // The drop is measured against the baseline: 0.60 - 0.34 = 0.26.
    Frame(1.5f);  // t = 61: low -> checked again in 10 s, and a drop of 0.26 asks for 80
    EXPECT_EQ(AssetManager::lastReleaseLevel(), 80);
    EXPECT_TRUE(AssetManager::releasePending());
    // Right after the release: the next frame whose unloading finished checks at once.
    Memory(0.50);
    // Time is 61.1, far from the next scheduled check. The finished unloading brings the check
    // forward, and its reading of 0.50 replaces 0.60 as the baseline.
    Frame(0.1f);
    EXPECT_FALSE(AssetManager::releasePending());
    EXPECT_FLOAT_EQ(AssetManager::memThreshold(), 0.50f);
    EXPECT_NEAR(AssetManager::nextCheckMemTime(), 61.1f + 60.0f, 1e-3);
    // Low after a level-80 release: warned, nothing more requested.
    AssetManager::ReleaseAsset(10);  // inside the release interval: kept pending
    EXPECT_EQ(AssetManager::releaseLevel(), 10);
}

TEST_F(ManagerTest, LowMemoryIsCheckedEveryTenSeconds) {
    Memory(0.36);
    // Baseline 0.36 at t = 1. The check at t = 61.5 finds 0.34 and sets the next one 10 s later,
    // at 71.5.
    Frame(1.0f);
    Memory(0.34);  // drop 0.02: only the interval shortens
    Frame(60.5f);
    EXPECT_FLOAT_EQ(AssetManager::nextCheckMemTime(), 71.5f);
    // A level of -1 means that no release is waiting; a last level of 0 means that none has run
    // since the reset.
    EXPECT_EQ(AssetManager::releaseLevel(), -1);
    EXPECT_FALSE(AssetManager::releasePending());
    EXPECT_EQ(AssetManager::lastReleaseLevel(), 0);
}

TEST_F(ManagerTest, DropTableOfTheMemoryCheck) {
    struct Case {
        double baseline, reading;
        int32_t level;
    };
    // The level depends on the drop and on how low the reading is. A drop of 0.16 gives 80 when it
    // ends at 0.34 but 50 when it ends at 0.54; drops of 0.02 and 0.10 ask for nothing, even when
    // the reading is low.
    for (const Case& c : {Case{0.50, 0.34, 80}, Case{0.36, 0.34, -1}, Case{0.70, 0.54, 50}, Case{0.70, 0.60, -1}}) {
        // Each case needs its own first check to set the baseline, so the manager's state and the
        // clock both start again.
        AssetManager::ResetStatic();
        AssetManager::InitCatalogue();
        torvex::TimeDriver::Reset();
        Memory(c.baseline);
        Frame(1.0f);
        ASSERT_FLOAT_EQ(AssetManager::memThreshold(), static_cast<float>(c.baseline));
        Memory(c.reading);
        // The release that follows the check in the same frame takes the level.
        AssetManager::releaseInterval = 0;
        // Time goes from 1.0 to 61.5, past the check due at 61.
        Frame(60.5f);
        // No release leaves the last level at its starting 0, hence the max that turns -1 into 0.
        EXPECT_EQ(AssetManager::lastReleaseLevel(), std::max(c.level, 0)) << c.baseline << " -> " << c.reading;
        EXPECT_EQ(AssetManager::releasePending(), c.level > 0);
    }
}

TEST_F(ManagerTest, ReadingsThatAreNotPositiveSkipTheCheckButEndThePendingRelease) {
    // An empty reading gives no positive value, so the baseline stays at 0 and is not overwritten
    // by a failed measurement.
    memory_ = "";
    Frame(1.0f);
    EXPECT_FLOAT_EQ(AssetManager::memThreshold(), 0.0f);
    AssetManager::ReleaseAsset(20);
    EXPECT_TRUE(AssetManager::releasePending());
    // The finished unloading still clears the pending flag, although the check that follows it has
    // no reading to use.
    Frame(0.1f);
    EXPECT_FALSE(AssetManager::releasePending());
    EXPECT_FLOAT_EQ(AssetManager::memThreshold(), 0.0f);
}

TEST_F(ManagerTest, ReleaseArithmetic) {
    struct Case {
        int32_t level;
        int disposed;
    };
    // From 25 unheld assets the larger levels take a share of level/80, rounded down: 40 gives
    // 12.5, so 12, and 79 gives 24.7, so 24. Levels 10 and 5 both take 2, so that share does not
    // hold for them: 25 x 10/80 would give 3. Level 80 takes all of them and level 0 none.
    for (const Case& c : {Case{10, 2}, Case{5, 2}, Case{40, 12}, Case{79, 24}, Case{80, 25}, Case{0, 0}}) {
        AssetManager::ResetStatic();
        AssetManager::InitCatalogue();
        torvex::TimeDriver::Reset();
        auto as = Loaded(25);
        AssetManager::ReleaseAsset(c.level);
        EXPECT_EQ(Released(as), c.disposed) << c.level;
        EXPECT_TRUE(Logged("asset release level = " + std::to_string(c.level)));
        ClearLog();
    }
}

TEST_F(ManagerTest, PartialReleaseTakesTheLeastUsedFirst) {
    auto as = Loaded(10);
    auto holder = std::make_shared<TestLoader>();
    // Assets 2 to 9 get a loader, which leaves 0 and 1 as the least used. The release has room for
    // exactly these two.
    for (int i = 2; i < 10; ++i) as[static_cast<std::size_t>(i)]->AddLoader(holder);
    AssetManager::ReleaseAsset(16);  // 10 x 16/80 = 2
    EXPECT_EQ(as[0]->status(), Asset::STATUS_INTERRUPTED);
    EXPECT_EQ(as[1]->status(), Asset::STATUS_INTERRUPTED);
    EXPECT_EQ(Released(as), 2);
}

TEST_F(ManagerTest, ReleasesWaitForTheIntervalAndTheUnloading) {
    auto as = Loaded(5);
    // Nothing was released before, so this one runs at once, at t = 0, and starts both the
    // interval and the unloading.
    AssetManager::ReleaseAsset(30);
    EXPECT_EQ(AssetManager::lastReleaseLevel(), 30);
    // Too early to run: the level is stored in releaseLevel for a later frame. The negative level
    // after it must not replace the stored 30.
    AssetManager::ReleaseAsset(30);
    AssetManager::ReleaseAsset(-3);  // never kept
    EXPECT_EQ(AssetManager::releaseLevel(), 30);
    Memory(0.9);
    Frame(1.0f);  // unloading done, memory checked, but the interval holds
    EXPECT_FALSE(AssetManager::releasePending());
    EXPECT_EQ(AssetManager::releaseLevel(), 30);
    // The first release logged the same line, so it has to go before the check below can prove
    // that a second release ran.
    ClearLog();
    // Time is 60.5, past the interval, so the stored level is released without a new call and the
    // store goes back to -1.
    Frame(59.5f);
    EXPECT_TRUE(Logged("asset release level = 30"));
    EXPECT_EQ(AssetManager::releaseLevel(), -1);
}

TEST_F(ManagerTest, BackgroundReleasesCountAsLevelHundred) {
    auto as = Loaded(6);
    auto holder = std::make_shared<TestLoader>();
    as[0]->AddLoader(holder);
    std::vector<int32_t> heard;
    // The failing listener is added first on purpose: its exception is logged, and the second
    // listener still has to hear the level.
    AssetManager::onReleaseAsset.Add(corelib::Delegate<void(int32_t)>::Keyed(
        [](int32_t) { throw corelib::InvalidOperationException("listener failed"); },
        corelib::DelegateKey::Of(&heard, 1)));
    AssetManager::onReleaseAsset.Add(corelib::Delegate<void(int32_t)>::Keyed(
        [&heard](int32_t level) { heard.push_back(level); }, corelib::DelegateKey::Of(&heard, 2)));
    AssetManager::SetInBackground(true);
    // The level asked for is 3, but in the background both the listeners and lastReleaseLevel get
    // 100.
    AssetManager::ReleaseAsset(3);
    EXPECT_EQ(AssetManager::lastReleaseLevel(), 100);
    EXPECT_EQ(heard, std::vector<int32_t>{100});
    EXPECT_TRUE(LoggedContaining("listener failed"));
    // Even level 100 spares what a loader holds: five of the six go and as[0] stays.
    EXPECT_EQ(Released(as), 5);
    EXPECT_EQ(as[0]->status(), Asset::STATUS_DONE);
}

TEST_F(ManagerTest, TypedLoads) {
    AddResource("Prefab/boss", "boss text");
    EXPECT_FALSE(AssetManager::LoadTextAsset(std::nullopt));
    EXPECT_EQ(AssetManager::LoadTextAsset("boss")->text(), "boss text");
    // The flag says whether to unload after reading. It is false here, so the asset stays loaded;
    // LoadBytes passes true and leaves it interrupted.
    EXPECT_EQ(AssetManager::LoadText("boss", false), "boss text");
    EXPECT_EQ(AssetManager::LoadBytes("boss", true), std::vector<uint8_t>({'b', 'o', 's', 's', ' ', 't', 'e', 'x', 't'}));
    EXPECT_EQ(AssetManager::GetAsset("boss")->status(), Asset::STATUS_INTERRUPTED);
    // The resource is a text, so asking for it as another type gives an empty reference instead of
    // a wrong cast.
    EXPECT_FALSE(AssetManager::LoadPrefab("boss"));
    EXPECT_FALSE(AssetManager::LoadMaterial("boss"));
    EXPECT_FALSE(AssetManager::LoadAudioClip("boss"));
    EXPECT_TRUE(AssetManager::Load("boss", std::string("TextAsset")) || AssetManager::Load("boss", &torvex::TextAsset::StaticType()));
    EXPECT_FALSE(AssetManager::Load("boss", std::string("No.Such.Type")));
    EXPECT_FALSE(AssetManager::Load(std::nullopt, &torvex::TextAsset::StaticType()));
    // With false a failed texture load gives nothing; without the argument the default texture
    // stands in for it.
    EXPECT_FALSE(AssetManager::LoadTexture("boss", false));
    EXPECT_EQ(AssetManager::LoadTexture("boss"), AssetManager::defaultTexture());
    // Unloading an unknown name has no effect and, as the next check shows, does not create an
    // asset for it.
    AssetManager::UnLoadAsset("nobody");
    EXPECT_FALSE(AssetManager::GetAsset("nobody"));
}

TEST_F(ManagerTest, TagLoadsAndFinds) {
    auto hasSub = AssetManager::FindAssetByTag(AssetMetaTag::HasSub);
    // Two records carry the tag, but both belong to "hero", which is returned once.
    ASSERT_EQ(hasSub.size(), 1u);
    EXPECT_EQ(hasSub[0]->name(), "hero");
    // Finding by tag only looks the assets up; the load by tag further down is what puts them in
    // the loading list.
    EXPECT_EQ(AssetManager::loadingCount(), 0);
    auto queued = AssetManager::LoadAssetByAnyTag(AssetMetaTag::HasSub);
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->size(), 1u);
    EXPECT_EQ(AssetManager::loadingCount(), 1);
    AssetManager::ResetStatic();
    // With no catalogue after the reset there is no list at all, which differs from a list without
    // matches.
    EXPECT_FALSE(AssetManager::LoadAssetByTag(AssetMetaTag::HasSub));
}

TEST_F(ManagerTest, ProgressOfTheListAndOfABatch) {
    EXPECT_EQ(AssetManager::loadingProgress(), 0.0f);
    // The two forms differ on an empty list: the plain progress is 0, while a batch of 5 with
    // nothing left to load is complete at 1.
    EXPECT_EQ(AssetManager::GetLoadingProgress(5), 1.0f);
    AssetPtr a = AssetManager::LoadAssetAsync("pa");
    AssetPtr b = AssetManager::LoadAssetAsync("pb");
    b->Done(false);  // done, still listed
    // A batch size below the number of listed assets, here 1 against 2, gives 0 and not a negative
    // share.
    EXPECT_EQ(AssetManager::GetLoadingProgress(1), 0.0f);
    // Of 5 assets 2 are still listed, so 3 count as finished. Added to them are a's own progress
    // and 1 for b; with a at 0 this is 4/5 = 0.8.
    EXPECT_FLOAT_EQ(AssetManager::GetLoadingProgress(5), (5 - 2 + a->process() + 1) / 5.0f);
    EXPECT_FLOAT_EQ(AssetManager::loadingProgress(), (a->process() + 1) / 2.0f);
}

TEST_F(ManagerTest, ProgressOfGivenAssets) {
    float pro = -1;
    EXPECT_TRUE(AssetManager::GetLoadingProgress(nullptr, pro));
    EXPECT_EQ(pro, 1.0f);
    AssetPtr done = Loaded(1, "d")[0];
    // Progress is weighted by bundle size: of 1000 in total, 600 are invalid and 300 done, so 0.9
    // is reached while the idle 100 is open.
    done->meta()->bundleSize = 300;
    AssetPtr idle = AssetManager::CreateAsset("idle");
    idle->meta()->bundleSize = 100;
    AssetPtr invalid = AssetManager::CreateAsset("gone");
    invalid->meta()->bundleSize = 600;
    invalid->Done(true);
    ASSERT_TRUE(invalid->isInvalid());
    std::vector<AssetPtr> list{invalid, done, idle};
    // The value is set to -1 before the call so that a result left unwritten would show up.
    pro = -1;
    // The invalid asset counts as done and the walk goes on to the unfinished one.
    EXPECT_FALSE(AssetManager::GetLoadingProgress(&list, pro));
    EXPECT_FLOAT_EQ(pro, 0.9f);
    std::vector<AssetPtr> ended{invalid, done};
    EXPECT_TRUE(AssetManager::GetLoadingProgress(&ended, pro));
    EXPECT_FLOAT_EQ(pro, 1.0f);
    // With every size at 0 there is no weight to divide by: the assets still count as done, but
    // the progress reads 0.
    done->meta()->bundleSize = 0;
    invalid->meta()->bundleSize = 0;
    pro = -1;
    EXPECT_TRUE(AssetManager::GetLoadingProgress(&ended, pro));
    EXPECT_EQ(pro, 0.0f);
    auto available = AssetManager::GetAvailableAssets();
    // Available means loaded and usable: the idle asset and the invalid one are both left out,
    // though the invalid one counts as done above.
    ASSERT_EQ(available.size(), 1u);
    EXPECT_EQ(available[0], done);
}

// ---- Data files ----

std::string SystemMd5(const std::string& text) {
    // The digest comes from the system's md5sum, so the file names are checked against a separate
    // implementation. printf adds no newline, which would change the digest. The text is placed in
    // single quotes and so must not contain one.
    const std::string cmd = "printf '%s' '" + text + "' | md5sum";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    std::array<char, 64> buf{};
    std::string out;
    if (p) {
        if (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) out = buf.data();
        ::pclose(p);
    }
    // md5sum prints 32 hex digits and then the input name, which is cut off. If the command gave
    // nothing, the result is empty, and the size check in the first data test stops there.
    return out.substr(0, 32);
}

std::vector<uint8_t> Packed(const std::string& text) {
    // Wraps the text in the container format that the data loads unpack.
    return *vask::util::Encryption::Compress(text, vask::util::Encryption::EN_SKIP, 1);
}

TEST_F(ManagerTest, DataFilesByDigestOfTheLogicalName) {
    const std::string digest = SystemMd5("cfg/items");
    ASSERT_EQ(digest.size(), 32u);
    EXPECT_EQ(AssetManager::DataFileName("cfg\\items.json"), "cfg/items");
    // Only a dot in the last part of the path starts an extension; one in a folder name is kept.
    EXPECT_EQ(AssetManager::DataFileName("cfg.d/items"), "cfg.d/items");
    WriteAll(fs::path(AssetManager::datPath()) / digest, Packed("base copy"));
    // Three spellings lead to one logical name and so to one file. The unpack flag is false, yet
    // the text comes out unpacked: for a downloaded file the flag does not matter.
    for (const std::string name : {"cfg/items.json", "cfg\\items", "cfg/items"})
        EXPECT_EQ(AsString(*AssetManager::LoadData(name, false)), "base copy") << name;
    AssetManager::SetSub("en");
    // The sub-pack has no copy of its own yet, so the base copy is served.
    EXPECT_EQ(AsString(*AssetManager::LoadData("cfg/items", false)), "base copy");
    // subDir() follows the current sub-pack, so this path is only right after SetSub.
    WriteAll(fs::path(AssetManager::datPath()) / AssetManager::subDir() / digest, Packed("en copy"));
    EXPECT_EQ(AsString(*AssetManager::LoadData("cfg/items.txt", false)), "en copy");
}

TEST_F(ManagerTest, PackagedFallbackIsUnpackedOnlyWhenAsked) {
    const auto packed = Packed("packaged");
    WriteAll(root_ / "Resources" / "cfg" / "table.txt", packed);
    // The packaged file is table.txt, but the request says .csv: the extension is dropped here
    // too.
    EXPECT_EQ(AsString(*AssetManager::LoadData("cfg/table.csv", true)), "packaged");
    // For a packaged copy the flag decides: with false the packed bytes come back unchanged.
    EXPECT_EQ(*AssetManager::LoadData("cfg/table", false), packed);
    EXPECT_FALSE(AssetManager::LoadData("cfg/none", true));
    // The sub-pack's in-package copy wins.
    AssetManager::SetSub("en");
    WriteAll(root_ / "Resources" / "_s" / "en" / "cfg" / "table.txt", Packed("en packaged"));
    EXPECT_EQ(AsString(*AssetManager::LoadInData("cfg/table", true)), "en packaged");
    // A downloaded copy that does not unpack gives none, with no further fallback.
    WriteText(fs::path(AssetManager::datPath()) / SystemMd5("cfg/table"), "not a container");
    // The packaged copies from above still exist, so an empty result shows that the broken
    // download ended the search.
    EXPECT_FALSE(AssetManager::LoadData("cfg/table", false));
}

TEST_F(ManagerTest, ExtDataReadsSubPackFirstAndStaysInTheFolder) {
    // These files keep their plain name instead of a digest, and this one is not packed, so it is
    // read with the flag false.
    WriteAll(fs::path(AssetManager::datPath()) / "dat_local.dat", {'k', '=', 'v'});
    EXPECT_EQ(AsString(*AssetManager::LoadExtData("dat_local.dat", false)), "k=v");
    AssetManager::SetSub("en");
    // The sub-pack folder has no such file, so the read falls back to the base folder.
    EXPECT_EQ(AsString(*AssetManager::LoadExtData("dat_local.dat", false)), "k=v");
    WriteAll(fs::path(AssetManager::datPath()) / AssetManager::subDir() / "s.dat", Packed("sub"));
    EXPECT_EQ(AsString(*AssetManager::LoadExtData("s.dat", true)), "sub");
    EXPECT_FALSE(AssetManager::LoadExtData("missing", false));
    WriteText(root_ / "outside.dat", "secret");
    // The path climbs out of the data folder, so the load returns nothing.
    EXPECT_FALSE(AssetManager::LoadExtData("../../outside.dat", false));
}

TEST_F(ManagerTest, ExtDataFromEightThreadsWhileSubToggles) {
    WriteAll(fs::path(AssetManager::datPath()) / "f.dat", Packed("base"));
    // The sub-pack is switched on only to write its copy to the right folder, then off again
    // before the readers start.
    AssetManager::SetSub("en");
    WriteAll(fs::path(AssetManager::datPath()) / AssetManager::subDir() / "f.dat", Packed("en"));
    AssetManager::SetSub("");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto b = AssetManager::LoadExtData("f.dat", true);
                const std::string s = b ? AsString(*b) : "";
                // A switch may fall before or after any read, so both texts are right. A mix of
                // the two, or no data at all, counts as bad.
                if (s != "base" && s != "en") ++bad;
            }
        });
    }
    // Even steps select "en" and odd ones go back to the base; the last step, 399, leaves the base
    // selected.
    for (int i = 0; i < 400; ++i) AssetManager::SetSub(i % 2 ? "" : "en");
    // The readers use locals of this test by reference, so they have to end before the count is
    // read and the locals go.
    for (auto& r : readers) r.join();
    stop = true;
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(ManagerTest, LibraryRegistrationPutsTheManagerFirstAndServesTemplates) {
    // Starts from empty slots, so the manager's place at the front comes from this registration
    // alone.
    vask::ModuleStart::Reset();
    vask::AssetsLibrary::Register();
    EXPECT_EQ(vask::ModuleStart::Slots().front(), "AssetManager");
    EXPECT_TRUE(vask::ModuleStart::Get("AssetManager"));
    EXPECT_FALSE(vask::ModuleTemplates::LoadPrefab("NoSuchModule"));
    // The slots and the lookup outlive the test, so both are cleared here.
    vask::ModuleStart::Reset();
    vask::ModuleTemplates::SetLookup(nullptr);
}

}  // namespace
}  // namespace assets_test
