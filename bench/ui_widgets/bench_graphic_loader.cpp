// The mesh build of 100 loading spinners in one frame (the dot geometry shared, the colours made
// once per frame) beside a plain loop writing the same 100 x 32 vertices and 100 x 16
// triangles into a mesh builder. The figure that matters is the ratio.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/IProgress.h"
#include "platform/engine/Player.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "platform/engine/ui/RawImage.h"
#include "ui_widgets/UIAssetLoadAnim.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace {

// Both benchmarks loop this many times per iteration, one over real components that are marked and
// rebuilt, the other over a single reused mesh builder, so their times compare directly.
constexpr int kSpinners = 100;

// Answers the same on every call: no progress, not done, not timed out, an empty message. Nothing
// a spinner reads from it changes during the run, and one instance is shared by all the spinners.
class Waiting : public vask::IProgress {
public:
    float process() const override { return 0.0f; }
    bool isDone() const override { return false; }
    bool isTimeOut() const override { return false; }
    std::string processMsg() const override { return {}; }
};

void BM_Spinner100Mesh(benchmark::State& state) {
    torvex::Player player;
    vask::UiWidgetsLibrary::Register();
    // The spinner's static state is cleared before the set-up and again after the loop, so a run
    // neither starts from an earlier run's state nor leaves its own behind.
    vask::UIAssetLoadAnim::ResetStatic();
    torvex::Screen::SetSize(800, 600);
    auto canvas = torvex::SceneObject::Create("Canvas");
    canvas->AddComponent<torvex::RectTransform>();
    canvas->AddComponent<torvex::Canvas>();
    auto progress = std::make_shared<Waiting>();
    std::vector<vask::UIAssetLoadAnim*> spinners;
    for (int i = 0; i < kSpinners; ++i) {
        auto o = torvex::SceneObject::Create("img" + std::to_string(i));
        o->AddComponent<torvex::RectTransform>()->SetParent(canvas->transform(), false);
        o->GetComponent<torvex::RectTransform>()->SetSizeDelta({80, 80});
        auto* raw = o->AddComponent<torvex::RawImage>().Get();
        spinners.push_back(vask::UIAssetLoadAnim::Creat(raw, progress, false));
    }
    player.Frame(0.02f);
    for (auto _ : state) {
        // Mark and rebuild are called directly, with no player frame inside the loop, so the
        // timing leaves out the rest of a frame's work.
        for (auto* s : spinners) {
            s->SetVerticesDirty();
            s->Rebuild(torvex::CanvasUpdate::PreRender);
        }
        benchmark::ClobberMemory();
    }
    // 8 dots of 4 vertices make 32, the count the plain loop writes per spinner. The first spinner
    // stands for the rest, and a mismatch turns the result into an error.
    if (spinners.front()->canvasRenderer()->positions().size() != 32) state.SkipWithError("not 32 vertices");
    vask::UIAssetLoadAnim::ResetStatic();
    torvex::Screen::Reset();
}
BENCHMARK(BM_Spinner100Mesh);

void BM_Plain100x32VertsBaseline(benchmark::State& state) {
    torvex::MeshBuilder vh;
    std::vector<torvex::Vec3> dots(32);
    for (int j = 0; j < 32; ++j) dots[j] = {static_cast<float>(j), static_cast<float>(j % 4), 0.0f};
    const torvex::Rgba8 c(255, 255, 255, 200);
    for (auto _ : state) {
        for (int s = 0; s < kSpinners; ++s) {
            // Clearing for each spinner restarts the vertex indices at 0, so the triangles below
            // can use d * 4 directly: the last dot, d = 7, uses vertices 28 to 31.
            vh.Clear();
            for (int j = 0; j < 32; ++j) vh.AddVert(dots[j] * 0.8f, c, {static_cast<float>(j & 1), 0.0f});
            for (int d = 0; d < 8; ++d) {
                vh.AddTriangle(d * 4, d * 4 + 1, d * 4 + 2);
                vh.AddTriangle(d * 4 + 2, d * 4 + 3, d * 4);
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Plain100x32VertsBaseline);

}  // namespace

BENCHMARK_MAIN();
