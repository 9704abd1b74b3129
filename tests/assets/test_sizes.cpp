// Memory size estimates of engine objects.

#include <gtest/gtest.h>

#include "assets/EngineObjectHelpers.h"
#include "platform/corelib/Clock.h"
#include "platform/engine/Player.h"
#include "platform/engine/assets/RenderTexture.h"
#include "platform/engine/assets/TextAsset.h"

namespace {

using torvex::RenderTextureFormat;
using torvex::TextureFormat;
using vask::EngineObjectHelpers;

// Each test gets its own player, created before any engine object and destroyed after the test's
// local references have gone.
class SizesTest : public ::testing::Test {
protected:
    void SetUp() override { player_ = std::make_unique<torvex::Player>(); }
    void TearDown() override {
        // The hook is static and outlives a test, so it is cleared here; otherwise the fixed size
        // set by the profiler test would leak into the others.
        EngineObjectHelpers::profilerSize = nullptr;
        player_.reset();
    }
    std::unique_ptr<torvex::Player> player_;
};

TEST_F(SizesTest, TextureSizePerFormat) {
    struct Case {
        TextureFormat format;
        // There are 131072 pixels. RGBA32 takes 4 bytes each, 524288; mipmaps multiply by 1.33,
        // giving 697303.04, cut to 697303. The fraction is cut once, at the end: the 10 x 10
        // formats give 20971.52 x 1.33 = 27892.12, so 27892, while cutting before the
        // multiplication would give 27891.
        int32_t plain, mipped;  // 512 x 256
    } cases[] = {
        {TextureFormat::RGBA32, 524288, 697303},   {TextureFormat::ARGB32, 524288, 697303},
        {TextureFormat::BGRA32, 524288, 697303},   {TextureFormat::RGB24, 393216, 522977},
        {TextureFormat::ARGB4444, 262144, 348651}, {TextureFormat::RGB565, 262144, 348651},
        {TextureFormat::RGBA4444, 262144, 348651}, {TextureFormat::DXT1, 65536, 87162},
        {TextureFormat::PvrtcRgb4, 65536, 87162},  {TextureFormat::PvrtcRgba4, 65536, 87162},
        {TextureFormat::EtcRgb4, 65536, 87162},    {TextureFormat::Etc2Rgb, 65536, 87162},
        {TextureFormat::Etc2Rgba1, 65536, 87162},  {TextureFormat::PvrtcRgb2, 32768, 43581},
        {TextureFormat::PvrtcRgba2, 32768, 43581}, {TextureFormat::AstcRgb8x8, 32768, 43581},
        {TextureFormat::AstcRgba8x8, 32768, 43581}, {TextureFormat::AstcRgb5x5, 83886, 111568},
        {TextureFormat::AstcRgba5x5, 83886, 111568}, {TextureFormat::AstcRgb6x6, 58327, 77574},
        {TextureFormat::AstcRgba6x6, 58327, 77574}, {TextureFormat::AstcRgb10x10, 20971, 27892},
        {TextureFormat::AstcRgba10x10, 20971, 27892}, {TextureFormat::AstcRgb12x12, 14581, 19393},
        {TextureFormat::AstcRgba12x12, 14581, 19393}, {TextureFormat::Alpha8, 131072, 174325},
        {TextureFormat::DXT5, 131072, 174325},     {TextureFormat::Etc2Rgba8, 131072, 174325},
        {TextureFormat::AstcRgb4x4, 131072, 174325}, {TextureFormat::RGBAFloat, 131072, 174325},
    };
    for (const auto& c : cases) {
        auto plain = torvex::Texture2D::Create(512, 256, c.format, false);
        auto mipped = torvex::Texture2D::Create(512, 256, c.format, true);
        // A texture without further levels would not get the mipmap factor, and the mipped column
        // would be compared with the wrong case.
        ASSERT_GE(mipped->mipmapCount(), 2);
        EXPECT_EQ(EngineObjectHelpers::GetTextureSize(plain.Get()), c.plain) << torvex::TextureFormatName(c.format);
        EXPECT_EQ(EngineObjectHelpers::GetTextureSize(mipped.Get()), c.mipped) << torvex::TextureFormatName(c.format);
        // The general entry point recognises a texture by its type and must agree with the
        // specific function.
        EXPECT_EQ(EngineObjectHelpers::GetResSize(plain.Get()), c.plain);
    }
}

TEST_F(SizesTest, RenderTextureSizePerFormatDepthAndSamples) {
    struct Case {
        RenderTextureFormat format;
        int depth, aa;
        // The sample count multiplies colour and depth together: ARGB32 has 2048 x 4 = 8192 bytes,
        // depth 24 adds 4, and four samples give 8196 x 4 = 32784. R8 with depth 16 and two
        // samples gives (2048 + 2) x 2 = 4100.
        int32_t size;  // 64 x 32 = 2048 pixels
    } cases[] = {
        {RenderTextureFormat::ARGB32, 0, 1, 8192},   {RenderTextureFormat::Depth, 0, 1, 0},
        {RenderTextureFormat::R8, 0, 1, 2048},       {RenderTextureFormat::ARGBInt, 0, 1, 2048},
        {RenderTextureFormat::RGInt, 0, 1, 2048},    {RenderTextureFormat::RInt, 0, 1, 2048},
        {RenderTextureFormat::RGB565, 0, 1, 4096},   {RenderTextureFormat::ARGB4444, 0, 1, 4096},
        {RenderTextureFormat::ARGB1555, 0, 1, 4096}, {RenderTextureFormat::RHalf, 0, 1, 4096},
        {RenderTextureFormat::ARGBHalf, 0, 1, 16384}, {RenderTextureFormat::DefaultHDR, 0, 1, 16384},
        {RenderTextureFormat::RGFloat, 0, 1, 16384}, {RenderTextureFormat::ARGBFloat, 0, 1, 32768},
        {RenderTextureFormat::Default, 0, 1, 8192},  {RenderTextureFormat::RFloat, 0, 1, 8192},
        {RenderTextureFormat::ARGB32, 16, 1, 8194},  {RenderTextureFormat::ARGB32, 24, 1, 8196},
        {RenderTextureFormat::ARGB32, 24, 4, 32784}, {RenderTextureFormat::R8, 16, 2, 4100},
    };
    for (const auto& c : cases) {
        // The render texture goes through the same size function as the plain textures, which has
        // to tell the two kinds apart.
        auto rt = torvex::RenderTexture::Create(64, 32, c.depth, c.format, c.aa);
        EXPECT_EQ(EngineObjectHelpers::GetTextureSize(rt.Get()), c.size)
            << static_cast<int>(c.format) << " depth " << c.depth << " aa " << c.aa;
    }
}

TEST_F(SizesTest, OtherKinds) {
    EXPECT_EQ(EngineObjectHelpers::GetResSize(nullptr), 0);
    // The estimate is 4000 bytes per second of sound: 110250 / 44100 = 2.5, so 10000.
    auto clip = torvex::AudioClip::Create("c", 110250, 1, 44100);  // 2.5 s
    EXPECT_EQ(EngineObjectHelpers::GetAudioClipSize(clip.Get()), 10000);
    EXPECT_EQ(EngineObjectHelpers::GetResSize(clip.Get()), 10000);
    // One sample more than a second gives about 4000.09, hence 4001. The second channel does not
    // double the result; length alone counts.
    auto odd = torvex::AudioClip::Create("d", 44101, 2, 44100);  // a little over 1 s: rounded up
    EXPECT_EQ(EngineObjectHelpers::GetAudioClipSize(odd.Get()), 4001);
    auto text = torvex::TextAsset::FromText("t", "twelve bytes");
    EXPECT_EQ(EngineObjectHelpers::GetResSize(text.Get()), 12);
    auto mesh = torvex::Mesh::Create();
    EXPECT_EQ(EngineObjectHelpers::GetMeshSize(mesh.Get()), 0);
    EXPECT_EQ(EngineObjectHelpers::GetResSize(mesh.Get()), 0);
    auto dead = torvex::Texture2D::Create(8, 8);
    // Alive, this texture would count 8 x 8 x 4 = 256 bytes; once destroyed it counts 0, like
    // null.
    torvex::DestroyImmediate(dead);
    EXPECT_EQ(EngineObjectHelpers::GetResSize(dead.Raw()), 0);
}

TEST_F(SizesTest, TheProfilerWinsWhenAvailable) {
    // 777 differs from the estimate of 16 x 16 x 4 = 1024, so the result shows which source was
    // used.
    EngineObjectHelpers::profilerSize = [](const torvex::Object&) { return int64_t{777}; };
    auto tex = torvex::Texture2D::Create(16, 16);
    EXPECT_EQ(EngineObjectHelpers::GetResSize(tex.Get()), 777);
    // Null has to be handled before the hook is called, since the hook takes a reference.
    EXPECT_EQ(EngineObjectHelpers::GetResSize(nullptr), 0);
    // The format estimate does not consult the hook; GetResSize does.
    EXPECT_EQ(EngineObjectHelpers::GetTextureSize(tex.Get()), 1024);
}

}  // namespace
