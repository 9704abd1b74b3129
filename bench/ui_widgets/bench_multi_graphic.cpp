// The mesh build of a multi-quad graphic of 10,000 units beside a plain loop writing 10,000
// quads through the same TRS matrix; and adding then removing 10,000 units (the removal from
// the front, the worst case, and from the back) as the amortised cost per operation.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/engine/Player.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasRenderer.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "ui_widgets/UIMultiSprite.h"
#include "ui_widgets/UiWidgetsLibrary.h"
#include "util/Matrix2D.h"

namespace {

// The unit count of the mesh build, its plain counterpart and the add and remove run. The vertex
// check and the per-operation figures are derived from it, so they follow when it changes.
constexpr int kUnits = 10000;

// Lays the units out in rows of 100, 8 apart both ways. The row comes from integer division before
// the cast: i = 250 gives column 50 and row 2, so (400, 16).
torvex::Vec2 PosOf(int i) { return {static_cast<float>(i % 100) * 8.0f, static_cast<float>(i / 100) * 8.0f}; }

// The player is the first member, so it exists before the constructor body creates any object and
// is destroyed after the destructor body has run. The graphic is a plain pointer to a component on
// the "marks" object.
struct Scene {
    torvex::Player player;
    vask::UIMultiTexture* g = nullptr;
    Scene() {
        vask::UiWidgetsLibrary::Register();
        torvex::Screen::SetSize(800, 600);
        auto canvas = torvex::SceneObject::Create("Canvas");
        canvas->AddComponent<torvex::RectTransform>();
        canvas->AddComponent<torvex::Canvas>();
        auto o = torvex::SceneObject::Create("marks");
        o->AddComponent<torvex::RectTransform>()->SetParent(canvas->transform(), false);
        g = o->AddComponent<vask::UIMultiTexture>().Get();
    }
    ~Scene() { torvex::Screen::Reset(); }
};

void BM_MultiGraphicMesh10000(benchmark::State& state) {
    Scene s;
    for (int i = 0; i < kUnits; ++i) s.g->AddUnit(PosOf(i), {6, 6}, {1, 1, 1, 1}, static_cast<float>(i % 360));
    // One frame runs before the timing starts, so first-frame work on the 10,000 new units is not
    // counted.
    s.player.Frame(0.02f);
    for (auto _ : state) {
        s.g->SetVerticesDirty();
        s.g->Rebuild(torvex::CanvasUpdate::PreRender);
        benchmark::ClobberMemory();
    }
    if (s.g->canvasRenderer()->positions().size() != kUnits * 4u) state.SkipWithError("not 40,000 vertices");
}
BENCHMARK(BM_MultiGraphicMesh10000);

void BM_Plain10000TrsQuadsBaseline(benchmark::State& state) {
    torvex::MeshBuilder vh;
    vask::util::Matrix2D m;
    const torvex::Vec2 corners[4] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
    const torvex::Rgba8 c(255, 255, 255, 255);
    for (auto _ : state) {
        vh.Clear();
        for (int i = 0; i < kUnits; ++i) {
            // The same position, size and angle steps as the units above, with the angle's sign
            // turned: i = 90 passes -90. The matrix is set anew for each quad, then applied to
            // four unit-square corners.
            m.SetTRS(PosOf(i), -static_cast<float>(i % 360), {6, 6});
            // Read before the quad's own vertices go in, so it is the index of the first of them.
            // The third quad starts at 8 and gets the triangles 8, 9, 10 and 10, 11, 8.
            const int b = vh.currentVertCount();
            for (int k = 0; k < 4; ++k) {
                const torvex::Vec2 p = m.MultiplyPoint2x3(corners[k]);
                // Adding 0.5 turns the corner range -0.5 to 0.5 into texture coordinates 0 to 1.
                vh.AddVert({p.x, p.y, 0}, c, {corners[k].x + 0.5f, corners[k].y + 0.5f});
            }
            vh.AddTriangle(b, b + 1, b + 2);
            vh.AddTriangle(b + 2, b + 3, b);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Plain10000TrsQuadsBaseline);

// 10,000 adds then 10,000 removals, reported per operation. Arg 0: removal from the back;
// 1: from the front (every removal shifts the units after it).
void BM_AddRemove10000Units(benchmark::State& state) {
    Scene s;
    const bool front = state.range(0) == 1;
    for (auto _ : state) {
        for (int i = 0; i < kUnits; ++i) s.g->AddUnit(PosOf(i), {6, 6});
        // From the back the index is read again for each removal, because the count shrinks:
        // 9,999, then 9,998, down to 0. Each iteration removes as many units as it added, so the
        // next one starts from the same count.
        for (int i = 0; i < kUnits; ++i) s.g->RemoveUnit(front ? 0 : s.g->unitCount() - 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kUnits * 2);
    // The rate is operations per second, and the inversion makes it seconds per operation, which
    // the console shows with an SI suffix: 20,000 operations in 1 ms come out as 50n.
    state.counters["ns_per_op"] = benchmark::Counter(static_cast<double>(state.iterations()) * kUnits * 2,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddRemove10000Units)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
