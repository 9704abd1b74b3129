// The UI atlas: wake, lookups by name and by match, the holder registry, the replacement and
// the external copy that arrives after the wake.

#include <array>

#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/BundleFile.h"
#include "ui_widgets/UIAtlas.h"
#include "ui_widgets/UIImage.h"
#include "packable_fixture.h"

namespace widgets_test {
namespace {

using vask::UIAtlas;
using vask::UIImage;

// An atlas image that counts the atlas's refresh requests.
class CountingImage : public UIImage {
public:
    // The count goes up before the base class does the real refresh, so one image can answer both
    // how often the atlas asked and which sprite is shown in the end.
    void UpdateAtlasSprite() override {
        ++updates;
        UIImage::UpdateAtlasSprite();
    }
    int updates = 0;
};

// A holder that never unregisters by itself.
class BareHolder : public torvex::Behaviour, public vask::IAtlasHolder {
public:
    Ref<UIAtlas> atlas() const override { return shown; }
    void UpdateAtlasSprite() override {}
    // The atlas this holder reports. A test may change it at any time without telling the atlas it
    // registered with, which leaves a stale entry in that atlas's registry.
    Ref<UIAtlas> shown;
};

// Unwoken() only fills mSprites and Woken() also runs OnLoaded(), so a test can look at an atlas
// on either side of its wake.
class AtlasTest : public AssetWidgetsTest {
protected:
    // An atlas of `names` over one texture ("" leaves an absent entry), not yet woken.
    Ref<UIAtlas> Unwoken(const std::vector<std::string>& names) {
        auto a = torvex::New<UIAtlas>();
        for (const auto& n : names) a->mSprites.push_back(n.empty() ? Ref<Sprite>() : MakeSprite(n, tex_));
        return a;
    }
    Ref<UIAtlas> Woken(const std::vector<std::string>& names) {
        auto a = Unwoken(names);
        a->OnLoaded();
        return a;
    }
    static std::vector<std::string> Names(std::span<const Ref<Sprite>> sprites, int count) {
        std::vector<std::string> out;
        // Only the first `count` entries are read. An output array may have more room than there
        // were matches, and the slots beyond are null references with no name to ask for.
        for (int i = 0; i < count; ++i) out.push_back(sprites[static_cast<std::size_t>(i)]->name());
        return out;
    }
    UIImage* Holder(const Ref<UIAtlas>& a, const std::string& sprite) {
        UIImage* img = AddGraphic<UIImage>("holder");
        img->SetSpriteName(sprite);
        img->SetAtlas(a);
        return img;
    }

    void SetUp() override {
        AssetWidgetsTest::SetUp();
        tex_ = Pattern(8, 8);
    }

    Ref<Texture2D> tex_;
};

TEST_F(AtlasTest, WakeDropsAbsentEntriesAndKeepsTheOrder) {
    auto a = Woken({"", "star", "", "", "heart", "coin", ""});
    EXPECT_EQ(a->spriteCount(), 3);
    std::array<Ref<Sprite>, 8> out;
    const int n = a->GetSprites(out);
    EXPECT_EQ(Names(out, n), (std::vector<std::string>{"star", "heart", "coin"}));
    EXPECT_EQ(a->GetSprite("coin")->name(), "coin");
    EXPECT_FALSE(a->GetSprite(""));
    EXPECT_FALSE(a->GetSprite("Coin")) << "lookups by name are case-sensitive";
}

TEST_F(AtlasTest, TwoSpritesOfOneName) {
    auto a = Unwoken({"twin", "twin"});
    Ref<Sprite> first = a->mSprites[0], second = a->mSprites[1];
    EXPECT_EQ(a->GetSprite("twin").Get(), first.Get()) << "before the wake the scan finds the first";
    a->OnLoaded();
    EXPECT_EQ(a->GetSprite("twin").Get(), second.Get()) << "the map keeps the later one";
}

TEST_F(AtlasTest, GetSpritesByMatch) {
    auto a = Woken({"icon_Gold_big", "Gold", "gold_small", "big_icon_gold", "silver", "GOLD"});
    struct Case {
        const char* match;
        std::size_t room;
        std::vector<std::string> want;
    };
    // The results keep the order of the atlas. For "gold" the names equal but for case are entries
    // 1 and 5, and since there are some, "icon_Gold_big" is not added. With room for one, "GOLD"
    // yields "Gold", because the earlier entry wins and not the one in the same case.
    const Case cases[] = {
        {"gold", 8, {"Gold", "GOLD"}},  // exact names in another case win over the word pass
        {"GOLD", 1, {"Gold"}},          // a full array stops the pass
        {"big gold", 8, {"icon_Gold_big", "big_icon_gold"}},  // two words, any order and place
        {"ICON  BIG ", 8, {"icon_Gold_big", "big_icon_gold"}},
        {"   ", 3, {"icon_Gold_big", "Gold", "gold_small"}},  // blanks only: the first sprites
        {"copper", 8, {}},
        {"", 8, {"icon_Gold_big", "Gold", "gold_small", "big_icon_gold", "silver", "GOLD"}},
    };
    for (const auto& c : cases) {
        std::vector<Ref<Sprite>> out(c.room);
        const int n = a->GetSprites(out, std::string_view(c.match));
        EXPECT_EQ(Names(out, n), c.want) << "match '" << c.match << "'";
    }
    std::vector<Ref<Sprite>> out(4);
    // No match text at all is not the same as an empty one: the empty string above lists all six
    // sprites, and nullopt lists none.
    EXPECT_EQ(a->GetSprites(out, std::nullopt), 0);
    EXPECT_EQ(a->GetSprites(std::span<Ref<Sprite>>{}, std::string_view("gold")), 0);
}

TEST_F(AtlasTest, TheSeventeenthRegistrationPurgesAndMovesTheThreshold) {
    auto a = Woken({"star"});
    auto other = Woken({"star"});
    auto bare = [&] {
        BareHolder* h = torvex::SceneObject::Create("holder")->AddComponent<BareHolder>().Get();
        h->shown = a;
        a->Register(h);
        return h;
    };
    std::vector<BareHolder*> holders;
    for (int i = 0; i < 16; ++i) holders.push_back(bare());
    a->Register(holders[0]);
    EXPECT_EQ(a->holderCount(), 16) << "a holder registers once";
    EXPECT_EQ(a->holderTrimCount(), 16);
    // Five become invalid: three destroyed, two showing another atlas.
    for (int i = 0; i < 3; ++i) torvex::DestroyImmediate(holders[static_cast<std::size_t>(i)]->sceneObject());
    // The atlas is not told of this change, so the two entries stay in its registry until the
    // purge.
    for (int i = 3; i < 5; ++i) holders[static_cast<std::size_t>(i)]->shown = other;
    EXPECT_EQ(a->holderCount(), 16) << "nothing is purged before the threshold is passed";
    // The seventeenth entry passes the threshold of 16: 17 less the five invalid ones leaves 12,
    // the new holder among them, and the next threshold is 12 + 16 = 28.
    bare();
    EXPECT_EQ(a->holderCount(), 12);
    EXPECT_EQ(a->holderTrimCount(), 28);
    BareHolder* stranger = torvex::SceneObject::Create("stranger")->AddComponent<BareHolder>().Get();
    stranger->shown = other;
    a->Register(stranger);
    EXPECT_EQ(a->holderCount(), 12) << "a holder of another atlas is refused";
}

TEST_F(AtlasTest, ReplacementFollowsTheChainAndItselfClearsIt) {
    auto a = Woken({"star"});
    auto b = Woken({"star", "moon"});
    auto c = Woken({"star"});
    UIImage* img = Holder(a, "star");
    EXPECT_EQ(img->sprite().Get(), a->GetSprite("star").Get());
    // b is linked to c before a is linked to b, so the chain is complete when a refreshes its
    // holder.
    b->SetReplacement(c);
    a->SetReplacement(b);
    EXPECT_EQ(img->sprite().Get(), c->GetSprite("star").Get()) << "the holder refreshed through the chain";
    // b has a "moon" and c has none, so a miss here shows that the middle of the chain is not
    // asked.
    EXPECT_FALSE(a->GetSprite("moon")) << "the last atlas of the chain answers";
    a->SetReplacement(a);
    EXPECT_FALSE(a->replacement());
    // The expected sprite is read from mSprites, which still holds a's own sprites after the
    // replacement is gone.
    EXPECT_EQ(img->sprite().Get(), a->mSprites[0].Get());
}

// The catalogue marks the atlas as an external copy; the copy's bundle is in the download
// folder and still loading when the packaged atlas wakes.
TEST_F(AtlasTest, ExternalCopyCompletingAfterTheWakeBecomesTheReplacement) {
    // The catalogue takes the checksum as eight hex digits, "00001234", and the bundle trailer
    // takes it as a number. Both stand for 0x1234 and have to be changed together.
    constexpr int32_t kVer = 2, kCrc = 0x1234;
    InitWith(vask::AssetTreeData{});
    vask::AssetManager::SetAssetMeta("ui_common", kVer, "00001234", 0, 0, std::nullopt, 0);
    // The side of the sheet is the only difference between the contents of the two bundles, 2 for
    // the packaged atlas and 4 for the copy, and the last check tells them apart by it. The
    // leading none in mSprites is there to be dropped, so a sprite count of 1 shows that the wake
    // has run.
    auto atlasBundle = [](int side) {
        torvex::BundleContents c;
        c.entries.push_back(torvex::AssetCodec::Texture("sheet", torvex::PixelBuffer(side, side)));
        c.entries.push_back(torvex::AssetCodec::Sprite("star", "sheet", Rect(0, 0, 2, 2)));
        c.entries.push_back(torvex::AssetCodec::Data("ui_common", "UIAtlas", "mSprites = [none, @\"star\"]"));
        return torvex::BundleFile::Write(c);
    };
    auto bytes = atlasBundle(4);
    torvex::BundleFile::AppendTrailer(bytes, kVer, kCrc);
    assets_test::WriteAll(ResFile("ui_common.torvex3d"), bytes);
    // The packaged atlas, opened directly: its wake (with its own name) requests the copy.
    assets_test::WriteAll(root_ / "packaged.bundle", atlasBundle(2));
    auto bundle = torvex::AssetBundle::LoadFromFile((root_ / "packaged.bundle").string());
    ASSERT_TRUE(bundle);
    Ref<UIAtlas> packaged = bundle->LoadAsset<UIAtlas>("ui_common");
    ASSERT_TRUE(packaged);
    EXPECT_EQ(packaged->spriteCount(), 1) << "the absent entry was dropped";
    // GetAsset() is a lookup and starts nothing, so a result here comes from the request made in
    // the wake.
    vask::AssetPtr asset = vask::AssetManager::GetAsset("ui_common");
    ASSERT_TRUE(asset) << "the wake requested the external copy";
    ASSERT_FALSE(asset->isDone()) << "the copy is still loading after the wake";
    EXPECT_TRUE(packaged->Contains(asset.get())) << "a pending request keeps the atlas as its loader";

    auto* img = AddGraphic<CountingImage>("holder");
    img->SetSpriteName("star");
    img->SetAtlas(packaged);
    // Kept now, because the packaged atlas has no sprites left after the swap.
    Ref<Sprite> old = packaged->mSprites[0];
    EXPECT_EQ(img->sprite().Get(), old.Get());
    // Setting the atlas may have refreshed the image already; from here on only the swap is
    // counted.
    img->updates = 0;
    ASSERT_TRUE(Finish(asset));
    Ref<UIAtlas> copy = asset->res().As<UIAtlas>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "ui_common");
    EXPECT_EQ(packaged->replacement().Get(), copy.Get());
    EXPECT_EQ(packaged->spriteCount(), 0);
    EXPECT_EQ(img->updates, 1) << "the holders are refreshed once";
    EXPECT_EQ(img->sprite().Get(), copy->GetSprite("star").Get()) << "the holder shows the copy's sprite";
    EXPECT_NE(img->sprite().Get(), old.Get());
    EXPECT_EQ(img->sprite()->texture()->width(), 4);
}

}  // namespace
}  // namespace widgets_test
