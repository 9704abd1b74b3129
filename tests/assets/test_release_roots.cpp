// Releases against the engine's unloading of unused objects, in the player's own frame loop:
// what a loader holds, what the catalogue keeps as defaults and what open bundles hold stays;
// what no asset refers to any more goes, at the levels that dispose it.

#include <array>

#include "assets/AssetLoader.h"
#include "assets_fixture.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/Texture.h"

namespace assets_test {
namespace {

using torvex::Ref;

struct Kind {
    const char* name;
    torvex::BundleEntry (*entry)(const std::string& name);
};

torvex::BundleEntry TextEntry(const std::string& name) {
    const std::string body = "text of " + name;
    return torvex::AssetCodec::Text(name, std::vector<uint8_t>(body.begin(), body.end()));
}
torvex::BundleEntry TextureEntry(const std::string& name) {
    return torvex::AssetCodec::Texture(name, torvex::PixelBuffer(2, 2, torvex::Rgba8{1, 2, 3, 4}));
}
torvex::BundleEntry TemplateEntry(const std::string& name) {
    return torvex::AssetCodec::Template(name, "vask-template 1\nobject 1 \"" + name + "\"\n  object 2 \"child\"\n  end\nend\n");
}

const std::array<Kind, 3> kKinds = {Kind{"Tex", &TextureEntry}, Kind{"Text", &TextEntry}, Kind{"Tpl", &TemplateEntry}};

class ReleaseRootsTest : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        fs::create_directories(root_ / "Resources" / "Textures");
        fs::copy_file(fs::path(VASK_TEST_DATA) / "engine_assets" / "bundle_src" / "hero.png",
                      root_ / "Resources" / "Textures" / "standby.png");
        vask::AssetTreeData t;
        t.subs = {""};
        t.defaultTexture = "Textures/standby";
        for (const char* owner : {"held", "free"})
            for (const Kind& k : kKinds) {
                const std::string name = std::string(owner) + k.name;
                t.assets.push_back(Rec(name));
                torvex::BundleContents c;
                c.entries.push_back(k.entry(name));
                WriteAll(root_ / "packaged" / (name + ".torvex3d"), torvex::BundleFile::Write(c));
            }
        InitWith(t);
        torvex::SceneObject::Create("AssetManager")->AddComponent<AssetManager>();
        AssetManager::releaseInterval = 0.0f;
    }

    // Steps the player until the release's unloading has run and the manager has seen it end.
    void Settle() {
        for (int i = 0; i < 20 && AssetManager::releasePending(); ++i) player_->Frame(0.1f);
        ASSERT_FALSE(AssetManager::releasePending());
    }
    static Ref<torvex::Object> ResOf(const std::string& name) { return AssetManager::GetAsset(name)->res(); }
};

TEST_F(ReleaseRootsTest, ReleasesKeepWhatIsHeldAndFreeWhatIsNot) {
    auto loader = torvex::SceneObject::Create("loader")->AddComponent<vask::MultiAssetLoader>();
    loader->Load({"heldTex", "heldText", "heldTpl"});
    std::vector<Ref<torvex::Object>> held;
    for (const Kind& k : kKinds) {
        held.push_back(ResOf(std::string("held") + k.name));
        ASSERT_TRUE(torvex::Alive(held.back())) << k.name;
    }
    // Unheld assets with use counts below, at and above the holders' count: freeText 0,
    // freeTex 2 and freeTpl 3 (each one-shot callback counts once).
    const auto noop = Asset::AssetRequest::Keyed([](const AssetPtr&) {}, corelib::DelegateKey::Of(this, 1));
    std::map<std::string, Ref<torvex::Object>> free;
    for (const Kind& k : kKinds) {
        const std::string name = std::string("free") + k.name;
        AssetPtr a = AssetManager::LoadAsset(name);
        const int uses = name == "freeTex" ? 2 : name == "freeTpl" ? 3 : 0;
        for (int i = 0; i < uses; ++i) a->AddCallback(noop);
        free[name] = a->res();
        ASSERT_TRUE(torvex::Alive(free[name])) << name;
    }
    const Ref<torvex::Texture> standby = AssetManager::defaultTexture();
    ASSERT_TRUE(torvex::Alive(standby));
    EXPECT_TRUE(AssetManager::LoadTexture("missing") == standby);  // a seventh asset, use count 0

    struct Step {
        int32_t level;
        std::vector<std::string> freed;  // unheld objects gone after the release
    };
    // 0 disposes nothing; 50 disposes the 4 least-used of 7 (the 3 holders among them are
    // kept); 100 every asset that nobody holds.
    for (const Step& s : {Step{0, {}}, Step{50, {"freeText"}}, Step{100, {"freeText", "freeTex", "freeTpl"}}}) {
        SCOPED_TRACE(s.level);
        AssetManager::ReleaseAsset(s.level);
        EXPECT_EQ(AssetManager::lastReleaseLevel(), s.level);
        Settle();
        for (std::size_t i = 0; i < held.size(); ++i) {
            const std::string name = std::string("held") + kKinds[i].name;
            EXPECT_TRUE(torvex::Alive(held[i])) << name;
            EXPECT_TRUE(ResOf(name) == held[i]) << name;
            EXPECT_FALSE(AssetManager::GetAsset(name)->isInvalid()) << name;
        }
        for (const auto& [name, obj] : free) {
            const bool gone = std::find(s.freed.begin(), s.freed.end(), name) != s.freed.end();
            EXPECT_EQ(torvex::Alive(obj), !gone) << name;
        }
        EXPECT_TRUE(torvex::Alive(standby));
        EXPECT_TRUE(AssetManager::LoadTexture("missing") == standby);
    }
    // A freed asset loads again on the next request.
    AssetPtr again = AssetManager::LoadAsset("freeText");
    EXPECT_EQ(again->status(), Asset::STATUS_DONE);
    ASSERT_TRUE(again->text());
    EXPECT_EQ(again->text()->text(), "text of freeText");
}

TEST_F(ReleaseRootsTest, AnObjectDestroyedByAScriptIsLoadedAgain) {
    AssetPtr a = AssetManager::LoadAsset("heldText");
    ASSERT_TRUE(a->text());
    torvex::DestroyImmediate(a->res().Get());
    int calls = 0;
    bool hadObject = false;
    AssetManager::LoadAssetAsync("heldText", Asset::AssetRequest::Keyed(
                                                 [&](const AssetPtr& got) {
                                                     ++calls;
                                                     hadObject = torvex::Alive(got->res());
                                                 },
                                                 corelib::DelegateKey::Of(&calls, 1)));
    EXPECT_EQ(AssetManager::loadingCount(), 1);
    for (int i = 0; i < 20 && calls == 0; ++i) player_->Frame(0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(hadObject);
    ASSERT_TRUE(a->text());
    EXPECT_EQ(a->text()->text(), "text of heldText");
    // The synchronous load reloads as well.
    torvex::DestroyImmediate(a->res().Get());
    EXPECT_TRUE(AssetManager::LoadTextAsset("heldText"));
}

}  // namespace
}  // namespace assets_test
