// The catalogue: packaged tree, precedence of the current sub-pack, SetSub, server records, URL
// forms, in-package paths and tag queries.

#include "assets_fixture.h"

namespace assets_test {
namespace {

// Exercises the in-memory catalogue that maps asset names to metadata records. A packaged tree
// fills one table per sub-pack, table 0 being the base; server records are then merged on top, and
// lookups try the current sub-pack before the base. The state is static in AssetManager, so rows
// within a test often build on the rows before them, and SetSub changes what later lookups return.
// The tests also cover how live assets follow a changed record, how download addresses and
// in-package paths are formed, and reading directory fields while another thread switches
// sub-packs.
constexpr int32_t kExt = static_cast<int32_t>(AssetMetaTag::IsExt);
constexpr int32_t kHasSub = static_cast<int32_t>(AssetMetaTag::HasSub);
constexpr int32_t kChecked = static_cast<int32_t>(AssetMetaTag::CrcChecked);

class CatalogueTest : public AssetsTest {
protected:
    // Base: both, base_only, tex_icon (path 1); sub "en": both, en_only; sub "fr": nothing.
    vask::AssetTreeData Tree() {
        vask::AssetTreeData t;
        t.version = 12;
        t.paths = {"UI/Main/", "Icons"};
        t.subs = {"", "en", "fr"};
        // After the name and sub-pack index, the fourth argument is the tag bits, the fifth the
        // index into paths and the sixth the mark. Both "base_only" and "en_only" have path -1,
        // which means no listed folder.
        t.assets = {Rec("both", 0, 1, 1, 0, 5), Rec("base_only", 0, 1, 1 | 4, -1, 5), Rec("tex_icon", 0, 1, 0, 1),
                    Rec("both", 1, 1, 1), Rec("en_only", 1, 1, 2, -1, 5)};
        return t;
    }
};

TEST_F(CatalogueTest, PackagedTreeFillsOneTablePerSubPack) {
    InitWith(Tree());
    EXPECT_FALSE(AssetManager::NotInit());
    EXPECT_EQ(AssetManager::baseAssetVersion(), 12);
    ASSERT_EQ(AssetManager::subs(), (std::vector<std::string>{"", "en", "fr"}));
    ASSERT_EQ(AssetManager::assetMetas().size(), 3u);
    EXPECT_EQ(AssetManager::assetMetas()[0].size(), 3u);
    EXPECT_EQ(AssetManager::assetMetas()[1].size(), 2u);
    EXPECT_EQ(AssetManager::assetMetas()[2].size(), 0u);
    EXPECT_TRUE(torvex::Alive(AssetManager::blankTexture()));
    // Directories made at initialisation.
    for (const std::string& d : {AssetManager::userPath(), AssetManager::datPath(), AssetManager::tempPath(),
                                 AssetManager::resPath(), AssetManager::voicePath()})
        EXPECT_TRUE(fs::is_directory(d)) << d;
    EXPECT_EQ(AssetManager::resPath(), AssetManager::rootPath() + "/res/");
    EXPECT_EQ(AssetManager::userRecPath(), AssetManager::rootPath() + "/ur");
}

TEST_F(CatalogueTest, TreeIsReadOnceAndBadSubIdsAreSkipped) {
    auto t = Tree();
    // Valid sub-pack ids here are 0 to 2. An id of 7 or -1 is logged and its record dropped, while
    // the rest of the tree still loads.
    t.assets.push_back(Rec("lost", 7));
    t.assets.push_back(Rec("lost2", -1));
    WriteTree(t);
    AssetManager::InitCatalogue();
    EXPECT_TRUE(Logged("unkown sub id [7]"));
    EXPECT_TRUE(Logged("unkown sub id [-1]"));
    EXPECT_EQ(AssetManager::GetAssetMeta("lost"), nullptr);
    // A second initialisation keeps the first tree.
    WriteTree(vask::AssetTreeData{});
    AssetManager::InitCatalogue();
    EXPECT_EQ(AssetManager::subs().size(), 3u);
}

TEST_F(CatalogueTest, MissingOrDamagedTreeLeavesTheCatalogueUninitialised) {
    AssetManager::InitCatalogue();
    // A missing tree is silent at initialisation. The message expected below appears once NotInit
    // has been called, so that query logs as well as answers.
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(AssetManager::NotInit());
    EXPECT_TRUE(Logged("you must call AssetManager.Init first"));
    // Without a catalogue there is no table to put a record in, so the call gives back null.
    EXPECT_EQ(AssetManager::SetAssetMeta("a", 1, "1", 0, 0, std::nullopt, 0), nullptr);

    std::string text = vask::CatalogueFormat::WriteTree(Tree());
    // Cutting the text in half leaves malformed JSON. Unlike a missing file, this is logged, and
    // the catalogue still counts as uninitialised.
    WriteText(root_ / "Resources" / "Data" / "dat_asset_tree.json", text.substr(0, text.size() / 2));
    AssetManager::InitCatalogue();
    EXPECT_TRUE(LoggedContaining("asset tree [Data/dat_asset_tree] damaged"));
    EXPECT_TRUE(AssetManager::NotInit());
}

TEST_F(CatalogueTest, LookupPrefersTheCurrentSubPack) {
    InitWith(Tree());
    struct Case {
        // Both "fr", which is listed but empty, and "xx", which is not in the tree, fall back to
        // the base. The fallback goes one way: with the base selected, "en_only" is not found.
        const char* sub;
        const char* name;
        int expectSub;  // -1: no record
    } cases[] = {
        {"", "both", 0},     {"", "en_only", -1},  {"", "base_only", 0},  {"en", "both", 1},
        {"en", "en_only", 1}, {"en", "base_only", 0}, {"fr", "both", 0}, {"xx", "both", 0},
        {"en", "nothing", -1},
    };
    for (const auto& c : cases) {
        AssetManager::SetSub(std::string(c.sub));
        AssetMetaPtr m = AssetManager::GetAssetMeta(c.name);
        if (c.expectSub < 0) {
            EXPECT_EQ(m, nullptr) << c.sub << "/" << c.name;
        } else {
            ASSERT_NE(m, nullptr) << c.sub << "/" << c.name;
            EXPECT_EQ(m->sub, c.expectSub) << c.sub << "/" << c.name;
        }
    }
}

TEST_F(CatalogueTest, SetSubCases) {
    InitWith(Tree());
    // The rows run in order and depend on it. After "de" is accepted, the four refused arguments
    // must leave name, directory and index as "de" set them, which is why those rows still expect
    // "de".
    struct Case {
        std::optional<std::string> arg;
        std::string name, dir;
        int index;
        const char* log;  // nullptr: nothing logged
    } cases[] = {
        {"en", "en", "_s/en/", 1, nullptr},
        {"fr", "fr", "_s/fr/", 2, nullptr},
        {"de", "de", "_s/de/", 0, "no res in sub [_s/de/], will use default res"},
        {"a/b", "de", "_s/de/", 0, "AssetManager.SetSub(subName); arg subName can not be a path"},
        {"a\\b", "de", "_s/de/", 0, "AssetManager.SetSub(subName); arg subName can not be a path"},
        {"a:b", "de", "_s/de/", 0, "AssetManager.SetSub(subName); arg subName can not contains invalid path chars"},
        {"..", "de", "_s/de/", 0, "AssetManager.SetSub(subName); arg subName can not contains invalid path chars"},
        {"en", "en", "_s/en/", 1, nullptr},
        {"", "", "", 0, nullptr},
        {std::nullopt, "", "", 0, nullptr},
    };
    for (const auto& c : cases) {
        ClearLog();
        AssetManager::SetSub(c.arg);
        EXPECT_EQ(AssetManager::subName(), c.name) << c.arg.value_or("<none>");
        EXPECT_EQ(AssetManager::subDir(), c.dir) << c.arg.value_or("<none>");
        EXPECT_EQ(AssetManager::subDirIndex(), c.index) << c.arg.value_or("<none>");
        // Comparing the whole message list also proves that nothing else was logged for the row.
        if (c.log) EXPECT_EQ(Messages(), std::vector<std::string>{c.log}) << c.arg.value_or("<none>");
        else EXPECT_TRUE(Messages().empty()) << c.arg.value_or("<none>");
    }
    // A sub-pack unknown to the tree uses the base table (index 0) but still gets directories of
    // its own, so that files can be stored there later.
    EXPECT_TRUE(fs::is_directory(AssetManager::resPath() + "_s/de/"));
    EXPECT_TRUE(fs::is_directory(AssetManager::datPath() + "_s/de/"));
}

TEST_F(CatalogueTest, PreferredSubIsSelectedAtStart) {
    auto t = Tree();
    // The preferred sub-pack in the tree takes effect during initialisation, with no call to
    // SetSub.
    t.preferredSub = "en";
    InitWith(t);
    EXPECT_EQ(AssetManager::subName(), "en");
    EXPECT_EQ(AssetManager::subDirIndex(), 1);
}

TEST_F(CatalogueTest, SubPackChangeMovesAssetsWithHasSubToTheirNewRecord) {
    auto t = Tree();
    // HasSub marks a name that exists in more than one table. Assets whose record carries it are
    // looked up again when the sub-pack changes, so both records need the bit for the move to work
    // in either direction.
    t.assets[0]->tag |= kHasSub;  // base "both"
    t.assets[3]->tag |= kHasSub;  // en "both"
    InitWith(t);
    AssetManager::SetSub("en");
    AssetPtr a = AssetManager::CreateAsset("both");
    ASSERT_EQ(a->meta()->sub, 1);
    // The tag is put on the "en" record. Its absence after the switch shows that the asset now
    // points to the base record and that the check result was not carried over.
    a->meta()->AddTag(AssetMetaTag::CrcChecked);
    AssetPtr plain = AssetManager::CreateAsset("base_only");
    AssetMetaPtr plainMeta = plain->meta();

    AssetManager::SetSub("");
    EXPECT_EQ(a->meta()->sub, 0);
    EXPECT_EQ(a->meta(), AssetManager::assetMetas()[0].Find("both")[0]);
    EXPECT_FALSE(a->meta()->HasTag(AssetMetaTag::CrcChecked));
    EXPECT_EQ(a->status(), Asset::STATUS_INTERRUPTED);  // reloaded: released, nobody waits
    // The record of "base_only" has no HasSub, so the asset keeps the very same metadata object.
    EXPECT_EQ(plain->meta(), plainMeta);
    EXPECT_EQ(AssetManager::loadingCount(), 0);
}

TEST_F(CatalogueTest, ServerRecordsMerge) {
    InitWith(Tree());
    AssetMetaPtr base = AssetManager::GetAssetMeta("base_only");
    // The size and the tag are set by hand to see what a merge does to them: the size has to
    // survive, while the CrcChecked tag must go, because it vouched for a file of the older
    // version.
    base->size = 77;
    base->AddTag(AssetMetaTag::CrcChecked);
    // The rows are cumulative: the first raises "base_only" to version 3, and the next four must
    // leave those values alone. The tagSet bits must be present afterwards and the tagClear bits
    // absent. In the first row the server's 16 is added to the packaged 1 | 4 and IsExt, and
    // "00ff" reads as 255.
    struct Case {
        const char* json;
        const char* name;
        int sub;
        int ver, crc, bundleSize, mark;
        int tagSet, tagClear;
    } cases[] = {
        // A higher version updates the packaged record in place.
        {R"([{"name":"base_only","ver":3,"crc":"00ff","size":900,"mark":9,"tag":16}])", "base_only", 0, 3, 255, 900,
         9, kExt | 16 | 1 | 4, kChecked},
        // The same or a lower version changes nothing.
        {R"([{"name":"base_only","ver":3,"crc":"1234","size":1}])", "base_only", 0, 3, 255, 900, 9, kExt, 0},
        {R"([{"name":"base_only","ver":2,"crc":"1234","size":1}])", "base_only", 0, 3, 255, 900, 9, kExt, 0},
        // A checksum of zero or not hexadecimal changes nothing.
        {R"([{"name":"base_only","ver":9,"crc":"0"}])", "base_only", 0, 3, 255, 900, 9, kExt, 0},
        {R"([{"name":"base_only","ver":9,"crc":"zz"}])", "base_only", 0, 3, 255, 900, 9, kExt, 0},
        // Eight digits with the top bit set read as a negative number.
        {R"([{"name":"fresh","ver":1,"crc":"FFFFFFFE","size":5}])", "fresh", 0, 1, -2, 5, 0, kExt, kHasSub},
        // Elements that are not objects or have no name are skipped.
        {R"([1,"x",{"ver":1,"crc":"1"},{"name":"","crc":"1"},{"name":"second","ver":1,"crc":"a"}])", "second", 0, 1,
         10, 0, 0, kExt, 0},
    };
    for (const auto& c : cases) {
        AssetManager::SyncFromJson(std::string(c.json));
        AssetMetaPtr m = AssetManager::GetAssetMeta(c.name);
        ASSERT_NE(m, nullptr) << c.json;
        EXPECT_EQ(m->sub, c.sub) << c.json;
        EXPECT_EQ(m->ver, c.ver) << c.json;
        EXPECT_EQ(m->crc, c.crc) << c.json;
        EXPECT_EQ(m->bundleSize, c.bundleSize) << c.json;
        EXPECT_EQ(m->mark, c.mark) << c.json;
        // Masking first lets a row name just the bits it cares about; other bits may be set
        // without failing the test.
        EXPECT_EQ(m->tag & c.tagSet, c.tagSet) << c.json;
        EXPECT_EQ(m->tag & c.tagClear, 0) << c.json;
    }
    // The pointer taken before the merges is still the catalogue's record, so holders of the
    // metadata see the new version without looking it up again.
    EXPECT_EQ(base, AssetManager::GetAssetMeta("base_only"));
    EXPECT_EQ(base->size, 77);
    EXPECT_EQ(base->path, -1);
}

TEST_F(CatalogueTest, ServerRecordOfANewSubPackLinksTheBaseRecord) {
    InitWith(Tree());
    // Blanks and slashes around the sub-pack name are stripped, so "  /jp/ " becomes "jp". It is
    // new, so it is appended as index 3 after "", "en" and "fr", and a fourth table is made for
    // it.
    AssetManager::SyncFromJson(std::string(R"([{"name":"base_only","sub":"  /jp/ ","ver":2,"crc":"1f"}])"));
    ASSERT_EQ(AssetManager::subs().back(), "jp");
    ASSERT_EQ(AssetManager::assetMetas().size(), 4u);
    const AssetMetaPtr* jp = AssetManager::assetMetas()[3].Find("base_only");
    ASSERT_NE(jp, nullptr);
    EXPECT_EQ((*jp)->sub, 3);
    EXPECT_TRUE((*jp)->HasTag(AssetMetaTag::HasSub | AssetMetaTag::IsExt));
    // The base record is tagged as well; otherwise an asset using it would not move when "jp" is
    // selected.
    EXPECT_TRUE(AssetManager::GetAssetMeta("base_only")->HasTag(AssetMetaTag::HasSub));
    // SetAssetMeta gives back the sub-pack record.
    AssetMetaPtr again = AssetManager::SetAssetMeta("base_only", 5, "20", 0, 0, "jp", 0);
    // The same object comes back with its version raised from 2 to 5, so it was updated in place
    // and not replaced.
    EXPECT_EQ(again, *jp);
    EXPECT_EQ(again->ver, 5);
    // A base record for a name some sub-pack holds gets HasSub.
    AssetMetaPtr enOnly = AssetManager::SetAssetMeta("en_only", 1, "2", 0, 0, std::nullopt, 0);
    ASSERT_NE(enOnly, nullptr);
    EXPECT_EQ(enOnly->sub, 0);
    EXPECT_TRUE(enOnly->HasTag(AssetMetaTag::HasSub));
}

TEST_F(CatalogueTest, ServerRecordsWithUnsafeNamesAreRefused) {
    InitWith(Tree());
    // The names cover parent steps, an absolute path, a backslash, a colon and a control
    // character. Names become file paths and addresses, so they are refused before they enter a
    // table.
    for (const char* name : {"../evil", "a/../b", "/etc/passwd", "a\\b", "c:x", "bad\nname"}) {
        ClearLog();
        EXPECT_EQ(AssetManager::SetAssetMeta(std::string(name), 1, "1", 0, 0, std::nullopt, 0), nullptr) << name;
        EXPECT_EQ(Messages(), std::vector<std::string>{"asset record refused, bad name [" + std::string(name) + "]"});
        EXPECT_EQ(AssetManager::GetAssetMeta(name), nullptr);
    }
    ClearLog();
    EXPECT_EQ(AssetManager::SetAssetMeta("ok", 1, "1", 0, 0, "../up", 0), nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{"asset record refused, bad sub [../up] of [ok]"});
    // A refused sub-pack must not leave an entry behind, so the list still has the three names of
    // the tree.
    EXPECT_EQ(AssetManager::subs().size(), 3u);
    // Names in sub-folders stay allowed.
    EXPECT_NE(AssetManager::SetAssetMeta("ui/panel", 1, "1", 0, 0, std::nullopt, 0), nullptr);
}

TEST_F(CatalogueTest, ServerRecordReloadsTheLiveAsset) {
    InitWith(Tree());
    AddResource("Prefab/base_only", "packaged");
    // The loader is what makes the asset wanted. In the sub-pack test above, an asset that nobody
    // waits for ends interrupted on reload; here it is queued again.
    auto loader = std::make_shared<TestLoader>();
    AssetPtr a = AssetManager::LoadAsset("base_only", loader);
    ASSERT_EQ(a->status(), Asset::STATUS_DONE);
    // The new record carries IsExt, so the asset may no longer be served from the package alone,
    // and its finished state is given up.
    AssetManager::SyncFromJson(std::string(R"([{"name":"base_only","ver":2,"crc":"5"}])"));
    EXPECT_EQ(a->status(), Asset::STATUS_IDLE);  // released and queued again for its holder
    EXPECT_EQ(AssetManager::loadingCount(), 1);
}

TEST_F(CatalogueTest, UrlForms) {
    struct Case {
        std::optional<std::string> root, svr, dat, res;
        std::string svrUrl, datUrl, resUrl;
        bool web;
    } cases[] = {
        {"http://h/", "", std::nullopt, "x/", "http://h/server.dat", "http://h/dat/", "http://h/x/", true},
        {"http://h/", "s.dat", "d/", "", "http://h/s.dat", "http://h/d/", "http://h/res/adr/", true},
        {"http://h", "s", "d", "r", "http://hs", "http://hd", "http://hr", true},
        {"", "", "", "", "server.dat", "dat/", "res/adr/", false},
        {std::nullopt, "", "", "", "server.dat", "dat/", "res/adr/", false},
    };
    EXPECT_FALSE(AssetManager::hasWebAsset());
    for (const auto& c : cases) {
        AssetManager::ApplyUrl(c.root, c.svr, c.dat, c.res);
        EXPECT_EQ(AssetManager::svrUrl(), c.svrUrl);
        EXPECT_EQ(AssetManager::datUrl(), c.datUrl);
        EXPECT_EQ(AssetManager::resUrl(), c.resUrl);
        EXPECT_EQ(AssetManager::rootUrl(), c.root);
        EXPECT_EQ(AssetManager::hasWebAsset(), c.web);
    }
}

TEST_F(CatalogueTest, InPackagePaths) {
    InitWith(Tree());
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"TEX_Big", "Texture/TEX_Big"},  {"dat_x", "Data/dat_x"},         {"Mat_a", "Material/Mat_a"},
        {"ef_a", "Effect/ef_a"},         {"atlas_a", "Atlas/atlas_a"},     {"anim_a", "Animation/anim_a"},
        {"bgm_a", "BGM/bgm_a"},          {"soe_a", "SOE/soe_a"},           {"bg_a", "Background/bg_a"},
        {"font_a", "Font/font_a"},       {"mesh_a", "Mesh/mesh_a"},         {"map_a", "Map/map_a"},
        {"efr_spark", "Effect/Res/efr_spark"}, {"hero", "Prefab/hero"},    {"both", "UI/Main/both"},
        {"tex_icon", "Icons/tex_icon"},   {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AssetManager::GetInPath(std::string_view(c.name)), c.path) << c.name;
    // The tree has two paths, so -1 and 2 lie just outside the valid indices 0 and 1.
    EXPECT_EQ(AssetManager::GetInPath(-1), std::nullopt);
    EXPECT_EQ(AssetManager::GetInPath(2), std::nullopt);
    EXPECT_EQ(AssetManager::GetInPath(1), std::optional<std::string>("Icons"));
    // Index 9 is past the end of the list, so the record is treated as having no folder and the
    // "tex" prefix decides.
    auto past = Rec("tex_far", 0, 1, 0, 9);
    EXPECT_EQ(AssetManager::GetInPath(past), "Texture/tex_far");
    EXPECT_EQ(AssetManager::GetInPath(AssetMetaPtr()), "");
    EXPECT_EQ(AssetManager::InferInDir("efr_x"), "Effect/Res");
}

TEST_F(CatalogueTest, TagAndMarkQueries) {
    InitWith(Tree());
    auto names = [](const std::vector<AssetMetaPtr>& v) {
        std::vector<std::string> out;
        for (const auto& m : v) out.push_back(m->name + "@" + std::to_string(m->sub));
        return out;
    };
    using V = std::vector<std::string>;
    struct Case {
        const char* sub;
        int which;  // 0 tag, 1 any tag, 2 mark
        int32_t value;
        V expect;
    } cases[] = {
        {"", 0, 1, V{"both@0", "base_only@0"}},
        {"", 0, 0, V{"both@0", "base_only@0", "tex_icon@0"}},
        {"", 1, 0, V{}},
        {"", 1, 6, V{"base_only@0"}},
        {"", 2, 5, V{"both@0", "base_only@0"}},
        {"en", 0, 0, V{"both@1", "en_only@1", "base_only@0", "tex_icon@0"}},
        {"en", 0, 1, V{"both@1", "base_only@0"}},
        {"en", 1, 2 | 4, V{"en_only@1", "base_only@0"}},
        {"en", 2, 5, V{"en_only@1", "base_only@0"}},
        {"de", 0, 1, V{"both@0", "base_only@0"}},
    };
    for (const auto& c : cases) {
        AssetManager::SetSub(std::string(c.sub));
        const auto tag = static_cast<AssetMetaTag>(c.value);
        const auto got = c.which == 0   ? AssetManager::FindMetaByTag(tag)
                         : c.which == 1 ? AssetManager::FindMetaByAnyTag(tag)
                                        : AssetManager::FindMetaByMark(c.value);
        EXPECT_EQ(names(got), c.expect) << c.sub << " " << c.which << " " << c.value;
    }
}

TEST_F(CatalogueTest, TagOperations) {
    AssetMeta m;
    // A fresh record has path 0, which is a valid index, not the -1 that stands for no folder.
    EXPECT_EQ(m.path, 0);
    EXPECT_TRUE(m.HasTag(AssetMetaTag::None));
    EXPECT_FALSE(m.AnyTag(AssetMetaTag::None));
    m.AddTag(AssetMetaTag::Async | AssetMetaTag::Fixed);
    EXPECT_TRUE(m.HasTag(AssetMetaTag::Async));
    EXPECT_FALSE(m.HasTag(AssetMetaTag::Async | AssetMetaTag::PreLoad));
    EXPECT_TRUE(m.AnyTag(AssetMetaTag::Async | AssetMetaTag::PreLoad));
    m.SwitchTag(AssetMetaTag::Async, false);
    // Async is gone and Fixed, bit 4, remains, so switching one tag off leaves the others alone.
    EXPECT_EQ(m.tag, 4);
    m.SwitchTag(AssetMetaTag::IsExt, true);
    m.RemoveTag(AssetMetaTag::Fixed);
    EXPECT_EQ(m.tag, 0x1000);
}

TEST_F(CatalogueTest, DirectoryFieldsReadWholeWhileSetSubRuns) {
    InitWith(Tree());
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const std::string d = AssetManager::subDir();
            // The long name gives a directory string too big for the inline buffer of common
            // std::string implementations, so a read overlapping a write could show mixed or freed
            // text. The three accepted values are the ones the loop below can produce.
            if (!(d.empty() || d == "_s/en/" || d == "_s/frfrfrfrfrfrfrfrfrfrfrfrfrfrfr/")) ++torn;
            if (AssetManager::datPath().empty()) ++torn;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        AssetManager::SetSub(i % 3 == 0 ? "en" : i % 3 == 1 ? "frfrfrfrfrfrfrfrfrfrfrfrfrfrfr" : "");
    }
    // The flag has to be set before the join, because the reader loops until it sees it.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace assets_test
