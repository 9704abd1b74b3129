// Bundle sprites: the sprite widget and its loader against small bundles made by the sprite
// importer (tests/data/ui_widgets/icons and icons_alt).

#include <cstdio>

#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "platform/engine/assets/BundleBuilder.h"
#include "ui_widgets/UISprite.h"
#include "ui_widgets/UISpriteLoader.h"
#include "packable_fixture.h"

namespace widgets_test {
namespace {

using vask::AssetManager;
using vask::AssetPtr;
using vask::PackTexture;
using vask::UISprite;
using vask::UISpriteLoader;

class SpriteTest : public AssetWidgetsTest {
protected:
    void SetUp() override {
        AssetWidgetsTest::SetUp();
        // isTest is static and stops loading altogether, so it is cleared before and after each
        // test in case one ended while it was set.
        UISpriteLoader::isTest = false;
        // Starts from an empty asset tree, so the two bundles published next are the ones the
        // tests can name. It comes before Publish, which adds its entries to the asset manager.
        InitWith(vask::AssetTreeData{});
        Publish("icons", "icons");
        Publish("icons_alt", "icons_alt");
    }
    void TearDown() override {
        UISpriteLoader::isTest = false;
        AssetWidgetsTest::TearDown();
    }
    // The bundle of a test folder as the downloaded copy of asset `name`.
    void Publish(const std::string& name, const std::string& folder) {
        // The version and checksum go into both the bundle's trailer and its registered entry and
        // have to stay in step: 0x77 there is the text 00000077 here.
        constexpr int32_t kVer = 1, kCrc = 0x77;
        auto contents = torvex::BundleBuilder::FromFolder(std::filesystem::path(VASK_TEST_DATA) / "ui_widgets" / folder, name);
        auto bytes = torvex::BundleBuilder::Build(contents, torvex::BundleTrailer{kVer, kCrc});
        ASSERT_NE(AssetManager::SetAssetMeta(name, kVer, "00000077", 0, 0, std::nullopt, 0), nullptr);
        assets_test::WriteAll(ResFile(name + ".torvex3d"), bytes);
    }
    UISprite* Widget(const char* name = "sprite") {
        UISprite* s = AddGraphic<UISprite>(name, {16, 16});
        EXPECT_TRUE(s->spriteLoader()) << "the widget adds its loader";
        return s;
    }
    // Steps the asset loads until none is left.
    bool Settle() { return PumpUntil([] { return AssetManager::loadingCount() == 0; }); }
    static std::string SpriteOf(const UISprite* s) {
        // Checks that the sprite is alive before reading names from it, since it may be null or
        // destroyed. The text is the sprite's name, an at sign and its texture's name.
        return torvex::Alive(s->sprite()) ? s->sprite()->name() + "@" + s->sprite()->texture()->name() : "none";
    }
};

TEST_F(SpriteTest, LoadsTheBundleAndTakesTheSpriteByName) {
    UISprite* s = Widget();
    // The sprite name may come before the bundle name. It is kept and looked up when the bundle
    // has arrived.
    s->SetSpriteName("star");
    EXPECT_EQ(SpriteOf(s), "none") << "no bundle named yet";
    s->SetAbName("icons");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(SpriteOf(s), "star@sheet");
    // The bundle is loaded: a new name is taken within the call.
    s->SetSpriteName("moon");
    EXPECT_EQ(SpriteOf(s), "moon@sheet");
    // A name the bundle lacks keeps the old sprite.
    s->SetSpriteName("comet");
    EXPECT_EQ(SpriteOf(s), "moon@sheet");
    // Another bundle: its sprite of the name.
    s->SetSpriteName("star");
    s->SetAbName("icons_alt");
    ASSERT_TRUE(Settle());
    // Both bundles have a star on a texture called sheet, so the name text could not tell them
    // apart. The texture's width can.
    EXPECT_EQ(s->sprite()->texture()->width(), 16);
    EXPECT_EQ(s->spriteLoader()->abName(), "icons_alt");
}

TEST_F(SpriteTest, TheSameNameDoesNothingAndTheEmptyNameClearsAtOnce) {
    UISprite* s = Widget();
    s->SetSpriteName("star");
    s->SetAbName("icons");
    ASSERT_TRUE(Settle());
    auto other = MakeSprite("other", Pattern(4, 4));
    // Changes the sprite without changing the stored name, so a repeated star that did any work
    // would visibly replace this one.
    s->UpdateSprite(other);
    s->SetSpriteName("star");
    EXPECT_EQ(s->sprite().Get(), other.Get()) << "the same name does nothing";
    s->UpdateSprite(nullptr);
    EXPECT_EQ(s->sprite().Get(), other.Get()) << "no sprite keeps the old one";
    // Holds the asset in order to show that clearing the sprite leaves the loader's bundle as it
    // was.
    const AssetPtr held = s->spriteLoader()->mAsset;
    s->SetSpriteName("");
    EXPECT_EQ(SpriteOf(s), "none");
    EXPECT_EQ(s->spriteLoader()->mAsset, held) << "no load for the empty name";
}

TEST_F(SpriteTest, ColourWaitsForTheSpriteAndIsAppliedOnce) {
    UISprite* s = Widget();
    const torvex::Color red{1, 0, 0, 1};
    // With no sprite yet the colour is stored and not applied. It reaches the graphic in a frame
    // after the load.
    s->SetCo(red);
    Frame();
    EXPECT_NE(s->color().g, 0.0f) << "no sprite yet: the colour waits";
    s->SetSpriteName("star");
    s->SetAbName("icons");
    ASSERT_TRUE(Settle());
    Frame();
    EXPECT_EQ(s->color().r, 1.0f);
    EXPECT_EQ(s->color().g, 0.0f);
    // Had the stored red remained pending, the next frame would turn green back to 0.
    s->SetColor({1, 1, 1, 1});
    Frame();
    EXPECT_EQ(s->color().g, 1.0f) << "applied only once";
}

// A sprite holder that is not a component, so it has no scene object on which a loader could be
// found or added. Both static loads must refuse it.
class NotAComponent : public corelib::Object, public vask::ISpriteHolder {
public:
    std::string abName() const override { return "icons"; }
    void SetAbName(std::string) override {}
    Ref<torvex::Texture> packTexture() const override { return {}; }
    void SetPackTexture(Ref<torvex::Texture>) override {}
    void UpdateAtlasSprite(const std::shared_ptr<vask::Asset>&) override { ++updates; }
    void UpdateAtlasSprite(const Ref<torvex::AssetBundle>&) override { ++updates; }
    int updates = 0;
};

TEST_F(SpriteTest, LoaderEdges) {
    auto stray = std::make_shared<NotAComponent>();
    EXPECT_FALSE(UISpriteLoader::LoadAsync(stray.get(), "icons"));
    EXPECT_FALSE(UISpriteLoader::LoadSync(stray.get(), "icons"));
    EXPECT_FALSE(AssetManager::GetAsset("icons")) << "nothing was loaded for it";

    UISprite* s = Widget();
    s->SetSpriteName("star");
    UISpriteLoader* loader = s->spriteLoader();
    int reports = 0;
    loader->onAssetLoad = [&](UISpriteLoader*) { ++reports; };
    EXPECT_FALSE(UISpriteLoader::LoadAsync(s, "")) << "an empty name";
    // isTest skips every load, and clearing it restarts none.
    UISpriteLoader::isTest = true;
    // The widget takes the name while loads are skipped. Clearing isTest afterwards does not bring
    // the skipped load back, so the asset stays empty and no report is made.
    s->SetAbName("icons");
    Frame();
    EXPECT_FALSE(loader->mAsset);
    UISpriteLoader::isTest = false;
    Frame();
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(loader->mAsset);
    EXPECT_EQ(reports, 0);
    // A new loader name starts its load; the callback runs at the start and at completion.
    loader->SetAbName("icons_alt");
    ASSERT_TRUE(loader->mAsset);
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(loader->isDone());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(reports, 2);
    EXPECT_TRUE(loader->isDone());
    // Done and successful are separate here: the load has finished and the widget has its star,
    // yet isSuccess stays false.
    EXPECT_FALSE(loader->isSuccess()) << "the main object is no scene object";
    EXPECT_EQ(SpriteOf(s), "star@sheet");
    loader->SetAbName("icons_alt");
    EXPECT_EQ(reports, 2) << "the same name changes nothing";
    // The static form on the widget: the holder's own loader, loaded at once.
    Ref<UISpriteLoader> same = UISpriteLoader::LoadSync(s, "icons");
    EXPECT_EQ(same.Get(), loader);
    EXPECT_TRUE(loader->immediate);
    EXPECT_TRUE(loader->isDone());
    EXPECT_EQ(loader->abName(), "icons");
    // Disposing clears the bundle name and lets go of the asset, which leaves the loader as if
    // nothing had been asked of it.
    loader->Dispose();
    EXPECT_EQ(loader->abName(), "");
    EXPECT_FALSE(loader->mAsset);
}

// A sprite set in the widget's template, with no bundle names, is drawn once enabled, and its
// enable and disable pair up.
TEST_F(SpriteTest, ASpriteSetWithoutBundleNamesIsDrawn) {
    auto tex = Pattern(16, 16, 9);
    UISprite* s = AddGraphic<UISprite>("plain");
    // Disabled while it is set up, so the later enable finds the sprite and the place already
    // there, as with a widget made from a template.
    s->SetEnabled(false);
    s->SetSprite(MakeSprite("own", tex));
    Place(s, 100, 100, 16, 16);
    s->SetEnabled(true);
    Frame();
    const auto shot = torvex::CanvasRasterizer::RenderScreen();
    // The widget covers 16 x 16 from (100, 100), so (108, 108) is its middle. The same pixel must
    // be empty after the disable.
    EXPECT_EQ(shot.At(108, 108).a, 255) << "drawn";
    s->SetEnabled(false);
    Frame();
    EXPECT_EQ(torvex::CanvasRasterizer::RenderScreen().At(108, 108).a, 0) << "disabled: not drawn";
}

TEST_F(SpriteTest, PackingOffReleasesThePageEntryAndARebuildKeepsTheSprite) {
    UISprite* s = Widget();
    s->SetSpriteName("star");
    s->SetAbName("icons");
    ASSERT_TRUE(Settle());
    // Registration and the page texture are both in place when the setter returns, so no frame is
    // needed before these checks.
    s->SetPackable(true);
    ASSERT_TRUE(PackTexture::IsRegistered(s));
    ASSERT_TRUE(torvex::Alive(s->packTexture()));
    EXPECT_EQ(s->mainTexture().Get(), s->packTexture().Get());
    s->SetPackable(false);
    EXPECT_FALSE(PackTexture::IsRegistered(s)) << "turning packing off leaves the packer";
    EXPECT_EQ(s->mainTexture()->name(), "sheet");
    // The widget is no longer registered, so a rebuild has no reason to touch it. The three frames
    // give the rebuild time to run before the sprite is checked.
    PackTexture::ReBuild();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(SpriteOf(s), "star@sheet") << "a later page rebuild leaves the sprite";
}

}  // namespace
}  // namespace widgets_test
