/*
 * Checks the vertices, UVs, indices, colours and textures that Image and RawImage hand to their
 * CanvasRenderer, and the sizes that SetNativeSize gives. Meshes are read after a Frame, which
 * rebuilds them from the changed properties. Most sprites come from MakeSprite, which cuts the
 * same rect out of a shared 200 x 100 texture, so expected UVs follow from that rect and the
 * border. Positions are relative to the centre of the graphic's rect.
 */
#include "engine_ui/ui_fixture.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RawImage.h"

namespace torvex::test {
namespace {

class ImageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        tex_ = Texture2D::Create(200, 100);
    }
    // A sprite of the texture's (50, 20, 100, 40) rect.
    Ref<Sprite> MakeSprite(Vec4 border = {}, float ppu = 100) {
        return Sprite::Create(tex_, Rect{50, 20, 100, 40}, {0.5f, 0.5f}, ppu, border);
    }
    Ref<Texture2D> tex_;
};

struct V {
    float x, y, u, v;
};

// The size check returns from this helper on a mismatch, so the loop never reads past the end of
// the renderer's arrays. The trace adds the vertex index to each failure.
void ExpectVertices(const CanvasRenderer& r, const std::vector<V>& want) {
    ASSERT_EQ(r.positions().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r.positions()[i].x, want[i].x, 1e-4f);
        EXPECT_NEAR(r.positions()[i].y, want[i].y, 1e-4f);
        EXPECT_NEAR(r.uv0()[i].x, want[i].u, 1e-4f);
        EXPECT_NEAR(r.uv0()[i].y, want[i].v, 1e-4f);
    }
}

TEST_F(ImageTest, SimpleIsFourVerticesFromTheSpriteUvRect) {
    auto* img = AddGraphic<Image>("img", {100, 50});
    img->SetSprite(MakeSprite());
    img->SetColor({1, 0.5f, 0, 1});
    Frame();
    const CanvasRenderer& r = *img->canvasRenderer();
    // BL, TL, TR, BR; u 50/200..150/200, v 20/100..60/100.
    ExpectVertices(r, {{-50, -25, 0.25f, 0.2f}, {-50, 25, 0.25f, 0.6f}, {50, 25, 0.75f, 0.6f}, {50, -25, 0.75f, 0.2f}});
    EXPECT_EQ(r.indices(), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    // A channel of 0.5 gives 127.5 of 255, which is rounded up to 128.
    for (Rgba8 c : r.colors()) EXPECT_EQ(c, Rgba8(255, 128, 0, 255));
    EXPECT_EQ(r.texture(), Ref<Texture>(tex_));
}

// Without a sprite the quad spans the full 0 to 1 UV range. With both sprites set, the override
// supplies the texture and the UVs.
TEST_F(ImageTest, OverrideSpriteWinsAndNoSpriteDrawsTheBaseQuad) {
    auto* img = AddGraphic<Image>("img", {10, 10});
    Frame();
    ExpectVertices(*img->canvasRenderer(), {{-5, -5, 0, 0}, {-5, 5, 0, 1}, {5, 5, 1, 1}, {5, -5, 1, 0}});
    EXPECT_EQ(img->mainTexture(), Graphic::defaultGraphicTexture());

    auto other = Texture2D::Create(10, 10);
    img->SetSprite(MakeSprite());
    img->SetOverrideSprite(Sprite::Create(other, Rect{0, 0, 5, 10}));
    Frame();
    EXPECT_EQ(img->canvasRenderer()->texture(), Ref<Texture>(other));
    // Vertex 2 is the top right corner; the override covers 5 of 10 pixels in width, so its u ends
    // at 0.5.
    EXPECT_NEAR(img->canvasRenderer()->uv0()[2].x, 0.5f, 1e-5f);
}

// xs and ys are the expected edges of the slices. For "plain", the width runs from -50 to 50, so a
// left border of 10 gives -40 and a right one of 20 gives 30.
struct SlicedCase {
    const char* name;
    Vec2 size;
    Vec4 border;  // sprite pixels: left, bottom, right, top
    float ppu;
    float xs[4];
    float ys[4];
};

TEST_F(ImageTest, SlicedIsSixteenVerticesFromTheBorder) {
    // Sprite rect (50, 20, 100, 40) in a 200 x 100 texture.
    const SlicedCase cases[] = {
        {"plain", {100, 60}, {10, 5, 20, 15}, 100, {-50, -40, 30, 50}, {-30, -25, 15, 30}},
        // 200 pixels per unit over the reference 100: borders take half their pixels.
        {"dense", {100, 60}, {10, 5, 20, 15}, 200, {-50, -45, 40, 50}, {-30, -27.5f, 22.5f, 30}},
        // Borders wider than the rect shrink in proportion and meet.
        {"narrow", {15, 60}, {10, 5, 20, 15}, 100, {-7.5f, -2.5f, -2.5f, 7.5f}, {-30, -25, 15, 30}},
    };
    // Borders cut the UVs by sprite pixels alone: (50 + 10) / 200 = 0.30 and (150 - 20) / 200 =
    // 0.65. Density and rect size change only positions, so all cases share these values.
    const float us[4] = {0.25f, 0.30f, 0.65f, 0.75f};
    const float vs[4] = {0.20f, 0.25f, 0.45f, 0.60f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* img = AddGraphic<Image>(c.name, c.size);
        img->SetType(Image::Type::Sliced);
        img->SetSprite(MakeSprite(c.border, c.ppu));
        Frame();
        // Vertices run row by row from the bottom, four to a row, so the one at (x, y) has index 4
        // * y + x.
        std::vector<V> want;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) want.push_back({c.xs[x], c.ys[y], us[x], vs[y]});
        ExpectVertices(*img->canvasRenderer(), want);
        const auto& idx = img->canvasRenderer()->indices();
        // Nine cells of two triangles each, 9 * 6 = 54.
        ASSERT_EQ(idx.size(), 54u);
        // Cell (0, 0), then cell (1, 0); each as (BL, TL, TR), (TR, BR, BL).
        EXPECT_EQ(std::vector<int32_t>(idx.begin(), idx.begin() + 12),
                  (std::vector<int32_t>{0, 4, 5, 5, 1, 0, 1, 5, 6, 6, 2, 1}));
        // Removes this case's image before the next one is added to the same canvas.
        DestroyImmediate(img->sceneObject());
    }
}

TEST_F(ImageTest, SlicedWithoutCentreOrBorder) {
    auto* img = AddGraphic<Image>("img", {100, 60});
    img->SetType(Image::Type::Sliced);
    img->SetFillCenter(false);
    img->SetSprite(MakeSprite({10, 5, 20, 15}));
    Frame();
    // Leaving out the centre cell drops its six indices, 54 - 6 = 48.
    EXPECT_EQ(img->canvasRenderer()->indices().size(), 48u);
    img->SetSprite(MakeSprite());
    Frame();
    // A sprite without a border falls back to the plain quad, even though the type is still Sliced
    // and the centre is still off.
    EXPECT_EQ(img->canvasRenderer()->positions().size(), 4u);
}

// The ratio is 50 / 100 = 0.5, so the sprite's 100 x 40 pixels become 200 x 80. The anchors start
// apart on purpose: the maximum must be pulled onto the minimum, or the stretched span would add
// to sizeDelta and the width would not be 200.
TEST_F(ImageTest, NativeSizeIsPixelsOverThePixelsPerUnitRatio) {
    auto* img = AddGraphic<Image>("img", {1, 1});
    auto* rt = img->rectTransform();
    rt->SetAnchorMin({0.2f, 0.3f});
    rt->SetAnchorMax({0.8f, 0.9f});
    img->SetSprite(MakeSprite({}, 50));
    canvas_->SetReferencePixelsPerUnit(100);
    img->SetNativeSize();
    EXPECT_EQ(rt->anchorMax(), (Vec2{0.2f, 0.3f}));
    EXPECT_EQ(rt->sizeDelta(), (Vec2{200, 80}));
    EXPECT_EQ(rt->rect().width, 200.0f);
}

TEST_F(ImageTest, RawImageDrawsItsTextureThroughTheUvRect) {
    auto* raw = AddGraphic<RawImage>("raw", {40, 20});
    raw->SetTexture(tex_);
    raw->SetUVRect({0.5f, 0, 0.5f, 0.25f});
    Frame();
    ExpectVertices(*raw->canvasRenderer(), {{-20, -10, 0.5f, 0}, {-20, 10, 0.5f, 0.25f}, {20, 10, 1, 0.25f}, {20, -10, 1, 0}});
    EXPECT_EQ(raw->canvasRenderer()->texture(), Ref<Texture>(tex_));
    raw->SetNativeSize();
    // Native size counts only the part inside the UV rect: 200 * 0.5 = 100 and 100 * 0.25 = 25.
    EXPECT_EQ(raw->rectTransform()->sizeDelta(), (Vec2{100, 25}));
    raw->SetTexture(nullptr);
    Frame();
    EXPECT_EQ(raw->canvasRenderer()->texture(), Graphic::defaultGraphicTexture());
}

// Fields are looked up by string, so the compiler would not notice a rename; this test does.
TEST_F(ImageTest, FieldsByName) {
    EXPECT_NE(Image::StaticType().GetField("m_Sprite"), nullptr);
    EXPECT_NE(RawImage::StaticType().GetField("m_Texture"), nullptr);
    EXPECT_NE(Graphic::StaticType().GetField("m_Material"), nullptr);
}

}  // namespace
}  // namespace torvex::test
