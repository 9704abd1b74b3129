// Repeat bars and radar charts: their meshes, setters and sizes, from atlases and bundles.

#include <cmath>

#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/BundleFile.h"
#include "platform/engine/ui/ScreenCapture.h"
#include "ui_widgets/UIChart.h"
#include "ui_widgets/UIRepeat.h"
#include "ui_widgets/UISpriteLoader.h"
#include "packable_fixture.h"

namespace widgets_test {
namespace {

using vask::UIAtlas;
using vask::UIChart;
using vask::UIChartNew;
using vask::UIRepeat;
using vask::UIRepeatNew;

// Sets the stored settings as a template would, without the setters.
class StoredRepeat : public UIRepeat {
public:
    // The three fields are written as they come, with no clamping and no request for a rebuild, so
    // the caller has to mark the vertices dirty.
    void Store(int count, int extend, int total) {
        mCount = count;
        mExtend = extend;
        mTotal = total;
    }
};

class BarTest : public AssetWidgetsTest {
protected:
    void SetUp() override {
        AssetWidgetsTest::SetUp();
        sheet_ = Pattern(64, 16);
        other_ = Pattern(16, 16, 3);
        atlas_ = torvex::New<UIAtlas>();
        // front, back and ext start at 0, 16 and 32 of the 64 pixel wide sheet, so the left edges
        // of their uvs are 0, 0.25 and 0.5. Kinds() depends on these being different.
        atlas_->mSprites = {MakeSprite("front", sheet_, Rect(0, 0, 16, 16)), MakeSprite("back", sheet_, Rect(16, 0, 16, 16)),
                            MakeSprite("ext", sheet_, Rect(32, 0, 16, 8)), MakeSprite("far", other_)};
        atlas_->OnLoaded();
    }
    template <typename T = UIRepeat>
    T* Bar(int layout, int total, Vec2 size = {20, 20}, float padding = 4) {
        // The bar comes back with count and extend at 0, so each of its slots shows the back icon
        // until a test sets more.
        T* b = AddGraphic<T>("bar", {100, 100});
        b->SetAtlas(atlas_);
        b->SetFrontSpriteName("front");
        b->SetBackSpriteName("back");
        b->SetExtendSpriteName("ext");
        b->SetLayout(layout);
        b->SetSize(size);
        b->SetPadding(padding);
        b->SetTotal(total);
        return b;
    }
    // The lower-left corner of each quad, relative to the rect's lower-left corner.
    static std::vector<Vec2> Corners(torvex::Graphic* g) {
        // A quad is four vertices in a row with the lower-left one first, hence the step of 4.
        // Positions include the rect's own offset, which is taken off so that the expected values
        // do not depend on where the bar sits.
        const auto& pos = g->canvasRenderer()->positions();
        const Rect r = g->GetPixelAdjustedRect();
        std::vector<Vec2> out;
        for (std::size_t i = 0; i + 3 < pos.size(); i += 4) out.push_back({pos[i].x - r.x, pos[i].y - r.y});
        return out;
    }
    // The sprite of each quad, by its uv0 at the lower-left corner.
    std::vector<std::string> Kinds(torvex::Graphic* g) {
        const auto& uv = g->canvasRenderer()->uv0();
        std::vector<std::string> out;
        for (std::size_t i = 0; i + 3 < uv.size(); i += 4) {
            std::string k = "?";
            // The texture is compared too, because the uv alone could match "far", which lies on
            // other_.
            for (const auto& s : atlas_->mSprites)
                if (std::abs(s->outerUV().x - uv[i].x) < 1e-6f && s->texture().Get() == sheet_.Get()) k = s->name();
            out.push_back(k);
        }
        return out;
    }

    Ref<Texture2D> sheet_, other_;
    Ref<UIAtlas> atlas_;
};

TEST_F(BarTest, LinearLayoutsSizeTheRectAndPlaceTheCorners) {
    struct Case {
        int layout, total;
        float wantW, wantH;
        std::vector<Vec2> corners;
    };
    // Five slots of 20 with four gaps of 4 make 5 * 20 + 4 * 4 = 116, and each corner is 20 + 4 =
    // 24 further along. Layout 0 runs to the right and layout 1 upwards. An empty row loses its
    // width but keeps its height of 20.
    const Case cases[] = {
        {0, 5, 116, 20, {{0, 0}, {24, 0}, {48, 0}, {72, 0}, {96, 0}}},
        {1, 5, 20, 116, {{0, 0}, {0, 24}, {0, 48}, {0, 72}, {0, 96}}},
        {0, 1, 20, 20, {{0, 0}}},  // no gap term for one slot
        {0, 0, 0, 20, {}},         // nothing to draw, width 0
    };
    for (const auto& c : cases) {
        UIRepeat* b = Bar(c.layout, c.total);
        Frame();
        const Rect r = b->GetPixelAdjustedRect();
        EXPECT_EQ(r.width, c.wantW) << c.layout << "/" << c.total;
        EXPECT_EQ(r.height, c.wantH) << c.layout << "/" << c.total;
        const auto corners = Corners(b);
        ASSERT_EQ(corners.size(), c.corners.size()) << c.layout << "/" << c.total;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            EXPECT_NEAR(corners[i].x, c.corners[i].x, 1e-4f);
            EXPECT_NEAR(corners[i].y, c.corners[i].y, 1e-4f);
        }
        torvex::DestroyImmediate(b->sceneObject());
    }
}

TEST_F(BarTest, PassesFrontBackExtendAndTheQuadOrder) {
    UIRepeat* b = Bar(0, 5);
    b->SetCount(3);
    // Of five slots the front icons take the first three and the extend icon the last one, which
    // leaves 5 - 3 - 1 = 1 slot for the back icon.
    b->SetExtend(1);
    Frame();
    EXPECT_EQ(Kinds(b), (std::vector<std::string>{"front", "front", "front", "back", "ext"}));
    const auto corners = Corners(b);
    EXPECT_EQ(corners[3].x, 72) << "the back icon at slot 3";
    EXPECT_EQ(corners[4].x, 96) << "the extend icon at slot 4";
    const auto& pos = b->canvasRenderer()->positions();
    EXPECT_EQ(pos[1].y - pos[0].y, 20) << "BL then TL";
    EXPECT_EQ(pos[2].x - pos[1].x, 20) << "then TR";
    EXPECT_EQ(pos[3].y, pos[0].y) << "then BR";
    const std::vector<int32_t> quad{0, 1, 2, 2, 3, 0};
    EXPECT_TRUE(std::equal(quad.begin(), quad.end(), b->canvasRenderer()->indices().begin()));

    // Stored settings may break the invariant: 4 / 3 / 5 draws no back icon, one extend at 4.
    auto* stored = AddGraphic<StoredRepeat>("stored", {100, 100});
    stored->SetAtlas(atlas_);
    stored->SetFrontSpriteName("front");
    stored->SetBackSpriteName("back");
    stored->SetExtendSpriteName("ext");
    stored->SetSize({20, 20});
    // Count and extend ask for seven slots out of five. The front icons win, and the extend icons
    // get what remains, 5 - 4 = 1.
    stored->Store(4, 3, 5);
    stored->SetVerticesDirty();
    Frame();
    EXPECT_EQ(Kinds(stored), (std::vector<std::string>{"front", "front", "front", "front", "ext"}));
    EXPECT_EQ(Corners(stored).back().x, 96 - 16) << "slot 4 of a bar whose padding is 0";
}

TEST_F(BarTest, ClampingSettersInTheirOrder) {
    UIRepeat* b = Bar(0, 5);
    struct Step {
        const char* what;
        int value;
        int count, extend, total;
    };
    // The steps run on one bar, each from the state the last one left. Count is held to 0 .. total
    // - extend, so 9 becomes 5 - 2 = 3, and extend to 0 .. total - count, so 3 becomes 5 - 4 = 1.
    // A new total clears extend even where it would still fit, as 4 + 1 would in 6, and cuts count
    // down to the total.
    const Step steps[] = {
        {"extend", 2, 0, 2, 5},  {"count", 9, 3, 2, 5},   {"extend", 9, 3, 2, 5}, {"count", -4, 0, 2, 5},
        {"extend", -1, 0, 0, 5}, {"count", 4, 4, 0, 5},   {"extend", 3, 4, 1, 5}, {"total", 6, 4, 0, 6},
        {"total", 2, 2, 0, 2},   {"total", -3, 0, 0, 0},
    };
    for (const auto& s : steps) {
        const std::string w = s.what;
        if (w == "count") b->SetCount(s.value);
        else if (w == "extend") b->SetExtend(s.value);
        else b->SetTotal(s.value);
        EXPECT_EQ(b->count(), s.count) << w << " " << s.value;
        EXPECT_EQ(b->extend(), s.extend) << w << " " << s.value;
        EXPECT_EQ(b->total(), s.total) << w << " " << s.value;
    }
}

TEST_F(BarTest, FullCircleStartsUpAndTurnsByThePadding) {
    // In this layout the padding is the start angle in degrees and not a gap: 45 turns the whole
    // ring by an eighth.
    for (float padding : {0.0f, 45.0f}) {
        UIRepeat* b = Bar(4, 4, {10, 10}, padding);
        b->SetCount(4);
        // The default row layout sized the rect while the bar was set up; an arc keeps its rect.
        b->rectTransform()->SetSizeDelta({100, 100});
        Frame();
        const auto corners = Corners(b);
        ASSERT_EQ(corners.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            // Sine for x and cosine for y put angle 0 at the top and turn clockwise. In a 100 x
            // 100 rect the radius is 50, so with no padding the four points are (50, 100), (100,
            // 50), (50, 0) and (0, 50). It is the lower-left corner of each icon that lies on the
            // circle, not its centre.
            const float a = (padding + 90.0f * static_cast<float>(i)) * 0.017453292f;
            EXPECT_NEAR(corners[static_cast<std::size_t>(i)].x, 50 + 50 * std::sin(a), 1e-3f) << padding << " " << i;
            EXPECT_NEAR(corners[static_cast<std::size_t>(i)].y, 50 + 50 * std::cos(a), 1e-3f) << padding << " " << i;
        }
        torvex::DestroyImmediate(b->sceneObject());
    }
}

TEST_F(BarTest, BackSpriteOnAnotherTextureAndNativeSize) {
    UIRepeat* b = Bar(0, 3);
    // A count of 1 out of 3 leaves two back slots. With "far" on another texture both are left out
    // and the single front quad remains.
    b->SetCount(1);
    b->SetBackSpriteName("far");
    Frame();
    EXPECT_EQ(Corners(b).size(), 1u) << "the atlas bar skips a back sprite of another texture";

    // The bundle bar draws it (with the front sprite's texture).
    torvex::BundleContents c;
    // The two sprites are put on separate textures to repeat the case above for a bundle bar. The
    // back sprite is also smaller than the front one, 8 x 6 against 16 x 16, which the native size
    // checks below rely on.
    c.entries.push_back(torvex::AssetCodec::Texture("sheetA", torvex::PixelBuffer(32, 16)));
    c.entries.push_back(torvex::AssetCodec::Texture("sheetB", torvex::PixelBuffer(8, 8)));
    c.entries.push_back(torvex::AssetCodec::Sprite("front", "sheetA", Rect(0, 0, 16, 16)));
    c.entries.push_back(torvex::AssetCodec::Sprite("back", "sheetB", Rect(0, 0, 8, 6)));
    assets_test::WriteAll(root_ / "bar.bundle", torvex::BundleFile::Write(c));
    auto bundle = torvex::AssetBundle::LoadFromFile((root_ / "bar.bundle").string());
    ASSERT_TRUE(bundle);
    UIRepeatNew* n = AddGraphic<UIRepeatNew>("new", {100, 100});
    n->SetFrontSpriteName("front");
    n->SetBackSpriteName("back");
    n->SetSize({20, 20});
    n->SetTotal(3);
    n->SetCount(1);
    EXPECT_FALSE(n->spriteLoader()->mAsset) << "no bundle name: no load";
    n->UpdateAtlasSprite(bundle);
    Frame();
    EXPECT_EQ(Corners(n).size(), 3u);
    EXPECT_EQ(n->mainTexture()->name(), "sheetA");

    // Native size from the smallest sprite present: the back sprite alone.
    UIRepeatNew* backOnly = AddGraphic<UIRepeatNew>("backOnly", {100, 100});
    backOnly->SetBackSpriteName("back");
    backOnly->UpdateAtlasSprite(bundle);
    backOnly->SetNativeSize();
    EXPECT_EQ(backOnly->size().x, 8);
    EXPECT_EQ(backOnly->size().y, 6);
    n->SetNativeSize();
    EXPECT_EQ(n->size().x, 8) << "the smallest width of the present sprites";
}

TEST_F(BarTest, ABundleBarWithoutSpriteNamesStartsNoLoad) {
    UIRepeatNew* n = AddGraphic<UIRepeatNew>("new");
    n->SetAbName("icons");
    n->SetTotal(4);
    Frame();
    EXPECT_FALSE(n->spriteLoader()->mAsset);
    EXPECT_FALSE(vask::AssetManager::GetAsset("icons"));
}

class ChartTest : public AssetWidgetsTest {
protected:
    UIChart* Chart(Ref<Sprite> s, Vec2 size = {100, 100}) {
        auto atlas = torvex::New<UIAtlas>();
        atlas->mSprites = {s};
        atlas->OnLoaded();
        atlases_.push_back(atlas);
        UIChart* c = AddGraphic<UIChart>("chart", size);
        Place(c, 0, 500, size.x, size.y);
        c->SetSpriteName(s->name());
        c->SetAtlas(atlas);
        return c;
    }
    std::vector<Ref<UIAtlas>> atlases_;
};

TEST_F(ChartTest, MeshOfThreeFourAndSixCorners) {
    UIChart* c = Chart(MakeSprite("web", Pattern(16, 16)));
    Frame();
    const auto& pos = c->canvasRenderer()->positions();
    const Rect r = c->GetPixelAdjustedRect();
    ASSERT_EQ(pos.size(), 3u);
    // Corner i sits at i * 360 / count degrees, clockwise from the top. With three corners and a
    // radius of 50 the second is at 120 degrees: 50 + 50 * 0.866 = 93.3 across and 50 - 50 * 0.5 =
    // 25 up.
    const float s120 = std::sin(120 * 0.017453292f), c120 = std::cos(120 * 0.017453292f);
    EXPECT_NEAR(pos[0].x - r.x, 50, 1e-3f);
    EXPECT_NEAR(pos[0].y - r.y, 100, 1e-3f);
    EXPECT_NEAR(pos[1].x - r.x, 50 + 50 * s120, 1e-3f);
    EXPECT_NEAR(pos[1].y - r.y, 50 + 50 * c120, 1e-3f);
    EXPECT_NEAR(pos[2].x - r.x, 50 - 50 * s120, 1e-3f);
    EXPECT_EQ(c->canvasRenderer()->indices(), (std::vector<int32_t>{0, 1, 2}));
    c->SetCount(4);
    Frame();
    EXPECT_EQ(c->canvasRenderer()->indices(), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    c->SetCount(6);
    Frame();
    EXPECT_EQ(c->canvasRenderer()->positions().size(), 7u) << "the centre added last";
    // With six corners each triangle starts at the centre, vertex 6, and the last one closes the
    // ring by going from corner 5 back to corner 0.
    EXPECT_EQ(c->canvasRenderer()->indices(),
              (std::vector<int32_t>{6, 0, 1, 6, 1, 2, 6, 2, 3, 6, 3, 4, 6, 4, 5, 6, 5, 0}));
}

TEST_F(ChartTest, CountsAndValues) {
    UIChart* c = Chart(MakeSprite("web", Pattern(16, 16)));
    c->SetCount(1);
    EXPECT_EQ(c->count(), 3);
    EXPECT_EQ(c->values(), (std::vector<float>{1, 1, 1}));
    c->SetValue(1, 0.5f);
    c->SetCount(5);
    EXPECT_EQ(c->values(), (std::vector<float>{1, 0.5f, 1, 1, 1})) << "new corners at full radius";
    c->SetCount(6);
    // Five values for six corners: 2.0 and -1.0 are held to 0 .. 1, and the corner left without a
    // value gets 0, whereas one added by SetCount() starts at 1.
    c->SetValues({0.2f, 2.0f, -1.0f, 0.4f, 0.5f});
    EXPECT_EQ(c->values(), (std::vector<float>{0.2f, 1.0f, 0.0f, 0.4f, 0.5f, 0.0f}));
    // An index past the last corner is ignored on writing and reads as 0 below.
    c->SetValue(9, 0.3f);
    c->SetValue(0, 7.0f);
    EXPECT_EQ(c->GetValue(0), 1.0f);
    EXPECT_EQ(c->GetValue(-1), 0.0f);
    EXPECT_EQ(c->GetValue(6), 0.0f);
}

TEST_F(ChartTest, UvsCutByTheShapeOrTheFullCircleAndAWideSprite) {
    // A wide sprite: 32 x 16 of a 64 x 16 texture; the uv radius is half its height.
    auto tex = Pattern(64, 16);
    UIChart* c = Chart(MakeSprite("wide", tex, Rect(0, 0, 32, 16)));
    c->SetCount(4);
    c->SetValues({0.5f, 0.5f, 0.5f, 0.5f});
    Frame();
    const auto uv = c->canvasRenderer()->uv0();
    // Centre (0.25, 0.5); the uv radius min(0.25, 0.5) = 0.25, cut by the value 0.5.
    EXPECT_NEAR(uv[0].x, 0.25f, 1e-5f);
    // Corner 0 is straight up, so only v moves: 0.25 * 0.5 = 0.125. Corner 1 of four is to the
    // right, so there only u moves, by the same amount.
    EXPECT_NEAR(uv[0].y, 0.5f + 0.125f, 1e-5f);
    EXPECT_NEAR(uv[1].x, 0.25f + 0.125f, 1e-5f);
    c->SetStretchUV(true);
    Frame();
    const auto stretched = c->canvasRenderer()->uv0();
    EXPECT_NEAR(stretched[0].y, 0.5f + 0.25f, 1e-5f) << "the full circle whatever the values";
    EXPECT_NEAR(stretched[1].x, 0.25f + 0.25f, 1e-5f);
}

TEST_F(ChartTest, LayoutValuesAndNativeSize) {
    // At 50 pixels per unit the two kinds of size differ: the preferred width is 40 / 50 = 0.8,
    // and the native width is 40 / (50 / 100) = 80.
    auto s = torvex::Sprite::Create(Pattern(40, 20), Rect(0, 0, 40, 20), {0.5f, 0.5f}, 50.0f);
    s->SetName("half");
    UIChart* c = Chart(s);
    EXPECT_EQ(c->minWidth(), 0);
    EXPECT_EQ(c->flexibleWidth(), -1);
    EXPECT_EQ(c->layoutPriority(), 0);
    EXPECT_EQ(c->preferredWidth(), 40.0f / 50.0f);
    EXPECT_EQ(c->preferredHeight(), 20.0f / 50.0f);
    c->SetNativeSize();
    EXPECT_EQ(c->rectTransform()->sizeDelta().x, 80) << "40 pixels over 50/100";
    EXPECT_EQ(c->rectTransform()->sizeDelta().y, 40);
    UIChart* none = AddGraphic<UIChart>("none");
    EXPECT_EQ(none->preferredWidth(), 0);
    Frame();
    EXPECT_TRUE(none->canvasRenderer()->positions().empty()) << "no sprite, no mesh";
}

// Pictures for looking at: a star bar (3 of 5) and a six-axis chart.
TEST_F(ChartTest, PicturesOfABarAndAChart) {
    auto sheet = Pattern(32, 16, 7);
    auto atlas = torvex::New<UIAtlas>();
    atlas->mSprites = {MakeSprite("on", sheet, Rect(0, 0, 16, 16)), MakeSprite("off", sheet, Rect(16, 0, 16, 16))};
    atlas->OnLoaded();
    UIRepeat* bar = AddGraphic<UIRepeat>("bar");
    // The 10 x 10 given here does not last: the row layout sizes the bar to 5 * 32 + 4 * 6 = 184
    // by 32.
    Place(bar, 20, 20, 10, 10);
    bar->SetAtlas(atlas);
    bar->SetFrontSpriteName("on");
    bar->SetBackSpriteName("off");
    bar->SetBackColor({0.4f, 0.4f, 0.4f, 1});
    bar->SetSize({32, 32});
    bar->SetPadding(6);
    bar->SetTotal(5);
    bar->SetCount(3);
    UIChart* chart = Chart(MakeSprite("web", Pattern(16, 16, 2)), {160, 160});
    Place(chart, 300, 200, 160, 160);
    chart->SetCount(6);
    chart->SetValues({1, 0.6f, 0.8f, 0.3f, 0.9f, 0.5f});
    Frame();
    const auto shot = torvex::CanvasRasterizer::RenderScreen();
    // The chart is 160 wide and high from (300, 200), so its centre is at (380, 280). This pixel
    // is the only thing about the picture that is checked.
    EXPECT_EQ(shot.At(300 + 80, 200 + 80).a, 255) << "the chart covers its centre";
    const std::string dir = std::string(VASK_BINARY_DIR) + "/tests/ui_widgets";
    torvex::ScreenCapture::WritePng(shot, dir + "/bar_and_chart.png");
}

}  // namespace
}  // namespace widgets_test
