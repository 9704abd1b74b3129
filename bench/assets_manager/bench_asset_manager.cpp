// The asset manager's per-frame step with 20,000 registered assets and 1,000 queued loads, and a
// level-80 release over 10,000 unheld assets. The step is read as a share of a 16.7 ms frame (its
// plain loop over the same assets is a floor, not a like-for-like baseline); the release sits beside
// a loop that destroys the same assets' objects. Reported in microseconds per step or release.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <memory>
#include <string>

#include "assets/AssetManager.h"
#include "assets/CatalogueFormat.h"
#include "core/ENV.h"
#include "platform/device/AndroidTool.h"
#include "platform/engine/Application.h"
#include "platform/engine/Player.h"
#include "platform/engine/assets/BuiltinResources.h"

namespace {

namespace fs = std::filesystem;
using vask::AssetManager;

constexpr int kRegistered = 20000;
constexpr int kQueued = 1000;
constexpr int kUnheld = 10000;

std::string Name(int i) { return "a" + std::to_string(i); }

// A player, fresh folders and a packaged catalogue of `count` records; every asset created, and
// with `loaded` loaded from a small in-package resource (and held by nobody).
void Setup(int count, bool loaded = false) {
    static auto* player = new torvex::Player();
    (void)player;
    static const fs::path root = fs::temp_directory_path() / ("vask_bench_assets_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "packaged");
    torvex::Application::SetPersistentDataPath((root / "persistent").string());
    torvex::Application::SetTemporaryCachePath((root / "cache").string());
    torvex::Application::SetPackagedFilesPath((root / "packaged").string());
    torvex::BuiltinResources::SetRoot((root / "Resources").string());
    device::AndroidTool::Install();
    vask::ENV::Reset();
    AssetManager::ResetStatic();
    vask::AssetTreeData tree;
    tree.subs = {""};
    for (int i = 0; i < count; ++i) tree.assets.push_back(vask::AssetMeta::Make(Name(i), 0));
    fs::create_directories(root / "Resources" / "Data");
    std::ofstream(root / "Resources" / "Data" / "dat_asset_tree.json") << vask::CatalogueFormat::WriteTree(tree);
    AssetManager::InitCatalogue();
    for (int i = 0; i < count; ++i) {
        if (!loaded) {
            AssetManager::CreateAsset(Name(i));
            continue;
        }
        const fs::path file = root / "Resources" / (AssetManager::GetInPath(std::string_view(Name(i))) + ".txt");
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        AssetManager::LoadAsset(Name(i));
    }
    AssetManager::releaseInterval = 0;
}

// Tops the loading list back up to kQueued entries.
void Queue() {
    static int next = 0;
    for (int guard = 0; AssetManager::loadingCount() < kQueued && guard < kRegistered; ++guard)
        AssetManager::LoadAssetAsync(Name(next++ % kRegistered));
}

void BM_FrameStep(benchmark::State& state) {
    Setup(kRegistered);
    int queued = kQueued;
    for (auto _ : state) {
        state.PauseTiming();
        Queue();
        queued = std::min(queued, AssetManager::loadingCount());
        state.ResumeTiming();
        AssetManager::FrameStep();
    }
    // Each name is queued once, so the run stays short enough for the list to stay full.
    state.counters["queued_min"] = queued;
    state.counters["registered"] = static_cast<double>(AssetManager::assets().size());
}
BENCHMARK(BM_FrameStep)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// Baseline: one read of every registered asset's state, as a plain loop.
void BM_FrameStepBaselineLoop(benchmark::State& state) {
    Setup(kRegistered);
    Queue();
    for (auto _ : state) {
        int done = 0;
        for (const auto& a : AssetManager::assets()) done += a->status() == vask::Asset::STATUS_DONE ? 1 : 0;
        benchmark::DoNotOptimize(done);
    }
}
BENCHMARK(BM_FrameStepBaselineLoop)->Unit(benchmark::kMicrosecond);

void BM_Release80(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Setup(kUnheld, true);
        state.ResumeTiming();
        AssetManager::ReleaseAsset(80);
    }
    int done = 0;
    for (const auto& a : AssetManager::assets()) done += a->status() == vask::Asset::STATUS_DONE ? 1 : 0;
    state.counters["still_loaded"] = done;
}
BENCHMARK(BM_Release80)->Unit(benchmark::kMicrosecond)->Iterations(20);

// Baseline: the same 10,000 unheld assets' objects destroyed in a plain loop, nothing else done.
void BM_Release80BaselineLoop(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Setup(kUnheld, true);
        state.ResumeTiming();
        int freed = 0;
        for (const auto& a : AssetManager::assets()) {
            if (a->hasRefer()) continue;
            if (torvex::Ref<torvex::Object> res = a->res(); res != nullptr) {
                torvex::DestroyImmediate(res);
                ++freed;
            }
        }
        benchmark::DoNotOptimize(freed);
    }
}
BENCHMARK(BM_Release80BaselineLoop)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
