// The packable atlas image and raw image: their meshes with and without a page, what they draw,
// native size, the texture fallbacks and the asset linking's fields.

#include <cmath>

#include "assets/AssetLink.h"
#include "platform/engine/assets/Material.h"
#include "ui_widgets/UIImage.h"
#include "ui_widgets/UIRawImage.h"
#include "packable_fixture.h"

namespace widgets_test {
namespace {

using vask::PackTexture;
using vask::UIAtlas;
using vask::UIImage;
using vask::UIRawImage;
using vask::util::Matrix2D;

// Fixture of this suite. It adds a uv check, a screen reader and a one-sprite atlas to
// AssetWidgetsTest, whose own helpers make textures, sprites and widgets.
class PackableTest : public AssetWidgetsTest {
protected:
    // Uvs are compared with a tolerance, because they pass through float divisions and the pack
    // matrix; `what` names the vertex or uv set in a failure.
    static void ExpectUv(Vec2 got, float u, float v, const char* what) {
        EXPECT_NEAR(got.x, u, 1e-5f) << what;
        EXPECT_NEAR(got.y, v, 1e-5f) << what;
    }
    // The region of the screen [x, x + w) x [y, y + h).
    static std::vector<Rgba8> Region(const torvex::PixelBuffer& p, int x, int y, int w, int h) {
        // Pixels go in row by row, so pixel (i, j) lands at index (j - y) * w + (i - x). In a
        // region 16 wide, index 17 is column 1 of row 1.
        std::vector<Rgba8> out;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) out.push_back(p.At(i, j));
        return out;
    }
    // The atlas is filled in code, so OnLoaded is called by hand once the sprite is in the list.
    Ref<UIAtlas> AtlasOf(const Ref<Sprite>& s) {
        auto a = torvex::New<UIAtlas>();
        a->mSprites.push_back(s);
        a->OnLoaded();
        return a;
    }
};

TEST_F(PackableTest, PackedImageMeshIsTheImageMeshWithUv0ThroughTheMatrix) {
    auto tex = Pattern(32, 16);
    // The sprite rect starts at (8, 4) in a 32 x 16 texture, so its lower left uv is 8 / 32 = 0.25
    // and 4 / 16 = 0.25.
    auto atlas = AtlasOf(MakeSprite("bar", tex, Rect(8, 4, 16, 8)));
    UIImage* img = AddGraphic<UIImage>("img", {64, 32});
    img->SetSpriteName("bar");
    img->SetAtlas(atlas);
    Frame();
    // Positions and uvs are copied, not bound by reference: the next Frame rebuilds the mesh, and
    // the loop below needs the unpacked values to compare with.
    const auto plainPos = img->canvasRenderer()->positions();
    const auto plainUv = img->canvasRenderer()->uv0();
    ASSERT_EQ(plainUv.size(), 4u);
    ExpectUv(plainUv[0], 0.25f, 0.25f, "BL of the sprite rect");

    img->SetPackable(true);
    ASSERT_TRUE(torvex::Alive(img->packTexture())) << "the packer took the sprite's texture";
    // mainTexture() answers with the page as soon as packing is on. The renderer follows with the
    // next Frame, so its texture is checked after that.
    EXPECT_EQ(img->mainTexture().Get(), img->packTexture().Get());
    Frame();
    const Matrix2D m = img->packMatrix();
    // A zero matrix would send all uvs to (0, 0), and the loop could then agree with a collapsed
    // mesh.
    ASSERT_NE(m, Matrix2D::zero());
    const auto& pos = img->canvasRenderer()->positions();
    const auto& uv = img->canvasRenderer()->uv0();
    ASSERT_EQ(uv.size(), plainUv.size());
    for (std::size_t i = 0; i < uv.size(); ++i) {
        // Packing may touch only uv0, so the positions have to match exactly, without a tolerance.
        EXPECT_EQ(pos[i].x, plainPos[i].x);
        EXPECT_EQ(pos[i].y, plainPos[i].y);
        const Vec2 want = m.MultiplyPoint2x3(plainUv[i].x, plainUv[i].y);
        ExpectUv(uv[i], want.x, want.y, "uv0 through the pack matrix");
    }
    EXPECT_EQ(img->canvasRenderer()->texture().Get(), img->packTexture().Get());

    // Switching packing off works without a frame in between: the image leaves the packer's
    // registry and mainTexture() goes back to the sprite's texture.
    img->SetPackable(false);
    EXPECT_FALSE(PackTexture::IsRegistered(img));
    EXPECT_EQ(img->mainTexture().Get(), tex.Get());
}

TEST_F(PackableTest, PackedImageDrawsLikeTheUnpackedOne) {
    auto tex = Pattern(24, 20, 5);
    auto atlas = AtlasOf(MakeSprite("face", tex, Rect(2, 3, 16, 12)));
    UIImage* img = AddGraphic<UIImage>("img");
    // The widget gets the sprite rect's size, 16 x 12, and Region reads exactly this rectangle
    // before and after packing.
    Place(img, 40, 50, 16, 12);
    img->SetSpriteName("face");
    img->SetAtlas(atlas);
    Frame();
    const auto unpacked = Region(torvex::CanvasRasterizer::RenderScreen(), 40, 50, 16, 12);
    img->SetPackable(true);
    ASSERT_TRUE(torvex::Alive(img->packTexture()));
    Frame();
    EXPECT_EQ(img->canvasRenderer()->texture().Get(), img->packTexture().Get());
    const auto packed = Region(torvex::CanvasRasterizer::RenderScreen(), 40, 50, 16, 12);
    // The comparison is exact to the byte, so the page has to hold the sprite's texels unchanged
    // and the mapped uvs have to hit the same ones.
    EXPECT_EQ(packed, unpacked);
    // Two blank regions would also be equal. Index 17 is the pixel one right and one up or down
    // from index 0, and a differing colour there proves that something was drawn.
    EXPECT_NE(unpacked[0], unpacked[17]) << "the region shows the pattern";
}

TEST_F(PackableTest, RawImageQuadWithAndWithoutPacking) {
    auto tex = Pattern(16, 16);
    UIRawImage* raw = AddGraphic<UIRawImage>("raw", {100, 50});
    raw->SetTexture(tex);
    raw->SetUVRect(Rect(0.25f, 0.5f, 0.5f, 0.25f));
    Frame();
    const auto& pos = raw->canvasRenderer()->positions();
    const auto& uv = raw->canvasRenderer()->uv0();
    ASSERT_EQ(pos.size(), 4u);
    // Vertices run BL, TL, TR, BR. A 100 x 50 rect around its centre gives x of -50 and 50 and y
    // of -25 and 25.
    const float xs[4] = {-50, -50, 50, 50}, ys[4] = {-25, 25, 25, -25};
    // The uv rect is x, y, width, height, so u runs from 0.25 to 0.25 + 0.5 = 0.75 and v from 0.5
    // to 0.5 + 0.25 = 0.75.
    const float us[4] = {0.25f, 0.25f, 0.75f, 0.75f}, vs[4] = {0.5f, 0.75f, 0.75f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pos[static_cast<std::size_t>(i)].x, xs[i]) << "vertex " << i;
        EXPECT_EQ(pos[static_cast<std::size_t>(i)].y, ys[i]) << "vertex " << i;
        ExpectUv(uv[static_cast<std::size_t>(i)], us[i], vs[i], "own uvs");
    }
    // Two triangles share the diagonal from vertex 0 to vertex 2.
    EXPECT_EQ(raw->canvasRenderer()->indices(), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));

    raw->SetPackable(true);
    ASSERT_TRUE(torvex::Alive(raw->packTexture()));
    Frame();
    // The expected corners come from mapping the uv rect as a whole; they are then laid out in the
    // same BL, TL, TR, BR order as the unpacked quad.
    const Rect u = raw->packMatrix().MultiplyRect(Rect(0.25f, 0.5f, 0.5f, 0.25f));
    const float pu[4] = {u.x, u.x, u.x + u.width, u.x + u.width};
    const float pv[4] = {u.y, u.y + u.height, u.y + u.height, u.y};
    const auto& puv = raw->canvasRenderer()->uv0();
    for (int i = 0; i < 4; ++i) ExpectUv(puv[static_cast<std::size_t>(i)], pu[i], pv[i], "page uvs");
    EXPECT_EQ(raw->canvasRenderer()->texture().Get(), raw->packTexture().Get());
    EXPECT_EQ(raw->uvRect().x, 0.25f) << "packing leaves the widget's own uv rect";
}

TEST_F(PackableTest, RawImageNativeSizeRoundsHalvesToEven) {
    struct Case {
        int w, h;
        Rect uv;
        float wantW, wantH;
    };
    // The wanted size is the texture size times the uv rect's extent, for example 100 * 0.5 = 50.
    // Rounding halves up would give 13 instead of 12 in the second case and 3 instead of 2 in the
    // third.
    const Case cases[] = {
        {100, 64, Rect(0.25f, 0, 0.5f, 1), 50, 64},
        {25, 64, Rect(0, 0, 0.5f, 1), 12, 64},     // 12.5 goes to the even 12
        {27, 10, Rect(0, 0, 0.5f, 0.25f), 14, 2},  // 13.5 to 14, 2.5 to 2
    };
    for (const auto& c : cases) {
        UIRawImage* raw = AddGraphic<UIRawImage>("raw");
        // The anchors are spread first, so SetNativeSize has to bring anchorMax back to anchorMin;
        // sizeDelta is the widget's real size only while the two coincide.
        raw->rectTransform()->SetAnchorMax({1, 1});
        raw->SetTexture(Texture2D::Create(c.w, c.h));
        raw->SetUVRect(c.uv);
        raw->SetNativeSize();
        EXPECT_EQ(raw->rectTransform()->sizeDelta().x, c.wantW) << c.w;
        EXPECT_EQ(raw->rectTransform()->sizeDelta().y, c.wantH) << c.h;
        EXPECT_EQ(raw->rectTransform()->anchorMax().x, raw->rectTransform()->anchorMin().x);
    }
    UIRawImage* none = AddGraphic<UIRawImage>("none", {30, 40});
    none->SetNativeSize();
    EXPECT_EQ(none->rectTransform()->sizeDelta().x, 30) << "no texture, no change";
}

TEST_F(PackableTest, TextureLargerThanThePackerDrawsUnpacked) {
    // Only the width goes over the packer's limit, as a height of 8 is small; one side too long is
    // enough to be refused.
    const int big = PackTexture::TextureMaxSize() * 2;
    auto tex = Texture2D::Create(big, 8);
    UIRawImage* raw = AddGraphic<UIRawImage>("raw");
    // Packing is already on when the texture arrives, so it is SetTexture that meets the refusal,
    // and the widget has to fall back to the texture itself.
    raw->SetPackable(true);
    raw->SetUVRect(Rect(0.1f, 0.2f, 0.3f, 0.4f));
    raw->SetTexture(tex);
    Frame();
    EXPECT_FALSE(torvex::Alive(raw->packTexture()));
    EXPECT_EQ(raw->mainTexture().Get(), tex.Get());
    EXPECT_EQ(raw->canvasRenderer()->texture().Get(), tex.Get());
    ExpectUv(raw->canvasRenderer()->uv0()[0], 0.1f, 0.2f, "own uv rect");
    // Vertex 2 is the top right corner: 0.1 + 0.3 = 0.4 and 0.2 + 0.4 = 0.6.
    ExpectUv(raw->canvasRenderer()->uv0()[2], 0.4f, 0.6f, "own uv rect");
}

TEST_F(PackableTest, RawImageMainTextureFallbacks) {
    // Each step adds a source that outranks the one before: white, the material's texture, the own
    // texture, the page. No Frame is run, since mainTexture() is worked out when asked.
    UIRawImage* raw = AddGraphic<UIRawImage>("raw");
    EXPECT_EQ(raw->mainTexture().Get(), Texture2D::WhiteTexture().Get()) << "nothing set: plain white";
    auto matTex = Pattern(4, 4);
    auto mat = torvex::Material::Create(torvex::Shader::Find(PackTexture::NORMAL_SHADER));
    mat->SetMainTexture(matTex);
    raw->SetMaterial(mat);
    EXPECT_EQ(raw->mainTexture().Get(), matTex.Get()) << "the material's main texture";
    auto own = Pattern(8, 8);
    raw->SetTexture(own);
    EXPECT_EQ(raw->mainTexture().Get(), own.Get()) << "the own texture";
    raw->SetPackable(true);
    ASSERT_TRUE(torvex::Alive(raw->packTexture()));
    EXPECT_EQ(raw->mainTexture().Get(), raw->packTexture().Get()) << "the page";
    // Clearing the texture has to drop the page too, or the widget would go on showing a texture
    // it no longer has. The next source in line is the material's.
    raw->SetTexture(nullptr);
    EXPECT_EQ(raw->mainTexture().Get(), matTex.Get()) << "leaving the packer with the texture";
}

// OnApplyAsset returns whether it knows the field name, not whether it wrote. The field changes
// only if `from` equals its current value or is the force token, and after a write `from` holds
// the new value.
TEST_F(PackableTest, AssetLinkingWritesOnlyOverTheExpectedValue) {
    auto tex = Pattern(8, 8);
    auto a1 = AtlasOf(MakeSprite("s", tex));
    auto a2 = AtlasOf(MakeSprite("s", tex));
    auto t1 = Pattern(4, 4), t2 = Pattern(4, 4, 1);
    auto mat = torvex::Material::Create(torvex::Shader::Find(PackTexture::NORMAL_SHADER));
    UIImage* img = AddGraphic<UIImage>("img");
    img->SetAtlas(a1);
    UIRawImage* raw = AddGraphic<UIRawImage>("raw");
    raw->SetTexture(t1);
    EXPECT_EQ(img->assetFieldName(), "mAtlas");
    EXPECT_EQ(raw->assetFieldName(), "mTex");

    // The field holds a1 while `from` says t2, so nothing is written and `from` stays as it was,
    // yet the result is true because the name is known.
    Ref<torvex::Object> stale(t2);
    EXPECT_TRUE(img->OnApplyAsset("mAtlas", stale, Ref<torvex::Object>(a2)));
    EXPECT_EQ(img->atlas().Get(), a1.Get()) << "a stale from writes nothing";
    EXPECT_EQ(stale.Get(), t2.Get());
    Ref<torvex::Object> from(a1);
    EXPECT_TRUE(img->OnApplyAsset("mAtlas", from, Ref<torvex::Object>(a2)));
    EXPECT_EQ(img->atlas().Get(), a2.Get());
    EXPECT_EQ(from.Get(), a2.Get()) << "from reports the field's new value";
    // The force token matches whatever the field holds. The new asset is a texture and no atlas,
    // so the field ends up empty instead of keeping a2.
    Ref<torvex::Object> force = vask::AssetLink::FORCE_APPLY_FROM();
    EXPECT_TRUE(img->OnApplyAsset("mAtlas", force, Ref<torvex::Object>(t1)));
    EXPECT_FALSE(img->atlas()) << "an asset of another kind sets none";

    stale = Ref<torvex::Object>(t2);
    EXPECT_TRUE(raw->OnApplyAsset("mTex", stale, Ref<torvex::Object>(t2)));
    EXPECT_EQ(raw->texture().Get(), t1.Get());
    from = Ref<torvex::Object>(t1);
    EXPECT_TRUE(raw->OnApplyAsset("mTex", from, Ref<torvex::Object>(t2)));
    EXPECT_EQ(raw->texture().Get(), t2.Get());

    for (torvex::Graphic* g : {static_cast<torvex::Graphic*>(img), static_cast<torvex::Graphic*>(raw)}) {
        // Both widgets are driven through the interface alone; the cast gives null for a graphic
        // that does not implement it.
        auto* apply = dynamic_cast<vask::IAssetApply*>(g);
        Ref<torvex::Object> none;
        EXPECT_TRUE(apply->OnApplyAsset("m_Material", none, Ref<torvex::Object>(mat)));
        EXPECT_EQ(g->material().Get(), mat.Get()) << "no own material: none is the expected value";
        EXPECT_EQ(none.Get(), mat.Get());
        // The target is null here, so a write in spite of the wrong `from` would show as a lost
        // material.
        Ref<torvex::Object> wrong(t2);
        EXPECT_TRUE(apply->OnApplyAsset("m_Material", wrong, Ref<torvex::Object>()));
        EXPECT_EQ(g->material().Get(), mat.Get());
        Ref<torvex::Object> x;
        EXPECT_FALSE(apply->OnApplyAsset("m_Sprite", x, Ref<torvex::Object>(t1)));
    }
}

}  // namespace
}  // namespace widgets_test
