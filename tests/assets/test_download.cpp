// The load routine against the local HTTP server: whole and ranged downloads, resume, fallbacks
// to the packaged bundle and the in-package resources, and the server's fault modes.

#include <cstdio>
#include <regex>
#include <set>

#include "assets/BundleFiles.h"
#include "assets_fixture.h"
#include "support/HttpTestServer.h"

namespace assets_test {
namespace {

using vask::testsupport::HttpFault;
using vask::testsupport::HttpTestServer;

// Runs the asynchronous load routine against a real HTTP server in the same process and judges it
// by the requests sent, the files left on disk and the log. A load starts with a HEAD; a known
// size below 1 MiB is fetched whole, a larger one in ranges that are appended to the file beside a
// .qxdl record, and the trailer is checked at the end. When the download fails, the packaged
// bundle and the in-package resource are tried. Tests publish a bundle first, then choose a server
// fault and load, because the record entered by publishing is what makes the asset downloadable.
constexpr int32_t kVer = 3;
constexpr int32_t kCrc = 0x5A5A0001;
constexpr std::size_t kMiB = 1048576;

class DownloadTest : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        InitWith(vask::AssetTreeData{});
        server_ = std::make_unique<HttpTestServer>();
        // The empty parts select the default folders, which is why Publish puts its files under
        // /res/adr/.
        AssetManager::ApplyUrl(server_->Url("/"), "", "", "");
    }
    void TearDown() override {
        // A body held back by the slow mode is let go before the server is destroyed, and the
        // server goes before the base fixture cleans up.
        server_->ReleaseSlowBody();
        server_.reset();
        AssetsTest::TearDown();
    }

    // Publishes `bytes` as the bundle of `name` and enters its server record.
    void Publish(const std::string& name, const std::vector<uint8_t>& bytes, int32_t ver = kVer, int32_t crc = kCrc) {
        server_->AddFile("/res/adr/" + name + ".torvex3d", AsString(bytes));
        Record(name, static_cast<int32_t>(bytes.size()), ver, crc);
    }
    static void Record(const std::string& name, int32_t size, int32_t ver = kVer, int32_t crc = kCrc) {
        char hex[16];
        // The cast to unsigned prints a negative checksum as its eight-digit bit pattern, the form
        // in which server records carry it. Eight digits and the terminator fit the buffer.
        std::snprintf(hex, sizeof hex, "%08X", static_cast<uint32_t>(crc));
        ASSERT_NE(AssetManager::SetAssetMeta(name, ver, std::string(hex), size, 0, std::nullopt, 0), nullptr);
    }
    // Loads `name` asynchronously with a waiting callback and steps it to its end.
    AssetPtr Load(const std::string& name) {
        // The callback keeps the asset wanted, since an asset without a waiting request may be
        // released, and it counts completions. Finish steps the engine until the load ends.
        AssetPtr a = AssetManager::LoadAssetAsync(
            name, Asset::AssetRequest::Keyed([this](const AssetPtr&) { ++completions_; },
                                             corelib::DelegateKey::Of(this, 1)));
        EXPECT_TRUE(Finish(a));
        return a;
    }
    // Each request becomes its method and range, with "-" for no range, so that a test can compare
    // the exact sequence.
    std::vector<std::string> Ranges() const {
        std::vector<std::string> out;
        for (const auto& r : server_->Requests()) out.push_back(r.method + " " + r.range.value_or("-"));
        return out;
    }
    std::string BodyText(const AssetPtr& a) {
        auto t = a->text();
        return t ? t->text() : std::string("<none>");
    }

    std::unique_ptr<HttpTestServer> server_;
    int completions_ = 0;
};

TEST_F(DownloadTest, WholeDownloadBelowOneMiB) {
    // One byte below the limit, this is the largest size still fetched with a single plain GET.
    const auto bytes = BundleOfSize("hero", kMiB - 1, kVer, kCrc);
    Publish("hero", bytes);
    AssetPtr a = Load("hero");
    EXPECT_EQ(a->status(), Asset::STATUS_DONE);
    EXPECT_EQ(completions_, 1);
    // A bundle with an empty text gives the size of everything around the body; the rest must be
    // the text itself.
    EXPECT_EQ(BodyText(a).size(), bytes.size() - BundleBytes("hero", "", kVer, kCrc).size());
    EXPECT_EQ(ReadAll(ResFile("hero.torvex3d")), bytes);
    EXPECT_FALSE(fs::exists(ResFile("hero.qxdl")));
    EXPECT_TRUE(a->meta()->HasTag(AssetMetaTag::CrcChecked));
    EXPECT_EQ(Ranges(), (std::vector<std::string>{"HEAD -", "GET -"}));
    std::set<std::string> queries;
    for (const auto& r : server_->Requests()) {
        EXPECT_EQ(r.path, "/res/adr/hero.torvex3d");
        // The query is a bare number that differs between the two requests, so a cache on the way
        // cannot answer with an old copy.
        EXPECT_TRUE(std::regex_match(r.query, std::regex(R"(\d+)"))) << r.query;
        queries.insert(r.query);
    }
    EXPECT_EQ(queries.size(), 2u);
    EXPECT_TRUE(Logged("dl [hero] begin"));
    EXPECT_TRUE(Logged("dl [hero] success"));
    // The next request of the same name finds the verified file without the network.
    a->DoDispose(true);
    server_->ClearRequests();
    AssetPtr again = Load("hero");
    EXPECT_EQ(again->status(), Asset::STATUS_DONE);
    EXPECT_TRUE(server_->Requests().empty());
}

// The two sizes are the limit itself, which already counts as large, and one that ends in the
// middle of a block.
class RangedTest : public DownloadTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(RangedTest, RangedDownloadAtAndAboveOneMiB) {
    const std::size_t size = GetParam();
    const auto bytes = BundleOfSize("big", size, kVer, kCrc);
    Publish("big", bytes);
    AssetPtr a = Load("big");
    EXPECT_EQ(a->status(), Asset::STATUS_DONE);
    EXPECT_EQ(ReadAll(ResFile("big.torvex3d")), bytes);
    EXPECT_FALSE(fs::exists(ResFile("big.qxdl")));
    std::vector<std::string> expect = {"HEAD -", "GET bytes=0-0"};
    // The first request asks for a single byte, then blocks follow. Both ends of a range are
    // inclusive, so a block holds 102401 bytes: 1-102401, then 102402-204802. The last one is cut
    // at size - 1; for 1048576 bytes it is 1024011-1048575.
    for (std::size_t first = 1; first < size; first += 102401)
        expect.push_back("GET bytes=" + std::to_string(first) + "-" + std::to_string(std::min(first + 102400, size - 1)));
    EXPECT_EQ(Ranges(), expect);
    EXPECT_TRUE(Logged("big res load 0/" + std::to_string(size) + " "));
    EXPECT_TRUE(Logged("big res loading 0-0"));
    EXPECT_TRUE(Logged("big res loading 1-102401"));
    EXPECT_EQ(a->process(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RangedTest, ::testing::Values(kMiB, kMiB + 300000));

TEST_F(DownloadTest, ResumeAfterAKilledTransferAndAfterAFailedBlock) {
    const std::size_t size = kMiB + 5000;
    const auto bytes = BundleOfSize("big", size, kVer, kCrc);
    Publish("big", bytes);
    // What a stopped process left: the first 300,000 bytes and the record.
    constexpr std::size_t kHave = 300000;
    // The length of the file is the resume point, and the record has to match the size, version
    // and checksum on offer, or the partial file would be discarded.
    WriteAll(ResFile("big.torvex3d"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + kHave));
    Asset::WriteUnFinishedInfo(ResFile("big.torvex3d").string(), static_cast<int32_t>(size), kVer, kCrc);

    // A failed block (empty answer) keeps both files.
    server_->SetFault(HttpFault::EmptyPartial);
    AssetPtr a = Load("big");
    EXPECT_EQ(a->status(), Asset::STATUS_INTERRUPTED);
    // The range begins at 300000 because bytes 0 to 299999 are present, and ends 102400 further
    // on. The one-byte first request is left out on a resume.
    EXPECT_EQ(Ranges(), (std::vector<std::string>{"HEAD -", "GET bytes=300000-402400"}));
    EXPECT_TRUE(Logged("big res load 300000/" + std::to_string(size) + " "));
    EXPECT_TRUE(Logged("dl [big] empty block 300000"));
    // The empty answer added nothing, so the file length still tells the next attempt where to go
    // on.
    EXPECT_EQ(fs::file_size(ResFile("big.torvex3d")), kHave);
    EXPECT_TRUE(fs::exists(ResFile("big.qxdl")));

    // The next attempt resumes where the file ends.
    server_->SetFault(HttpFault::None);
    server_->ClearRequests();
    AssetPtr b = Load("big");
    EXPECT_EQ(b->status(), Asset::STATUS_DONE);
    const auto r = Ranges();
    ASSERT_GE(r.size(), 2u);
    // The same range is asked for again, which shows that the failed attempt neither moved the
    // resume point nor made the download start over.
    EXPECT_EQ(r[1], "GET bytes=300000-402400");
    EXPECT_EQ(ReadAll(ResFile("big.torvex3d")), bytes);
    EXPECT_FALSE(fs::exists(ResFile("big.qxdl")));
}

TEST_F(DownloadTest, ResumeAfterAnAbandonedAttempt) {
    const std::size_t size = kMiB + 1000;
    const auto bytes = BundleOfSize("big", size, kVer, kCrc);
    Publish("big", bytes);
    server_->SetFault(HttpFault::SlowBody);
    server_->SetSlowFirstPart(10);
    AssetPtr a = AssetManager::LoadAssetAsync("big");
    a->AddCallback(Asset::AssetRequest::Keyed([this](const AssetPtr&) { ++completions_; },
                                              corelib::DelegateKey::Of(this, 1)));
    // The first byte arrives, then the second block stalls after its first part.
    ASSERT_TRUE(PumpUntil([&] { return server_->Requests().size() >= 3 && a->process() > 0.0f; }));
    // The part of the second block already received is not in the file yet, so the resume point
    // stays at a block boundary.
    EXPECT_EQ(fs::file_size(ResFile("big.torvex3d")), 1u);
    // The test clock is moved past the timeout, so nothing really waits. The stalled load then
    // leaves the loading count, but its callback is not called.
    clock_->AdvanceSeconds(16);
    EXPECT_TRUE(a->isTimeOut());
    Pump();
    EXPECT_EQ(AssetManager::loadingCount(), 0);
    EXPECT_EQ(completions_, 0);

    // A new request drops the stalled attempt (its request and file) and resumes.
    server_->SetFault(HttpFault::None);
    server_->ClearRequests();
    AssetManager::LoadAssetAsync("big");
    EXPECT_EQ(a->status(), Asset::STATUS_IDLE);
    EXPECT_EQ(torvex::WebRequests::ActiveCount(), 0u);  // the stalled request went with its routine
    server_->ReleaseSlowBody();
    ASSERT_TRUE(Finish(a));
    EXPECT_EQ(a->status(), Asset::STATUS_DONE);
    // The callback added before the stall was kept and is called once, by the second attempt.
    EXPECT_EQ(completions_, 1);
    const auto r = Ranges();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0], "HEAD -");
    EXPECT_EQ(r[1], "GET bytes=1-102401");
    EXPECT_EQ(ReadAll(ResFile("big.torvex3d")), bytes);
}

TEST_F(DownloadTest, Head404FallsBackToPackagedThenInPackage) {
    Record("gone", 100);
    // The packaged copy has version 1 and checksum 1, unlike the record. It is still used, so this
    // fallback does not require the values of the server record.
    WriteAll(root_ / "packaged" / "gone.torvex3d", BundleBytes("gone", "packaged copy", 1, 1));
    AssetPtr a = Load("gone");
    EXPECT_EQ(a->status(), Asset::STATUS_DONE);
    EXPECT_EQ(BodyText(a), "packaged copy");
    // The failed HEAD gives no size, so one plain GET is tried before the load turns to the
    // packaged copy.
    EXPECT_EQ(Ranges(), (std::vector<std::string>{"HEAD -", "GET -"}));
    // The size in the record stays as it was entered and is not overwritten by the failed
    // download.
    EXPECT_EQ(a->meta()->bundleSize, 100);
    EXPECT_FALSE(fs::exists(ResFile("gone.torvex3d")));

    Record("gone2", 0);
    AddResource("Prefab/gone2", "resource copy");
    AssetPtr b = Load("gone2");
    EXPECT_EQ(b->status(), Asset::STATUS_DONE);
    EXPECT_EQ(BodyText(b), "resource copy");

    Record("gone3", 0);
    AssetPtr c = Load("gone3");
    EXPECT_EQ(c->status(), Asset::STATUS_DONE);  // a 404 is no failure
    // The status alone does not prove that something was loaded: here it is DONE although no
    // source had the asset, and isInvalid tells the difference.
    EXPECT_TRUE(c->isInvalid());
}

TEST_F(DownloadTest, FaultModes) {
    struct Case {
        const char* name;
        HttpFault fault;
        std::size_t size;
        bool packaged;
        uint8_t status;
        const char* body;
        std::vector<std::string> requests;
        const char* log;
    };
    const std::vector<std::string> whole = {"HEAD -", "GET -"};
    // With the range ignored, the answer to bytes=0-0 is the whole file, so one GET completes it.
    // Without a length in the HEAD the size is unknown, and even a file above 1 MiB is fetched
    // whole. The paired rows show the same fault ending interrupted with no packaged copy and DONE
    // with one.
    const Case cases[] = {
        {"range ignored, empty file", HttpFault::IgnoreRange, kMiB + 10, false, Asset::STATUS_DONE, nullptr,
         {"HEAD -", "GET bytes=0-0"}, "dl [range ignored, empty file] begin"},
        {"head without length", HttpFault::HeadWithoutLength, kMiB + 10, false, Asset::STATUS_DONE, nullptr, whole,
         "dl [head without length] success"},
        {"truncated", HttpFault::TruncatedBody, 5000, false, Asset::STATUS_INTERRUPTED, nullptr, whole, nullptr},
        {"truncated, packaged", HttpFault::TruncatedBody, 5000, true, Asset::STATUS_DONE, "packaged", whole, nullptr},
        {"server error", HttpFault::ServerError, 5000, false, Asset::STATUS_INTERRUPTED, nullptr, whole, nullptr},
        {"server error, packaged", HttpFault::ServerError, 5000, true, Asset::STATUS_DONE, "packaged", whole, nullptr},
        {"html page", HttpFault::HtmlErrorPage, 5000, false, Asset::STATUS_INTERRUPTED, nullptr, whole,
         "dl [html page] check failed, file deleted"},
        {"html page, packaged", HttpFault::HtmlErrorPage, 5000, true, Asset::STATUS_DONE, "packaged", whole, nullptr},
        {"empty partial", HttpFault::EmptyPartial, kMiB, false, Asset::STATUS_INTERRUPTED, nullptr,
         {"HEAD -", "GET bytes=0-0"}, "dl [empty partial] empty block 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->SetFault(HttpFault::None);
        server_->ClearRequests();
        ClearLog();
        const auto bytes = BundleOfSize(c.name, c.size, kVer, kCrc);
        Publish(c.name, bytes);
        if (c.packaged)
            WriteAll(root_ / "packaged" / (std::string(c.name) + ".torvex3d"), BundleBytes(c.name, "packaged", 1, 1));
        server_->SetFault(c.fault);
        AssetPtr a = Load(c.name);
        EXPECT_EQ(a->status(), c.status);
        EXPECT_EQ(Ranges(), c.requests);
        // A null body on a successful row means that the result came from the network, so the file
        // on disk is compared byte for byte instead.
        if (c.body) {
            EXPECT_EQ(BodyText(a), c.body);
        } else if (c.status == Asset::STATUS_DONE) {
            EXPECT_EQ(ReadAll(ResFile(std::string(c.name) + ".torvex3d")), bytes);
        }
        if (c.log) {
            EXPECT_TRUE(Logged(c.log));
        }
        // A failed download never leaves a file that a later check would accept.
        if (c.status != Asset::STATUS_DONE || c.body) {
            // The tag would let CheckBundle accept a file without reading it, so it is removed to
            // make the check look at what is really on disk.
            a->meta()->RemoveTag(AssetMetaTag::CrcChecked);
            EXPECT_FALSE(a->CheckBundle(ResFile(std::string(c.name) + ".torvex3d").string()));
        }
    }
}

// Every failed download says why in the log and ends interrupted, on both paths; a body that
// passes the trailer check but does not open as a bundle leaves no file behind.
TEST_F(DownloadTest, FailuresAreLoggedAndEndInterrupted) {
    struct Case {
        const char* name;
        HttpFault fault;
        bool refused;  // the server's port is closed
        std::size_t size;
        std::vector<const char*> logs;  // lines logged (a line ending in ": " is a prefix)
        bool noFiles;                   // neither the bundle file nor its record stays
    };
    const Case cases[] = {
        {"refused", HttpFault::None, true, 5000, {"dl [refused] failed: "}, true},
        {"cut", HttpFault::TruncatedBody, false, 5000, {"dl [cut] failed: "}, true},
        {"long", HttpFault::LongContentLength, false, 5000, {"dl [long] failed: "}, true},
        {"status", HttpFault::ServerError, false, 5000, {"dl [status] failed: "}, true},
        {"corrupt", HttpFault::CorruptBody, false, 5000,
         {"dl [corrupt] not bundle", "dl [corrupt] check failed, file deleted"}, true},
        {"cut ranged", HttpFault::TruncatedBody, false, kMiB + 10, {"dl [cut ranged] failed: "}, false},
        {"long ranged", HttpFault::LongContentLength, false, kMiB + 10, {"dl [long ranged] failed: "}, false},
        {"corrupt ranged", HttpFault::CorruptBody, false, kMiB + 10, {"dl [corrupt ranged] check failed, file deleted"},
         true},
    };
    std::string closedUrl;
    {
        // The server closes its port at the end of this block, leaving an address that was valid a
        // moment ago and now refuses connections.
        HttpTestServer gone;
        closedUrl = gone.Url("/");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssetManager::ApplyUrl(c.refused ? closedUrl : server_->Url("/"), "", "", "");
        server_->SetFault(HttpFault::None);
        ClearLog();
        Publish(c.name, BundleOfSize(c.name, c.size, kVer, kCrc));
        server_->SetFault(c.fault);
        AssetPtr a = Load(c.name);
        EXPECT_EQ(a->status(), Asset::STATUS_INTERRUPTED);
        EXPECT_FALSE(a->res());
        for (const char* line : c.logs) {
            const std::string text = line;
            // Transport errors have wording that varies, so such a line has to match up to the
            // colon and have some text after it.
            if (text.ends_with(": ")) {
                bool found = false;
                for (const auto& m : Messages())
                    found = found || (m.starts_with(text) && m.size() > text.size());
                EXPECT_TRUE(found) << text;
            } else {
                EXPECT_TRUE(Logged(text)) << text;
            }
        }
        const fs::path file = ResFile(std::string(c.name) + ".torvex3d");
        if (c.noFiles) {
            EXPECT_FALSE(fs::exists(file));
            EXPECT_FALSE(fs::exists(ResFile(std::string(c.name) + ".qxdl")));
        } else {
            // An interrupted ranged download may keep its partial file for a resume. What matters
            // is that the file is not taken for a complete bundle.
            a->meta()->RemoveTag(AssetMetaTag::CrcChecked);
            EXPECT_FALSE(a->CheckBundle(file.string()));
        }
    }
    // A HEAD that fails is told too; the whole download is still tried.
    AssetManager::ApplyUrl(server_->Url("/"), "", "", "");
    server_->SetFault(HttpFault::ServerError);
    server_->ClearRequests();
    ClearLog();
    Publish("head", BundleOfSize("head", 5000, kVer, kCrc));
    Load("head");
    int failures = 0;
    for (const auto& m : Messages()) failures += m.starts_with("dl [head] failed: ") ? 1 : 0;
    // One line comes from the HEAD and one from the GET, as both meet the server error.
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(Ranges(), (std::vector<std::string>{"HEAD -", "GET -"}));
}

TEST_F(DownloadTest, WholeAnswerToARangeCompletesAPartialFileCleanly) {
    const std::size_t size = kMiB + 777;
    const auto bytes = BundleOfSize("big", size, kVer, kCrc);
    Publish("big", bytes);
    // With 1000 bytes present, the first range is 1000-103400. The server answers with the whole
    // file, and appending that would leave the first 1000 bytes in twice.
    WriteAll(ResFile("big.torvex3d"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1000));
    Asset::WriteUnFinishedInfo(ResFile("big.torvex3d").string(), static_cast<int32_t>(size), kVer, kCrc);
    server_->SetFault(HttpFault::IgnoreRange);
    AssetPtr a = Load("big");
    EXPECT_EQ(a->status(), Asset::STATUS_DONE);
    EXPECT_EQ(Ranges(), (std::vector<std::string>{"HEAD -", "GET bytes=1000-103400"}));
    EXPECT_EQ(ReadAll(ResFile("big.torvex3d")), bytes);  // replaced, not appended to
}

TEST_F(DownloadTest, RangedFileWithAWrongTrailerIsDeleted) {
    const std::size_t size = kMiB + 10;
    // The trailer says kVer + 1 while the record says kVer. The size is right and every block
    // arrives, so the final trailer check is what catches it.
    Publish("big", BundleOfSize("big", size, kVer + 1, kCrc), kVer, kCrc);
    AssetPtr a = Load("big");
    EXPECT_EQ(a->status(), Asset::STATUS_INTERRUPTED);
    EXPECT_FALSE(a->meta()->HasTag(AssetMetaTag::CrcChecked));
    EXPECT_FALSE(fs::exists(ResFile("big.torvex3d")));
    EXPECT_FALSE(fs::exists(ResFile("big.qxdl")));
    EXPECT_TRUE(Logged("dl [big] check failed, file deleted"));
}

TEST_F(DownloadTest, SynchronousLoadDeletesOnlyWhatTheCheckAcceptedAndTheEngineRefused) {
    // A partial download is kept and handed to the asynchronous path.
    const auto bytes = BundleOfSize("big", kMiB + 10, kVer, kCrc);
    Publish("big", bytes);
    WriteAll(ResFile("big.torvex3d"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100));
    Asset::WriteUnFinishedInfo(ResFile("big.torvex3d").string(), static_cast<int32_t>(bytes.size()), kVer, kCrc);
    AssetPtr a = AssetManager::LoadAsset("big");
    // A synchronous load cannot wait for the network, so it returns with the asset idle and
    // queued, and leaves the 100 bytes and their record for the download to continue from.
    EXPECT_EQ(a->status(), Asset::STATUS_IDLE);
    EXPECT_EQ(AssetManager::loadingCount(), 1);
    EXPECT_EQ(fs::file_size(ResFile("big.torvex3d")), 100u);
    EXPECT_TRUE(fs::exists(ResFile("big.qxdl")));

    // A file whose trailer matches but that is no bundle is deleted.
    Record("junk", 20, 7, 0x11223344);
    fs::copy_file(Fixture("bundle_states/complete.torvex3d"), ResFile("junk.torvex3d"));
    // With an empty root there is no web source, so the load goes on to the in-package resource
    // within the same call instead of queuing a download.
    AssetManager::ApplyUrl(std::string(), "", "", "");
    AddResource("Prefab/junk", "resource");
    AssetPtr j = AssetManager::LoadAsset("junk");
    EXPECT_FALSE(fs::exists(ResFile("junk.torvex3d")));
    EXPECT_EQ(j->status(), Asset::STATUS_DONE);
    EXPECT_EQ(BodyText(j), "resource");
}

TEST_F(DownloadTest, CarrierNetworkAsksBeforeALargeRangedDownload) {
    torvex::Application::SetInternetReachability(torvex::NetworkReachability::ViaCarrierDataNetwork);
    const auto bytes = BundleOfSize("big", kMiB + 200000, kVer, kCrc);
    Publish("big", bytes);
    std::vector<AssetPtr> asked;
    Asset::requestDataNetPerm = Asset::AssetRequest::Keyed([&](const AssetPtr& x) { asked.push_back(x); },
                                                           corelib::DelegateKey::Of(&asked, 1));
    AssetPtr a = AssetManager::LoadAssetAsync("big");
    a->AddCallback(Asset::AssetRequest::Keyed([this](const AssetPtr&) { ++completions_; },
                                              corelib::DelegateKey::Of(this, 1)));
    ASSERT_TRUE(PumpUntil([&] { return !asked.empty(); }));
    // Many steps pass without an answer, to show that the routine really waits and does not carry
    // on after a few frames.
    for (int i = 0; i < 50; ++i) Pump();
    EXPECT_EQ(Ranges(), (std::vector<std::string>{"HEAD -"}));  // no block before the answer
    // Passing true stops the download and passing false lets it continue, as the second half
    // shows; the opposite of what the method name suggests.
    a->SetDataNetPerm(true);
    ASSERT_TRUE(Finish(a));
    EXPECT_EQ(a->status(), Asset::STATUS_INTERRUPTED);
    EXPECT_EQ(Ranges(), (std::vector<std::string>{"HEAD -"}));
    // The answer is reset to 0 after the attempt, so an old answer cannot decide the next one.
    EXPECT_EQ(a->dataNetPerm(), 0);

    // Allowed: the download goes on; each attempt asks again.
    AssetManager::LoadAssetAsync("big", Asset::AssetRequest::Keyed([this](const AssetPtr&) { ++completions_; },
                                                                   corelib::DelegateKey::Of(this, 1)));
    ASSERT_TRUE(PumpUntil([&] { return asked.size() == 2; }));
    a->SetDataNetPerm(false);
    ASSERT_TRUE(Finish(a));
    EXPECT_EQ(a->status(), Asset::STATUS_DONE);
    EXPECT_EQ(ReadAll(ResFile("big.torvex3d")), bytes);
}

TEST_F(DownloadTest, UnsafeNamesNeverReachTheDiskOrTheNetwork) {
    vask::AssetTreeData t;
    // The name comes in through the packaged tree, since SetAssetMeta would refuse it. This tests
    // the later check, made when the download is about to start.
    auto bad = Rec("x:..\\evil");
    bad->tag = static_cast<int32_t>(AssetMetaTag::IsExt);
    bad->crc = 5;
    t.assets = {bad};
    // SetUp has already initialised an empty tree, and a second initialisation would keep it. The
    // reset makes room for this one, and the server address is then applied again.
    AssetManager::ResetStatic();
    InitWith(t);
    AssetManager::ApplyUrl(server_->Url("/"), "", "", "");
    AssetPtr a = Load("x:..\\evil");
    EXPECT_EQ(a->status(), Asset::STATUS_DONE);
    // Not even a HEAD is sent, so the name is refused before an address is used. The load still
    // ends DONE, just like one whose asset is found nowhere.
    EXPECT_TRUE(server_->Requests().empty());
    EXPECT_TRUE(Logged("asset name refused for download [x:..\\evil]"));
}

}  // namespace
}  // namespace assets_test
