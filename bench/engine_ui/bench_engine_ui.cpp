// The canvas update of 1,000 dirty simple images (build, mesh to the renderer, material),
// beside a plain loop that writes the same 4,000 vertices and 6,000 indices into vectors.
// The figure that matters is the ratio.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/engine/Player.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasUpdate.h"
#include "platform/engine/ui/Image.h"

namespace {

// The canvas benchmark builds one root with all images as children, runs a single frame to settle
// them, then marks every image and runs the two registry passes in each iteration. The baseline
// does only the vertex and index writes. Both count images as items, so their item rates compare
// directly.
constexpr int kImages = 1'000;

void BM_CanvasUpdate1000Images(benchmark::State& state) {
    torvex::Player player;
    torvex::Screen::SetSize(1280, 720);
    auto root = torvex::SceneObject::Create("Canvas");
    root->AddComponent<torvex::RectTransform>();
    root->AddComponent<torvex::Canvas>();
    auto tex = torvex::Texture2D::Create(64, 64);
    auto sprite = torvex::Sprite::Create(tex, torvex::Rect{0, 0, 32, 32});
    std::vector<torvex::Image*> images;
    for (int i = 0; i < kImages; ++i) {
        auto o = torvex::SceneObject::Create("img");
        o->AddComponent<torvex::RectTransform>()->SetParent(root->transform(), false);
        auto img = o->AddComponent<torvex::Image>();
        img->SetSprite(sprite);
        // A raw pointer: the Refs go out of scope with each pass, so the loop below relies on the
        // scene keeping the images alive.
        images.push_back(img.Get());
    }
    player.Frame(0.02f);
    for (auto _ : state) {
        // Marking is repeated in each iteration and is part of the measured time.
        for (torvex::Image* img : images) {
            img->SetVerticesDirty();
            img->SetMaterialDirty();
        }
        torvex::CanvasUpdateRegistry::PerformLayoutUpdate();
        torvex::CanvasUpdateRegistry::PerformGraphicUpdate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_CanvasUpdate1000Images);

// 24 bytes without padding: 12 of position, 4 of colour and 8 of texture coordinates.
struct PlainVertex {
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};

void BM_PlainVertexLoopBaseline(benchmark::State& state) {
    std::vector<PlainVertex> verts;
    std::vector<int32_t> indices;
    for (auto _ : state) {
        verts.clear();
        indices.clear();
        for (int i = 0; i < kImages; ++i) {
            // Taken before the four pushes, so it is the index of the quad's first corner. For i =
            // 2 it is 8, and the indices 8, 9, 10, 10, 11, 8 make two triangles that share the
            // edge 8-10.
            auto b = static_cast<int32_t>(verts.size());
            float f = static_cast<float>(i);
            verts.push_back({f, f, 0, 255, 255, 255, 255, 0, 0});
            verts.push_back({f, f + 1, 0, 255, 255, 255, 255, 0, 1});
            verts.push_back({f + 1, f + 1, 0, 255, 255, 255, 255, 1, 1});
            verts.push_back({f + 1, f, 0, 255, 255, 255, 255, 1, 0});
            indices.insert(indices.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
        }
        benchmark::DoNotOptimize(verts.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_PlainVertexLoopBaseline);

}  // namespace
BENCHMARK_MAIN();
