// Rendering a 1280 x 720 frame of 10,000 textured triangles (5,000 raw images of 16 x 16 pixels
// over a 64 x 64 texture, one overlay canvas) with the software rasteriser, beside a plain loop
// that fills the same number of pixels with one colour. The figure that matters is the ratio.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/engine/Player.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/assets/PixelBuffer.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasRasterizer.h"
#include "platform/engine/ui/RawImage.h"

namespace {

// The raster benchmark scatters the quads with a fixed-seed generator, runs one frame, then times
// CanvasRasterizer::Render alone into a target that is reused. The baseline clears a buffer of the
// same size and writes kPixels pixels in sequence. Both report kPixels items per iteration, so the
// item rates compare directly.
constexpr int kQuads = 5'000;
constexpr int kSide = 16;
// 5,000 x 256 = 1,280,000, more than the 921,600 pixels of the frame, so some pixels are drawn
// more than once.
constexpr std::int64_t kPixels = static_cast<std::int64_t>(kQuads) * kSide * kSide;

void BM_RasterFrame10000TexturedTriangles(benchmark::State& state) {
    torvex::Player player;
    torvex::Screen::SetSize(1280, 720);
    auto root = torvex::SceneObject::Create("Canvas");
    root->AddComponent<torvex::RectTransform>();
    root->AddComponent<torvex::Canvas>();
    auto tex = torvex::Texture2D::Create(64, 64);
    std::vector<torvex::Rgba8> texels(64 * 64);
    // Red is the low byte of the index and green goes up by one every 16 texels: texel 300 gets
    // red 44 and green 18. Alpha is full everywhere.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 4), 200, 255};
    tex->SetPixels(texels);
    std::uint32_t seed = 12345;
    // Gives 0 to n - 1, for n above zero. The low 8 bits are dropped because they repeat after a
    // few steps.
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    for (int i = 0; i < kQuads; ++i) {
        auto o = torvex::SceneObject::Create("raw");
        auto rt = o->AddComponent<torvex::RectTransform>();
        rt->SetParent(root->transform(), false);
        rt->SetSizeDelta({kSide, kSide});
        // Whole pixels, inside the frame.
        rt->SetPosition({static_cast<float>(next(1280 - kSide) + kSide / 2),
                         static_cast<float>(next(720 - kSide) + kSide / 2), 0});
        o->AddComponent<torvex::RawImage>()->SetTexture(tex);
    }
    player.Frame(0.02f);
    torvex::PixelBuffer target(1280, 720);
    for (auto _ : state) {
        torvex::CanvasRasterizer::Render(target);
        benchmark::DoNotOptimize(target.pixels().data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_RasterFrame10000TexturedTriangles)->Unit(benchmark::kMillisecond);

void BM_PlainPixelFillBaseline(benchmark::State& state) {
    std::vector<torvex::Rgba8> pixels(1280 * 720);
    const torvex::Rgba8 colour{10, 20, 30, 255};
    for (auto _ : state) {
        for (auto& p : pixels) p = torvex::Rgba8{};  // the clear
        const size_t n = pixels.size();
        size_t at = 0;
        for (std::int64_t i = 0; i < kPixels; ++i) {
            pixels[at] = colour;
            // Starts over at the first pixel after 921,600 writes, so the first 358,400 pixels are
            // written twice.
            if (++at == n) at = 0;
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_PlainPixelFillBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
