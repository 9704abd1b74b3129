// One player frame over 10,000 enabled components with an empty Update, beside a plain loop of
// 10,000 virtual calls on the same kind of objects. The figure that matters is the ratio.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"

namespace {

constexpr int kComponents = 10'000;

class Empty : public torvex::ScriptComponent {
public:
    void Update() override {}
};

// The baseline: the same call through the same vtable slot, without the engine around it.
void BM_PlainVirtualLoop(benchmark::State& state) {
    std::vector<std::shared_ptr<torvex::ScriptComponent>> owned;
    std::vector<torvex::ScriptComponent*> list;
    for (int i = 0; i < kComponents; ++i) {
        owned.push_back(std::make_shared<Empty>());
        list.push_back(owned.back().get());
    }
    for (auto _ : state) {
        for (torvex::ScriptComponent* c : list) c->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_PlainVirtualLoop);

void BM_PlayerFrame(benchmark::State& state) {
    torvex::Player player;
    for (int i = 0; i < kComponents; ++i) torvex::SceneObject::Create("o")->AddComponent<Empty>();
    player.Frame(0.02f);  // the starts
    for (auto _ : state) {
        player.Frame(0.02f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_PlayerFrame);

}  // namespace

BENCHMARK_MAIN();
