// Particles rasterised: a packed emitter draws from the page what the unpacked one draws from its
// own texture, pixel for pixel; a texture sheet written as a picture for looking.

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/PackTexture.h"
#include "platform/corelib/Random.h"
#include "platform/engine/assets/ImmediateDraw.h"
#include "platform/engine/assets/RenderTexture.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/math/Random.h"
#include "platform/engine/ui/CanvasRasterizer.h"
#include "platform/engine/ui/ScreenCapture.h"
#include "ui_widgets/UIParticle.h"
#include "widgets_fixture.h"

namespace vask {
namespace {

using torvex::Ref;
using torvex::Rgba8;
using P = UIParticle;

// Red grows with x, green with y and blue with their sum, so a wrong flip or offset shows up as a
// colour difference. In an 8 x 8 pattern red and green run from 10 to 220. A side longer than 9
// would push the sum past 255, and the cast would wrap it.
Ref<torvex::Texture2D> Pattern(int w, int h) {
    auto t = torvex::Texture2D::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->SetPixel(x, y, Rgba8(static_cast<uint8_t>(x * 30 + 10), static_cast<uint8_t>(y * 30 + 10),
                                    static_cast<uint8_t>((x + y) * 15), 255));
    return t;
}

// Creates the folder when it is absent and accepts one that exists, so the PNG write has a place
// to go on a fresh build tree.
std::string PicturePath(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(VASK_BINARY_DIR) / "tests" / "ui_widgets" / "pictures";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

class ParticlePixelsTest : public test::WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        // Both generators get fixed seeds so that a run emits the same particles every time.
        torvex::Random::Global().Seed(5);
        corelib::Random::Shared().Seed(6);
        torvex::RenderTexture::SetDeviceAvailable(true);
        torvex::ImmediateDraw::Reset();
        PackTexture::ResetStatic();
        // Looked up first because an earlier test in the same process may already have registered
        // the shader.
        if (!torvex::Shader::Find(PackTexture::NORMAL_SHADER))
            torvex::Shader::Register(PackTexture::NORMAL_SHADER, torvex::ShaderBlend::Copy);
    }
    void TearDown() override {
        // The packer's state is static, so pages left here would reach the next test.
        PackTexture::ResetStatic();
        WidgetsTest::TearDown();
    }
    // One still particle of the emitter's 64 x 64 rect at the screen centre.
    Ref<P> Still(Ref<torvex::Texture2D> tex) {
        // Zero speed and a 100 second life keep the particle in place and alive over the few 0.02
        // second frames, so renders taken at different times can be compared pixel by pixel.
        auto fx = Box("fx", {64, 64})->AddComponent<P>();
        fx->SetPlayOnAwake(false);
        fx->SetTexture(tex);
        fx->mStartSpeed = std::make_shared<P::VarFloat>(0.0f);
        fx->mStartLifeTime = std::make_shared<P::VarFloat>(100.0f);
        fx->mShape = std::make_shared<P::EmitShape>();
        sp_.Frame(0.02f);
        fx->Emit(1, false);
        sp_.Frame(0.02f);
        return fx;
    }
};

TEST_F(ParticlePixelsTest, APackedEmitterDrawsTheSamePixelsFromThePage) {
    auto fx = Still(Pattern(8, 8));
    const torvex::PixelBuffer plain = torvex::CanvasRasterizer::RenderScreen();
    // The quad spans 368 to 432 across and 268 to 332 down, and one texel covers 8 screen pixels.
    // The probe at (372, 328) is the middle of texel (0, 7), which gives 10, 7 * 30 + 10 = 220 and
    // 7 * 15 = 105.
    EXPECT_EQ(torvex::ScreenCapture::PixelAt(plain, 400 - 32 + 4, 300 + 32 - 4), Rgba8(10, 220, 105, 255))
        << "uv (0, 0) at the quad's bottom-left: the texture's bottom row";

    fx->SetPackable(true);
    sp_.Frame(0.02f);
    ASSERT_TRUE(fx->mainTexture());
    // Without this check the comparison below would also pass if packing had done nothing.
    ASSERT_NE(fx->mainTexture(), fx->texture()) << "drawing from a page";
    const torvex::PixelBuffer packed = torvex::CanvasRasterizer::RenderScreen();
    EXPECT_EQ(torvex::ScreenCapture::CountDifferingPixels(plain, packed), 0);

    fx->SetPackable(false);
    sp_.Frame(0.02f);
    EXPECT_EQ(fx->mainTexture(), fx->texture());
    EXPECT_EQ(torvex::ScreenCapture::CountDifferingPixels(plain, torvex::CanvasRasterizer::RenderScreen()), 0);
}

TEST_F(ParticlePixelsTest, ASheetOfFramesForLooking) {
    auto fx = Box("sheet", {48, 48})->AddComponent<P>();
    fx->SetTexture(Pattern(8, 8));
    fx->hasFrameAnimation = true;
    fx->SetTilesX(4);
    fx->SetTilesY(4);
    fx->mFrameOverLifeTime = std::make_shared<P::VarFloat>(0.0f);
    fx->mFrameOverLifeTime->style = P::ValueStyle::Curve;
    // 4 x 4 tiles give frames 0 to 15, and the line from 0 to 15 walks through them once in a
    // particle's life.
    fx->mFrameOverLifeTime->minCurve = torvex::Curve::Linear(0, 0, 1, 15);
    fx->mStartSpeed = std::make_shared<P::VarFloat>(120.0f);
    fx->mStartLifeTime = std::make_shared<P::VarFloat>(2.0f);
    fx->SetEmissionRateConst(12);
    // 60 frames of 1/30 second make 2 seconds, about 24 particles at a rate of 12, so the bound of
    // 10 leaves room.
    sp_.Frames(60, 1.0f / 30.0f);
    ASSERT_GT(fx->particleCount(), 10);
    const torvex::PixelBuffer pixels = torvex::CanvasRasterizer::RenderScreen();
    int drawn = 0;
    // Samples one pixel in 16, 150 rows of 200, which is enough to tell a drawn sheet from an
    // empty screen.
    for (int y = 0; y < 600; y += 4)
        for (int x = 0; x < 800; x += 4) drawn += torvex::ScreenCapture::PixelAt(pixels, x, y).a != 0;
    EXPECT_GT(drawn, 50);
    torvex::ScreenCapture::WritePng(pixels, PicturePath("particle-sheet.png"));
}

}  // namespace
}  // namespace vask
