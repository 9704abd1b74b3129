// Multi-quad graphics: the unit store, the unit quads, the sprite and uv-rectangle forms with
// their caches, packing and the atlas registration.

#include <cmath>
#include <filesystem>

#include "platform/engine/ui/ScreenCapture.h"
#include "ui_widgets/UIMultiSprite.h"
#include "packable_fixture.h"

namespace widgets_test {
namespace {

using torvex::Color;
using torvex::Vec4;
using vask::PackTexture;
using vask::UIAtlas;
using vask::UIMultiGraphic;
using vask::UIMultiSprite;
using vask::UIMultiTexture;

// The mesh tests write into this same folder, so picture names have to differ between the two.
std::string PicturePath(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(VASK_BINARY_DIR) / "tests" / "ui_widgets" / "pictures";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

class MultiGraphicTest : public AssetWidgetsTest {
protected:
    // The sprites are put straight into the atlas's list, and OnLoaded runs only when the list is
    // complete.
    Ref<UIAtlas> AtlasOf(std::vector<Ref<Sprite>> sprites) {
        auto a = torvex::New<UIAtlas>();
        for (auto& s : sprites) a->mSprites.push_back(s);
        a->OnLoaded();
        return a;
    }
    // Pixels are collected row by row, so two regions of the same size can be compared with ==
    // pixel for pixel.
    static std::vector<Rgba8> Region(const torvex::PixelBuffer& p, int x, int y, int w, int h) {
        std::vector<Rgba8> out;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) out.push_back(p.At(i, j));
        return out;
    }
};

TEST_F(MultiGraphicTest, TheUnitStoreGrowsByDoublingAndShrinksAtHalf) {
    UIMultiTexture* g = AddGraphic<UIMultiTexture>("g");
    // The store grows as soon as an add would take its last slot: three units sit in 4 slots, and
    // the fourth moves on to 8 instead of filling them.
    for (int i = 0; i < 3; ++i) g->AddUnit({static_cast<float>(i), 0});
    EXPECT_EQ(g->capacity(), 4) << "three units in the first store";
    g->AddUnit({3, 0});
    EXPECT_EQ(g->capacity(), 8) << "the fourth doubles it";
    EXPECT_EQ(g->unitCount(), 4);
    EXPECT_EQ(g->GetUnitScale(0).x, 0.0f) << "the short forms add a zero size";

    struct Case {
        int to;
        int capacity;
        const char* what;
    };
    // The cases run in order on one graphic, each starting from the store the one before left. 5
    // is more than half of 8, so the store stays; 3 is less than half, so it is cut to exactly the
    // count.
    const Case cases[] = {{5, 8, "5 on a capacity of 8 keeps it"}, {3, 3, "3 shrinks a capacity of 8 to 3"}};
    for (const Case& c : cases) {
        g->SetUnitCount(c.to);
        EXPECT_EQ(g->unitCount(), c.to) << c.what;
        EXPECT_EQ(g->capacity(), c.capacity) << c.what;
    }
    // Zero is also below half of the capacity but is an exception: the store and its units stay
    // for later use.
    g->SetUnitCount(0);
    EXPECT_EQ(g->capacity(), 3) << "zero keeps the store";
    // A negative count is taken as zero.
    g->SetUnitCount(-2);
    EXPECT_EQ(g->unitCount(), 0);
}

TEST_F(MultiGraphicTest, AGrowingCountShowsTheStoredUnitsWithTheirValues) {
    UIMultiTexture* g = AddGraphic<UIMultiTexture>("g");
    for (int i = 0; i < 5; ++i) g->AddUnit({static_cast<float>(i * 10), 0}, {4, 4});
    ASSERT_EQ(g->capacity(), 8);
    // The raw pointer is kept to show later that the same object comes back, not an equal one.
    const UIMultiGraphic::Unit* third = g->GetUnit(2);
    // Down to 2 by removal (which never shrinks the store).
    for (int i = 4; i >= 2; --i) g->RemoveUnit(i);
    ASSERT_EQ(g->unitCount(), 2);
    EXPECT_EQ(g->GetUnit(2), nullptr) << "beyond the count";
    // A setter addresses the store, so a unit beyond the count can be prepared.
    g->SetUnitPos(3, {33, 3});
    // GetUnitPos reads the store as the setter does, while GetUnit answers only for indices below
    // the count.
    EXPECT_EQ(g->GetUnitPos(3).x, 33.0f);
    // The count of 6 takes in slots 0 to 5. Only five were ever filled, so slot 5 is counted but
    // holds no unit, and code that walks the units has to expect null.
    g->SetUnitCount(6);
    EXPECT_EQ(g->capacity(), 8) << "kept";
    EXPECT_EQ(g->GetUnit(2), third) << "the same object";
    EXPECT_EQ(g->GetUnitPos(2).x, 20.0f) << "with its old values";
    EXPECT_EQ(g->GetUnitPos(3).x, 33.0f);
    EXPECT_EQ(g->GetUnitPos(4).x, 40.0f);
    EXPECT_EQ(g->GetUnit(5), nullptr) << "a slot never filled stays empty";
    Frame();
    EXPECT_EQ(g->canvasRenderer()->positions().size(), 5u * 4) << "the empty slot draws nothing";
    // Getters and setters outside the store.
    g->SetUnitRotate(8, 45);
    g->SetUnitRotate(-1, 45);
    EXPECT_EQ(g->GetUnitRotate(8), 0.0f);
    EXPECT_EQ(g->GetUnitColor(-1).r, 1.0f);
    EXPECT_EQ(g->GetUnitScale(99).x, 0.0f);
}

TEST_F(MultiGraphicTest, RemovingAUnitMovesItsObjectToTheEnd) {
    UIMultiTexture* g = AddGraphic<UIMultiTexture>("g");
    auto* a = g->AddUnit({1, 0});
    auto* b = g->AddUnit({2, 0});
    auto* c = g->AddUnit({3, 0});
    // The units behind move up by one and the removed object goes to the slot just past the new
    // count: a, b, c becomes a, c and then b.
    g->RemoveUnit(1);
    EXPECT_EQ(g->unitCount(), 2);
    EXPECT_EQ(g->GetUnit(0), a);
    EXPECT_EQ(g->GetUnit(1), c);
    EXPECT_EQ(g->units()[2].get(), b) << "B stored in slot 2";
    // Indices outside the count are ignored and leave the count as it is.
    g->RemoveUnit(5);
    g->RemoveUnit(-1);
    EXPECT_EQ(g->unitCount(), 2);
    // The next add reuses B's object with the new values.
    EXPECT_EQ(g->AddUnit({9, 9}), b);
    EXPECT_EQ(b->pos.x, 9.0f);
}

TEST_F(MultiGraphicTest, AUnitQuadIsScaledRotatedAndPlaced) {
    UIMultiTexture* g = AddGraphic<UIMultiTexture>("g");
    g->AddUnit({0, 0}, {10, 20}, {1, 1, 1, 1}, 90);
    Frame();
    const auto& p = g->canvasRenderer()->positions();
    ASSERT_EQ(p.size(), 4u);
    // A positive angle turns clockwise, taking (x, y) to (y, -x). The 10 by 20 quad's bottom-left
    // corner (-5, -10) lands on (-10, 5), and its top-left corner (-5, 10) on (10, 5).
    const float want[4][2] = {{-10, 5}, {10, 5}, {10, -5}, {-10, -5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(p[i].x, want[i][0], 1e-5) << i;
        EXPECT_NEAR(p[i].y, want[i][1], 1e-5) << i;
    }
    ASSERT_EQ(g->canvasRenderer()->indices().size(), 6u);
    // The tint is the graphic colour times the unit colour.
    g->SetColor({1, 0.5f, 1, 1});
    g->SetUnitColor(0, {0.5f, 1, 1, 0.5f});
    Frame();
    EXPECT_EQ(g->canvasRenderer()->colors()[0], Rgba8(Color(0.5f, 0.5f, 1, 0.5f)));

    UIMultiTexture* n = AddGraphic<UIMultiTexture>("n");
    n->AddUnit({30, 40}, {10, 10}, {1, 1, 1, 1}, 45);
    // The size comes from the box around the rotated quad: a square of 10 at 45 degrees measures
    // 10 * sqrt(2), about 14.142. The unit's position at (30, 40) does not add to it.
    n->SetNativeSize();
    EXPECT_NEAR(n->rectTransform()->sizeDelta().x, 14.1421f, 1e-3);
    EXPECT_NEAR(n->rectTransform()->sizeDelta().y, 14.1421f, 1e-3);
    // With both anchors at the same x, sizeDelta is the width itself and not a difference from the
    // parent's width.
    EXPECT_EQ(n->rectTransform()->anchorMax().x, n->rectTransform()->anchorMin().x);
}

TEST_F(MultiGraphicTest, SpritesBySlotSingleModeAndMissingSprites) {
    auto tex = Pattern(32, 32);
    // On a texture of 32, sprite a covers the uv 0 to 0.5 and sprite b 0.5 to 1 on both axes. So
    // 0.5 is b's left edge and also a's right edge in the checks below.
    auto atlas = AtlasOf({MakeSprite("a", tex, Rect(0, 0, 16, 16)), MakeSprite("b", tex, Rect(16, 16, 16, 16))});
    UIMultiSprite* g = AddGraphic<UIMultiSprite>("g");
    g->SetAtlas(atlas);
    for (int i = 0; i < 3; ++i) g->AddUnit({static_cast<float>(i * 20), 0}, {16, 16});
    g->SetSprite(0, "b");
    EXPECT_EQ(g->GetSprite(5).value_or("none"), "b") << "single mode: slot 0 for every index";
    Frame();
    const auto& uv = g->canvasRenderer()->uv0();
    ASSERT_EQ(uv.size(), 12u);
    for (int u = 0; u < 3; ++u) EXPECT_EQ(uv[u * 4].x, 0.5f) << "every unit draws slot 0's sprite";
    EXPECT_EQ(g->canvasRenderer()->texture().Get(), tex.Get());

    g->SetMulti(true);
    // In multi mode CheckCount fits the names to the store and not to the count: three units in 4
    // slots give 4 names. The name in slot 0 is still b afterwards.
    g->CheckCount();
    ASSERT_EQ(g->spriteNames()->size(), 4u) << "one name per store slot";
    g->SetSprite(1, "a");
    g->SetSprite(2, "no_such_sprite");
    Frame();
    const auto& uv2 = g->canvasRenderer()->uv0();
    EXPECT_EQ(uv2[0].x, 0.5f) << "unit 0: b, its left edge";
    EXPECT_EQ(uv2[1 * 4 + 2].x, 0.5f) << "unit 1: a, its right edge";
    // A unit without a sprite is not skipped: it keeps its four vertices, all with the uv (0, 0),
    // so the units after it would keep their vertex offsets.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(uv2[2 * 4 + k].x, 0.0f) << "a missing sprite: the zero rect";
        EXPECT_EQ(uv2[2 * 4 + k].y, 0.0f);
    }
}

TEST_F(MultiGraphicTest, TheSpriteCacheIsKeptOnGrowthAndClearedBeyondTheCount) {
    auto tex = Pattern(32, 32);
    auto atlas = AtlasOf({MakeSprite("a", tex, Rect(0, 0, 16, 16)), MakeSprite("b", tex, Rect(16, 16, 16, 16))});
    UIMultiSprite* g = AddGraphic<UIMultiSprite>("g");
    g->SetMulti(true);
    g->SetAtlas(atlas);
    for (int i = 0; i < 3; ++i) g->AddUnit({static_cast<float>(i * 20), 0}, {16, 16});
    g->SetSprite(0, "a");
    g->SetSprite(1, "b");
    g->SetSprite(2, "a");
    Frame();
    ASSERT_TRUE(g->spriteCache());
    // The reference is copied out, because the cache is resized below and an element of the old
    // array could not be relied on.
    const auto cachedA = (*g->spriteCache())[0];
    ASSERT_TRUE(cachedA);
    g->AddUnit({60, 0}, {16, 16});  // the capacity doubles to 8
    ASSERT_EQ(g->capacity(), 8);
    ASSERT_EQ(g->spriteCache()->size(), 8u);
    EXPECT_EQ((*g->spriteCache())[0].Get(), cachedA.Get()) << "kept for the units there";
    EXPECT_TRUE((*g->spriteCache())[2]);
    // The loop begins at the old capacity of 4: the slots gained by doubling must start empty.
    for (std::size_t i = 4; i < 8; ++i) EXPECT_FALSE((*g->spriteCache())[i]) << i;
    // Removing shifts names and cache; the old last slot keeps its name, its cache is cleared.
    g->RemoveUnit(0);
    EXPECT_EQ(g->GetSprite(0).value_or(""), "b");
    EXPECT_EQ(g->GetSprite(1).value_or(""), "a");
    EXPECT_FALSE((*g->spriteCache())[3]);
}

TEST_F(MultiGraphicTest, ChangingTheAtlasMovesTheRegistration) {
    // Both atlases hold a sprite of the same name on the same texture, so the graphic can draw
    // from either and only the registration tells them apart.
    auto tex = Pattern(16, 16);
    auto first = AtlasOf({MakeSprite("a", tex)});
    auto second = AtlasOf({MakeSprite("a", tex)});
    UIMultiSprite* g = AddGraphic<UIMultiSprite>("g");
    g->SetAtlas(first);
    g->AddUnit({0, 0}, {16, 16});
    g->SetSprite(0, "a");
    Frame();
    ASSERT_TRUE((*g->spriteCache())[0]);
    g->SetAtlas(second);
    Frame();
    ASSERT_TRUE((*g->spriteCache())[0]);
    // The frame has refilled the cache from the second atlas. Had the graphic stayed registered
    // with the first, this notice would empty it again.
    first->NotifyHolderUpdate();
    EXPECT_TRUE((*g->spriteCache())[0]) << "the old atlas no longer reaches it";
    // The new atlas's change notice (a server replacement among them) reaches it.
    second->NotifyHolderUpdate();
    EXPECT_FALSE((*g->spriteCache())[0]) << "the new atlas's notice cleared the cache";
}

TEST_F(MultiGraphicTest, UvRectangleDefaultsBeforeAndAfterTheStart) {
    UIMultiTexture* g = AddGraphic<UIMultiTexture>("g");
    g->SetTexture(Pattern(8, 8));
    // Units handed over before the start are only stored; the count stays 0 until the first frame
    // sets it to their number.
    g->SetUnits({std::make_shared<UIMultiGraphic::Unit>(), std::make_shared<UIMultiGraphic::Unit>()});
    EXPECT_FALSE(g->uvs());
    const Vec4 whole = g->GetUV(0);
    EXPECT_EQ(whole.z, 1.0f) << "no uv array: the whole texture";
    EXPECT_EQ(g->unitCount(), 0);
    Frame();  // the start
    EXPECT_EQ(g->unitCount(), 2) << "every stored unit shows";
    ASSERT_TRUE(g->uvs());
    // After the start the array exists but is empty, so the answer changes from the whole texture
    // to the zero rectangle. The default therefore depends on whether the graphic has started.
    EXPECT_EQ(g->GetUV(1).z, 0.0f) << "single mode, empty array: the zero rect";
    // The rectangle is given by its edges, left, bottom, right, top, and not by a size: z is the
    // right edge, 0.75. In single mode every index reads slot 0.
    g->SetUV(0, {0.25f, 0.25f, 0.75f, 0.75f});
    EXPECT_EQ(g->GetUV(1).z, 0.75f);
    g->SetMulti(true);
    g->CheckCount();
    EXPECT_EQ(g->GetUV(1).z, 0.0f) << "multi mode: its own slot";
    EXPECT_EQ(g->GetUV(7).z, 0.0f) << "beyond the count";
}

TEST_F(MultiGraphicTest, APackedQuarterDrawsItsOwnTexturesQuarter) {
    auto tex = Pattern(32, 32);
    UIMultiTexture* g = AddGraphic<UIMultiTexture>("g");
    Place(g, 100, 100, 40, 40);
    g->SetTexture(tex);
    g->AddUnit({0, 0}, {32, 32});
    // The rectangle is the right half across and the lower half up, in the uv of the graphic's own
    // texture. Packing has to convert it to the page, so the caller's values stay the same.
    g->SetUV(0, {0.5f, 0, 1, 0.5f});
    Frame();
    // The quad of 32 is centred in the square from 100 to 140 and covers 104 to 136. The region
    // from 108 to 132 stays 4 pixels inside it, so the quad's edges play no part in the
    // comparison.
    const auto unpacked = Region(torvex::CanvasRasterizer::RenderScreen(), 108, 108, 24, 24);
    g->SetPackable(true);
    ASSERT_TRUE(torvex::Alive(g->packTexture()));
    Frame();
    EXPECT_EQ(g->canvasRenderer()->texture().Get(), g->packTexture().Get());
    const auto shot = torvex::CanvasRasterizer::RenderScreen();
    EXPECT_EQ(Region(shot, 108, 108, 24, 24), unpacked);
    for (const Rgba8& p : unpacked) ASSERT_GE(p.r, 7 * 16) << "only the right half of the texture";
    torvex::ScreenCapture::WritePng(shot, PicturePath("multi-texture-packed-quarter.png"));
}

TEST_F(MultiGraphicTest, APictureOfMarks) {
    auto tex = Pattern(32, 32, 3);
    auto atlas = AtlasOf({MakeSprite("dot", tex, Rect(0, 0, 16, 16)), MakeSprite("ring", tex, Rect(16, 0, 16, 16))});
    UIMultiSprite* g = AddGraphic<UIMultiSprite>("marks");
    Place(g, 100, 100, 400, 300);
    g->SetMulti(true);
    g->SetAtlas(atlas);
    // The marks form a widening spiral. At i = 49 the radii are 162.5 and 128, within the halves
    // 200 and 150 of the graphic, and green is 0.992, just below 1.
    for (int i = 0; i < 50; ++i) {
        const float a = static_cast<float>(i) * 0.4f;
        g->AddUnit({std::cos(a) * (40.0f + 2.5f * i), std::sin(a) * (30.0f + 2.0f * i)}, {14, 14},
                   {1, 0.6f + 0.008f * i, 1, 1}, static_cast<float>(i * 9));
    }
    // Names are set by unit index once the units exist. Every third unit, from 0 on, is a ring and
    // the others are dots.
    for (int i = 0; i < 50; ++i) g->SetSprite(i, i % 3 ? "dot" : "ring");
    Frame();
    // Fifty units of four vertices: no mark was dropped.
    EXPECT_EQ(g->canvasRenderer()->positions().size(), 200u);
    torvex::ScreenCapture::WritePng(torvex::CanvasRasterizer::RenderScreen(), PicturePath("multi-sprite-marks.png"));
}

}  // namespace
}  // namespace widgets_test
