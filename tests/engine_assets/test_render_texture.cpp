// CPU render textures and immediate drawing, checked pixel by pixel; simulated device loss.

#include <gtest/gtest.h>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Player.h"
#include "platform/engine/assets/ImmediateDraw.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/RenderTexture.h"

using namespace torvex;

namespace {

// Draws small coloured textures into an 8x8 CPU render target and reads single pixels back to
// check placement, tinting, blending and clearing. The fixture makes a fresh target for each test
// and resets the drawing state and the device flag, which are static and so shared between tests.
// Paint wraps one draw in the order the drawing calls need: push the matrices, load a pixel
// projection, make the target active, draw, then undo this. Other tests call the drawing functions
// directly, to look at nested matrices, whole-target copies and what is left after the device is
// lost.
const Rgba8 kR(255, 0, 0, 255), kG(0, 255, 0, 255), kB(0, 0, 255, 255), kW(255, 255, 255, 255), kNone(0, 0, 0, 0);

// 2x2: red green / blue white (top row first).
Ref<Texture2D> Quad() {
    auto t = Texture2D::Create(2, 2);
    t->SetPixel(0, 0, kR);
    t->SetPixel(1, 0, kG);
    t->SetPixel(0, 1, kB);
    t->SetPixel(1, 1, kW);
    t->SetWrapMode(TextureWrapMode::Clamp);
    return t;
}

class RenderTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImmediateDraw::Reset();
        RenderTexture::SetDeviceAvailable(true);
        rt = RenderTexture::Create(8, 8);
    }
    void TearDown() override {
        // The Blit test ends with its target still active. That setting is static, so it is
        // cleared here before the fixture lets go of rt.
        RenderTexture::SetActive(nullptr);
        // Covers a test that stops between switching the device off and on again; later tests
        // could not create their targets otherwise.
        RenderTexture::SetDeviceAvailable(true);
    }
    // Draws with the page set-up the packer uses: pixel projection, target active.
    void Paint(const Rect& r, const Texture* t, const Material* m = nullptr) {
        ImmediateDraw::PushMatrix();
        // Left 0, right 8, bottom 8, top 0: with the bottom larger than the top, y grows downwards
        // and one unit is one pixel of the target. The numbers repeat the size used in SetUp and
        // must change with it.
        ImmediateDraw::LoadPixelMatrix(0, 8, 8, 0);
        RenderTexture::SetActive(rt.Get());
        ImmediateDraw::DrawTexture(r, t, m);
        RenderTexture::SetActive(nullptr);
        ImmediateDraw::PopMatrix();
    }
    Player player;
    Ref<RenderTexture> rt;
};

}  // namespace

TEST_F(RenderTextureTest, CreateDiscardAndFacts) {
    // The static factory only describes the texture. Pixel storage comes with the member Create()
    // below, and until then the buffer is empty.
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_TRUE(rt->pixels().empty());
    EXPECT_TRUE(rt->Create());
    EXPECT_TRUE(rt->IsCreated());
    EXPECT_EQ(rt->pixels().At(7, 7), kNone);
    EXPECT_EQ(rt->format(), RenderTextureFormat::ARGB32);
    EXPECT_EQ(rt->depth(), 0);
    EXPECT_EQ(rt->antiAliasing(), 1);
    auto deep = RenderTexture::Create(16, 4, 24, RenderTextureFormat::ARGBHalf, 4);
    EXPECT_EQ(deep->depth(), 24);
    EXPECT_EQ(deep->antiAliasing(), 4);
    EXPECT_EQ(deep->format(), RenderTextureFormat::ARGBHalf);
    EXPECT_THROW(RenderTexture::Create(4, 4, 8), corelib::ArgumentOutOfRangeException);
    EXPECT_THROW(deep->SetAntiAliasing(3), corelib::ArgumentOutOfRangeException);
    // Filled with red first, so that the transparent pixel read afterwards comes from the discard
    // and not from a buffer that was empty anyway.
    rt->mutablePixels().Fill(kR);
    rt->DiscardContents();
    EXPECT_EQ(rt->pixels().At(0, 0), kNone);
    rt->MarkRestoreExpected();
    EXPECT_EQ(rt->restoreHintCount(), 1);
}

TEST_F(RenderTextureTest, DrawsIntoAPixelRectWithTheTopLeftOrigin) {
    auto tex = Quad();
    // A 2x2 texture into the 4x4 block at (2, 4): each texel covers 2x2 pixels, top row at y = 4.
    Paint(Rect(2, 4, 4, 4), tex.Get());
    const PixelBuffer& p = rt->pixels();
    EXPECT_EQ(p.At(2, 4), kR);
    EXPECT_EQ(p.At(3, 5), kR);
    EXPECT_EQ(p.At(4, 4), kG);
    EXPECT_EQ(p.At(5, 5), kG);
    EXPECT_EQ(p.At(2, 6), kB);
    EXPECT_EQ(p.At(5, 7), kW);
    // Nothing outside the rect.
    EXPECT_EQ(p.At(1, 4), kNone);
    EXPECT_EQ(p.At(6, 4), kNone);
    EXPECT_EQ(p.At(2, 3), kNone);
    int painted = 0;
    // Each comparison adds 0 or 1. The checks above sample only a few neighbours, while this count
    // over the whole buffer finds a stray pixel anywhere: the 4x4 block gives 16.
    for (const Rgba8& c : p.pixels()) painted += c != kNone;
    EXPECT_EQ(painted, 16);
}

TEST_F(RenderTextureTest, MaterialTintsOffsetsAndBlends) {
    Shader::Register("Test/Copy", ShaderBlend::Copy);
    Shader::Register("Test/Alpha", ShaderBlend::AlphaBlend);
    auto white = Texture2D::Create(1, 1);
    white->Fill(kW);
    auto tint = Material::Create(Shader::Find("Test/Copy"));
    // The texture is plain white, so the pixel drawn shows the tint itself.
    tint->SetColor(Color{1.0f, 0.0f, 0.0f, 1.0f});
    Paint(Rect(0, 0, 1, 1), white.Get(), tint.Get());
    EXPECT_EQ(rt->pixels().At(0, 0), kR);

    auto halfBlue = Texture2D::Create(1, 1);
    halfBlue->Fill(Rgba8(0, 0, 255, 128));
    auto alpha = Material::Create(Shader::Find("Test/Alpha"));
    // Blends over the red pixel left by the Paint above, so the order of the two matters. With a
    // source alpha of 128/255, red keeps 255 * 127/255 = 127 and blue becomes 255 * 128/255 = 128,
    // while the opaque target stays opaque.
    Paint(Rect(0, 0, 1, 1), halfBlue.Get(), alpha.Get());
    Rgba8 c = rt->pixels().At(0, 0);
    EXPECT_EQ(c.r, 127);
    EXPECT_EQ(c.b, 128);
    EXPECT_EQ(c.a, 255);

    // The main texture offset shifts the sampled texels: half a texture to the right.
    auto quad = Quad();
    auto shift = Material::Create(Shader::Find("Test/Copy"));
    shift->SetMainTextureOffset(Vec2(0.5f, 0.0f));
    // The two pixel centres sample u = 0.25 and 0.75. The offset makes them 0.75, the green texel,
    // and 1.25, which the clamp mode set in Quad holds at the green edge; a repeating texture
    // would give red there.
    Paint(Rect(4, 0, 2, 2), quad.Get(), shift.Get());
    EXPECT_EQ(rt->pixels().At(4, 0), kG);
    EXPECT_EQ(rt->pixels().At(5, 0), kG);  // clamped at the right edge
    EXPECT_FALSE(Shader::Find("Missing/Shader"));
}

TEST_F(RenderTextureTest, MatrixStackMovesDrawingAndRestores) {
    auto tex = Quad();
    ImmediateDraw::PushMatrix();
    ImmediateDraw::LoadPixelMatrix(0, 8, 8, 0);
    Mat4 before = ImmediateDraw::projection();
    ImmediateDraw::PushMatrix();
    // Moves the rect from the origin to (3, 1), so its red texel lands on pixel (3, 1) and its
    // white one on (4, 2), as read at the end.
    ImmediateDraw::MultMatrix(Mat4::Translate(Vec3(3, 1, 0)));
    RenderTexture::SetActive(rt.Get());
    ImmediateDraw::DrawTexture(Rect(0, 0, 2, 2), tex.Get());
    // Undoes only the inner push: the translation goes, while the projection loaded under the
    // outer push stays in force.
    ImmediateDraw::PopMatrix();
    EXPECT_EQ(ImmediateDraw::projection(), before);
    EXPECT_TRUE(ImmediateDraw::modelView().IsIdentity());
    ImmediateDraw::PopMatrix();
    EXPECT_EQ(ImmediateDraw::matrixDepth(), 0);
    // Both pushes are already undone, so there is nothing left to restore and one more pop throws.
    EXPECT_THROW(ImmediateDraw::PopMatrix(), corelib::InvalidOperationException);
    EXPECT_EQ(rt->pixels().At(3, 1), kR);
    EXPECT_EQ(rt->pixels().At(4, 2), kW);
    EXPECT_EQ(rt->pixels().At(0, 0), kNone);
}

TEST_F(RenderTextureTest, BlitFillsTheWholeTargetAndClear) {
    auto tex = Quad();
    ImmediateDraw::Blit(tex.Get(), rt.Get());
    // Blit leaves its destination active, which is why the Clear below acts on rt without another
    // SetActive.
    EXPECT_EQ(RenderTexture::active(), rt.Get());
    EXPECT_EQ(rt->pixels().At(0, 0), kR);
    EXPECT_EQ(rt->pixels().At(7, 0), kG);
    EXPECT_EQ(rt->pixels().At(0, 7), kB);
    EXPECT_EQ(rt->pixels().At(7, 7), kW);
    // Each texel covers a 4x4 block here, so pixels 3 and 4 lie on either side of the border in
    // both directions.
    EXPECT_EQ(rt->pixels().At(3, 3), kR);
    EXPECT_EQ(rt->pixels().At(4, 4), kW);
    ImmediateDraw::Clear(Color::Black());
    EXPECT_EQ(rt->pixels().At(4, 4), Rgba8(0, 0, 0, 255));
    // A render texture is itself a source.
    auto copy = RenderTexture::Create(2, 2);
    ImmediateDraw::Blit(rt.Get(), copy.Get());
    EXPECT_EQ(copy->pixels().At(1, 1), Rgba8(0, 0, 0, 255));
}

TEST_F(RenderTextureTest, DeviceLossIsObservableAndRecoverable) {
    auto tex = Quad();
    Paint(Rect(0, 0, 8, 8), tex.Get());
    // Red must be there before the loss, or the transparent pixel read after recovery would prove
    // nothing.
    ASSERT_EQ(rt->pixels().At(0, 0), kR);
    rt->SimulateDeviceLoss();
    EXPECT_FALSE(rt->IsCreated());
    // The storage itself is gone, not just the flag, so a caller has to check this pointer for
    // null before reading through it.
    EXPECT_EQ(rt->PixelData(), nullptr);
    // Drawing from a lost texture draws nothing.
    auto other = RenderTexture::Create(2, 2);
    ImmediateDraw::Blit(rt.Get(), other.Get());
    EXPECT_EQ(other->pixels().At(0, 0), kNone);
    // While the device is away creating fails; afterwards it gives an empty texture.
    RenderTexture::SetDeviceAvailable(false);
    EXPECT_FALSE(rt->Create());
    EXPECT_FALSE(rt->IsCreated());
    RenderTexture::SetDeviceAvailable(true);
    EXPECT_TRUE(rt->Create());
    EXPECT_EQ(rt->pixels().At(0, 0), kNone);
    // Losing every render texture at once.
    RenderTexture::SimulateDeviceLossAll();
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_FALSE(other->IsCreated());
}
