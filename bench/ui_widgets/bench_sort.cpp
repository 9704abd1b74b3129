// One monitor change pushed to 1,000 renderer binders (the monitor's poll, the push through the
// binder set with its liveness checks, each binder adding its offset) beside a plain loop setting
// 1,000 renderers' sorting orders. The figure that matters is the ratio.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/engine/Player.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneObject.h"
#include "ui_widgets/UISort.h"

namespace {

// Both benchmarks report their items as iterations times this count, so the rates are per renderer
// set, not per pushed change.
constexpr int kBinders = 1'000;

void BM_SortMonitorPush1000(benchmark::State& state) {
    torvex::Player player;
    auto top = torvex::SceneObject::Create("Top");
    // The monitor sits on the same object as this renderer, whose order the loop changes as the
    // source of each push.
    auto source = top->AddComponent<torvex::Renderer>();
    auto monitor = top->AddComponent<vask::UISortRendererMonitor>();
    std::vector<torvex::Ref<torvex::SceneObject>> objects;
    for (int i = 0; i < kBinders; ++i) {
        auto o = torvex::SceneObject::Create("Binder");
        o->AddComponent<torvex::Renderer>();
        auto b = o->AddComponent<vask::UISortRendererBinder>();
        // Offsets cycle through 0, 1, 2, so the binders do not all end on the same order. The
        // plain loop uses the same pattern.
        b->mOffset = i % 3;
        monitor->Register(b.Get());
        objects.push_back(o);
    }
    int order = 0;
    for (auto _ : state) {
        // The order rises on each iteration, so the monitor's poll meets a new value each time.
        // Setting an equal value would leave no change to push.
        source->SetSortingOrder(++order);
        monitor->Update();
    }
    // The last binder has index 999 and 999 % 3 = 0, so its renderer must hold exactly the last
    // source order.
    if (objects.back()->GetComponent<torvex::Renderer>()->sortingOrder() != order + (kBinders - 1) % 3)
        state.SkipWithError("the last binder missed the change");
    state.SetItemsProcessed(state.iterations() * kBinders);
}
BENCHMARK(BM_SortMonitorPush1000);

void BM_PlainSortingOrders1000Baseline(benchmark::State& state) {
    torvex::Player player;
    std::vector<torvex::Ref<torvex::SceneObject>> objects;
    std::vector<torvex::Renderer*> renderers;
    std::vector<int> offsets;
    for (int i = 0; i < kBinders; ++i) {
        auto o = torvex::SceneObject::Create("Plain");
        renderers.push_back(o->AddComponent<torvex::Renderer>().Get());
        // Offsets are kept in an array, so the timed loop reads and adds one per renderer, as the
        // binders do.
        offsets.push_back(i % 3);
        objects.push_back(o);
    }
    int order = 0;
    for (auto _ : state) {
        ++order;
        for (int i = 0; i < kBinders; ++i) renderers[static_cast<size_t>(i)]->SetSortingOrder(order + offsets[static_cast<size_t>(i)]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBinders);
}
BENCHMARK(BM_PlainSortingOrders1000Baseline);

}  // namespace

BENCHMARK_MAIN();
