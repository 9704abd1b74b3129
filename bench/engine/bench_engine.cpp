// One player frame over N enabled components with an empty Update, beside a plain loop of N
// virtual calls on the same kind of objects; and a name lookup among 40,000 scene objects
// through the name index, beside the walk over the whole object table that it replaced. The
// figures that matter are the ratios.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"

namespace {

class Empty : public torvex::ScriptComponent {
public:
    void Update() override {}
};

// The baseline: the same call through the same vtable slot, without the engine around it.
void BM_PlainVirtualLoop(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<torvex::ScriptComponent>> owned;
    std::vector<torvex::ScriptComponent*> list;
    for (int i = 0; i < n; ++i) {
        owned.push_back(std::make_shared<Empty>());
        list.push_back(owned.back().get());
    }
    for (auto _ : state) {
        for (torvex::ScriptComponent* c : list) c->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(1'000)->Arg(10'000)->Arg(100'000);

void BM_PlayerFrame(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    torvex::Player player;
    for (int i = 0; i < n; ++i) torvex::SceneObject::Create("o")->AddComponent<Empty>();
    player.Frame(0.02f);  // the starts
    for (auto _ : state) {
        player.Frame(0.02f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlayerFrame)->Arg(1'000)->Arg(10'000)->Arg(100'000);

constexpr int kLookupObjects = 40'000;

// 40,000 active scene objects named "o0".."o39999" (each with its transform in the table).
void MakeNamedObjects() {
    for (int i = 0; i < kLookupObjects; ++i) torvex::SceneObject::Create("o" + std::to_string(i));
}

// The name looked up: the last object made, the far end of a walk.
const std::string kLastName = "o" + std::to_string(kLookupObjects - 1);

void BM_FindByName_Indexed(benchmark::State& state) {
    torvex::Player player;
    MakeNamedObjects();
    for (auto _ : state) {
        auto found = torvex::SceneObject::Find(kLastName);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindByName_Indexed);

// The baseline: the walk over every object of the table that a lookup did before the index.
void BM_FindByName_TableWalk(benchmark::State& state) {
    torvex::Player player;
    MakeNamedObjects();
    for (auto _ : state) {
        torvex::Ref<torvex::SceneObject> found;
        torvex::ObjectTable::ForEach([&](torvex::Object& o) {
            if (found) return;
            auto* so = dynamic_cast<torvex::SceneObject*>(&o);
            if (so && so->activeInHierarchy() && so->name() == kLastName) found = torvex::Ref<torvex::SceneObject>(so);
        });
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindByName_TableWalk);

}  // namespace

BENCHMARK_MAIN();
