// The catalogue texts written from folders read back as the catalogue.

#include "assets/CatalogueWriter.h"
#include "assets_fixture.h"

namespace assets_test {
namespace {

using vask::CatalogueWriter;

// Writes catalogue texts from real folders and feeds them back through the loading code, so writer
// and reader are held to the same format. The first test turns a Resources folder into a packaged
// tree, with _s/en becoming sub-pack "en"; the second turns a folder of published bundles into
// server records. In both, a name found in the base and in a sub-pack must come back with HasSub,
// or assets would not follow a change of sub-pack.
TEST_F(AssetsTest, TreeWrittenFromAResourcesFolderLoadsBack) {
    const fs::path res = root_ / "Resources";
    WriteText(res / "Prefab" / "hero.template", "x");
    WriteText(res / "UI" / "Main" / "panel.txt", "panel");
    WriteText(res / "_s" / "en" / "UI" / "Main" / "panel.txt", "panel en");
    const auto tree = CatalogueWriter::TreeFromFolder(res, 4);
    CatalogueWriter::WriteTree(res / "Data" / "dat_asset_tree.json", tree);
    // Writing it again does not list the tree itself.
    EXPECT_EQ(CatalogueWriter::TreeFromFolder(res, 4).assets.size(), 3u);
    AssetManager::InitCatalogue();
    ASSERT_FALSE(AssetManager::NotInit());
    EXPECT_EQ(AssetManager::baseAssetVersion(), 4);
    EXPECT_EQ(AssetManager::subs(), (std::vector<std::string>{"", "en"}));
    EXPECT_EQ(AssetManager::GetInPath(std::string_view("panel")), "UI/Main/panel");
    AssetManager::SetSub("en");
    AssetPtr a = AssetManager::LoadAsset("panel");
    EXPECT_EQ(a->text()->text(), "panel en");
    AssetManager::SetSub("");
    EXPECT_EQ(a->meta()->sub, 0);  // both records carry HasSub: the asset follows the base
    EXPECT_EQ(a->text()->text(), "panel");
}

TEST_F(AssetsTest, ServerRecordsWrittenFromABundleFolderMerge) {
    InitWith(vask::AssetTreeData{});
    const fs::path pub = root_ / "published";
    // Version and checksum are read from the bundle's trailer; the negative checksum -2 must
    // survive being written as text.
    const auto hero = BundleBytes("hero", "h", 9, -2);
    WriteAll(pub / "hero.torvex3d", hero);
    // The same name with a lower version 2: it gets its own record and must not disturb version 9
    // in the base.
    WriteAll(pub / "_s" / "jp" / "hero.torvex3d", BundleBytes("hero", "j", 2, 0x10));
    WriteAll(pub / "ignored.txt", {1, 2, 3});
    const auto records = CatalogueWriter::ServerRecordsFromFolder(pub);
    ASSERT_EQ(records.size(), 2u);
    CatalogueWriter::WriteServerRecords(root_ / "records.json", records);
    AssetManager::SyncFromJson(AsString(ReadAll(root_ / "records.json")));
    AssetMetaPtr m = AssetManager::GetAssetMeta("hero");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ver, 9);
    EXPECT_EQ(m->crc, -2);
    EXPECT_EQ(m->bundleSize, static_cast<int32_t>(hero.size()));
    EXPECT_TRUE(m->HasTag(AssetMetaTag::IsExt | AssetMetaTag::HasSub));
    AssetManager::SetSub("jp");
    EXPECT_EQ(AssetManager::GetAssetMeta("hero")->crc, 0x10);
    // A missing folder is an error, not an empty list of records.
    EXPECT_THROW(CatalogueWriter::ServerRecordsFromFolder(root_ / "nothing"), corelib::IOException);
}

}  // namespace
}  // namespace assets_test
