// Bundle files beside a download: the trailer, the partial-download record and the five states
// that CheckBundle tells apart, from byte-exact fixtures; Url.

#include <regex>
#include <set>

#include "assets/BundleFiles.h"
#include "assets/Url.h"
#include "assets_fixture.h"

namespace assets_test {
namespace {

using vask::BundleFiles;

// Checks how a finished or half-finished bundle file on disk is recognised. The bundle's trailer
// carries a version and checksum, a .qxdl record beside it holds size, version and checksum, and
// CheckBundle weighs both against the asset's metadata, keeping or deleting the files as it
// decides. The fixture enters one record for "item" whose version and checksum equal the constants
// here, so a test sets up a state just by copying fixture files into place. Name checks, URL
// escaping and the Url helper are tested at the end.
constexpr int32_t kVer = 7;
constexpr int32_t kCrc = 0x11223344;

class BundleFilesTest : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        vask::AssetTreeData t;
        InitWith(t);
        // The hexadecimal text "11223344" parses to kCrc, and 20 is the announced size that the
        // match20 record repeats, so the fixtures agree with this metadata unless their name says
        // otherwise.
        AssetManager::SetAssetMeta("item", kVer, "11223344", 20, 0, std::nullopt, 0);
        asset_ = AssetManager::CreateAsset("item");
        path_ = ResFile("item.torvex3d").string();
        record_ = ResFile("item.qxdl").string();
    }
    // A null argument leaves that file out. fs::copy_file throws when the target exists, so a
    // caller that places files repeatedly has to remove the old ones first.
    void Place(const char* bundleFixture, const char* recordFixture) {
        if (bundleFixture) fs::copy_file(Fixture(std::string("bundle_states/") + bundleFixture), path_);
        if (recordFixture) fs::copy_file(Fixture(std::string("bundle_states/") + recordFixture), record_);
    }
    bool HasBundle() const { return fs::exists(path_); }
    bool HasRecord() const { return fs::exists(record_); }

    AssetPtr asset_;
    std::string path_, record_;
};

TEST_F(BundleFilesTest, TrailerReads) {
    int32_t ver = -1;
    EXPECT_EQ(AssetManager::GetAssetCRCAndVer(Fixture("bundle_states/nine.torvex3d").string(), ver), kCrc);
    EXPECT_EQ(ver, kVer);
    // For the eight fixture the combined reader gives 0 for both values, while GetAssetCRC still
    // finds the checksum in the same file.
    EXPECT_EQ(AssetManager::GetAssetCRCAndVer(Fixture("bundle_states/eight.torvex3d").string(), ver), 0);
    EXPECT_EQ(ver, 0);
    EXPECT_EQ(AssetManager::GetAssetCRC(Fixture("bundle_states/eight.torvex3d").string()), kCrc);
    EXPECT_EQ(AssetManager::GetAssetCRC(Fixture("bundle_states/complete.torvex3d").string()), kCrc);
    // Starting from -1 shows that a missing file makes the reader write 0 to the output instead of
    // leaving it untouched.
    ver = -1;
    EXPECT_EQ(AssetManager::GetAssetCRCAndVer((root_ / "missing").string(), ver), 0);
    EXPECT_EQ(ver, 0);
    EXPECT_TRUE(LoggedContaining("FileNotFoundException"));
}

TEST_F(BundleFilesTest, RecordLayout) {
    const auto bytes = BundleFiles::EncodeRecord({20, kVer, kCrc});
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), ReadAll(Fixture("bundle_states/match20.qxdl")));
    // A record cut short still yields its size; the fields that are not there read as 0.
    EXPECT_EQ(BundleFiles::ParseRecord(ReadAll(Fixture("bundle_states/short.qxdl"))), (vask::UnFinishedInfo{20, 0, 0}));
    Asset::WriteUnFinishedInfo(path_, 20, kVer, kCrc);
    EXPECT_EQ(ReadAll(record_), ReadAll(Fixture("bundle_states/match20.qxdl")));
    int32_t s, v, c;
    EXPECT_TRUE(Asset::ReadUnFinishedInfo(path_, s, v, c));
    EXPECT_EQ(std::tie(s, v, c), std::make_tuple(20, kVer, kCrc));
    Asset::DeleteUnFinishedInfo(path_);
    EXPECT_FALSE(Asset::ReadUnFinishedInfo(path_, s, v, c));
    EXPECT_EQ(std::tie(s, v, c), std::make_tuple(0, 0, 0));
    // An empty record is deleted by the reader and reads as all 0.
    WriteAll(record_, {});
    EXPECT_TRUE(Asset::ReadUnFinishedInfo(path_, s, v, c));
    EXPECT_EQ(s, 0);
    EXPECT_FALSE(HasRecord());
    EXPECT_EQ(BundleFiles::RecordPath("/a/b/x.torvex3d"), "/a/b/x.qxdl");
}

TEST_F(BundleFilesTest, FiveStates) {
    // The four flags of a row are CheckBundle's result, whether the bundle and the record survive,
    // and whether the CrcChecked tag is set afterwards.
    struct Case {
        const char* name;
        const char* bundle;
        const char* record;
        bool accepted, bundleKept, recordKept, checked;
    } cases[] = {
        {"absent", nullptr, nullptr, false, false, false, false},
        {"partial", "partial.torvex3d", "match20.qxdl", false, true, true, false},
        {"complete, unverified", "complete.torvex3d", "match20.qxdl", true, true, false, true},
        {"complete by size, wrong trailer", "wrongtrailer.torvex3d", "match20.qxdl", false, false, false, false},
        {"verified", "complete.torvex3d", nullptr, true, true, false, true},
        {"stale trailer", "wrongtrailer.torvex3d", nullptr, false, false, false, false},
        {"stale record", "partial.torvex3d", "oldver20.qxdl", false, false, false, false},
        {"record of size 0", "partial.torvex3d", "zero.qxdl", false, false, false, false},
        {"cut record", "partial.torvex3d", "short.qxdl", false, false, false, false},
        {"record without file", nullptr, "match20.qxdl", false, false, true, false},
    };
    for (const auto& c : cases) {
        fs::remove(path_);
        fs::remove(record_);
        // The metadata is shared by the rows, and an accepted row leaves CrcChecked on it. With
        // the tag still set, the next bundle would be accepted without its trailer being read.
        asset_->meta()->RemoveTag(AssetMetaTag::CrcChecked);
        Place(c.bundle, c.record);
        EXPECT_EQ(asset_->CheckBundle(path_), c.accepted) << c.name;
        EXPECT_EQ(HasBundle(), c.bundleKept) << c.name;
        EXPECT_EQ(HasRecord(), c.recordKept) << c.name;
        EXPECT_EQ(asset_->meta()->HasTag(AssetMetaTag::CrcChecked), c.checked) << c.name;
    }
}

TEST_F(BundleFilesTest, CheckedRecordSparesTheReadAndZeroCrcAcceptsNothing) {
    Place("wrongtrailer.torvex3d", nullptr);
    asset_->meta()->AddTag(AssetMetaTag::CrcChecked);
    EXPECT_TRUE(asset_->CheckBundle(path_));  // not read again
    // A checksum of 0 in the metadata overrides both the CrcChecked tag and a matching record: the
    // check fails and both files go.
    asset_->meta()->crc = 0;
    Place(nullptr, "match20.qxdl");
    EXPECT_FALSE(asset_->CheckBundle(path_));
    EXPECT_FALSE(HasBundle());
    EXPECT_FALSE(HasRecord());
}

TEST_F(BundleFilesTest, ResumeNeedsAMatchingRecordForTheAnnouncedSize) {
    Place("partial.torvex3d", "match20.qxdl");
    EXPECT_TRUE(asset_->CheckUnFinishedInfo(path_, 20));
    EXPECT_TRUE(HasBundle() && HasRecord());
    // The record says 20, so an announced size of 21 means the published bundle is a different
    // one, and the partial file is dropped with its record.
    EXPECT_FALSE(asset_->CheckUnFinishedInfo(path_, 21));
    EXPECT_FALSE(HasBundle() || HasRecord());
}

TEST_F(BundleFilesTest, SafeNamesAndUrlEncoding) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {{"hero", true},     {"ui/panel_2", true}, {"", false},     {"/abs", false}, {"..", false},
                 {"a/../b", false},  {"a..b", false},      {"a\\b", false}, {"c:d", false},  {"tab\tx", false},
                 {"del\x7f", false}, {"sp ace", true}};
    for (const auto& c : cases) EXPECT_EQ(BundleFiles::IsSafeName(c.name), c.safe) << c.name;
    // Slashes, dots and underscores pass through, while a percent sign is itself escaped to %25,
    // so encoding a path twice would change it.
    EXPECT_EQ(BundleFiles::EncodeUrlPath("_s/en/a b?c#d%e.torvex3d"), "_s/en/a%20b%3Fc%23d%25e.torvex3d");
    EXPECT_EQ(BundleFiles::EncodeUrlPath("\xE4\xB8\xAD"), "%E4%B8%AD");
}

TEST(Url, Dynamic) {
    EXPECT_EQ(vask::Url::Dynamic("http://h/a", ""), "http://h/a");
    EXPECT_EQ(vask::Url::Dynamic("http://h/a", "v=1"), "http://h/a?v=1");
    // The random digits are appended after a second question mark, even when the address already
    // has a query.
    const std::regex form(R"(http://h/a\?x=1\?\d+)");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string u = vask::Url::Dynamic("http://h/a?x=1");
        EXPECT_TRUE(std::regex_match(u, form)) << u;
        seen.insert(u);
    }
    // The bound leaves room for a few chance repeats among the 100 addresses.
    EXPECT_GT(seen.size(), 95u);
}

}  // namespace
}  // namespace assets_test
