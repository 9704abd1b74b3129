// Resolving names against the catalogue (current sub-pack first, then the base) beside the same
// two probes in plain std::unordered_maps, with the same shared_ptr copy of the hit, in the same run.
//
// 20,000 base records, two sub-packs of 2,000 records each ("a" selected); 100,000 names per
// iteration: a third in the selected sub-pack, a half only in the base, the rest unknown.
//
// Also the catalogue file's load and parse into records beside RapidJSON reading the same file
// into the same records.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/AssetManager.h"
#include "assets/CatalogueFormat.h"
#include "platform/engine/Application.h"
#include "platform/engine/assets/BuiltinResources.h"

namespace {

constexpr int kBase = 20000;
constexpr int kSub = 2000;
constexpr int kNames = 100000;

std::string Name(int i) { return "prefab_unit_" + std::to_string(i); }

// The data shared by the benchmarks: the catalogue file for the two parsers, and the loaded
// catalogue, plain maps and list of names for the two lookups.
struct World {
    std::string treeFile;
    std::vector<std::string> names;
    std::unordered_map<std::string, std::shared_ptr<vask::AssetMeta>> plainSub, plainBase;

    World() {
        namespace fs = std::filesystem;
        // The folders and the resource root must be set before InitCatalogue below, which loads
        // the catalogue from them.
        const fs::path root = fs::temp_directory_path() / "vask_bench_assets";
        fs::create_directories(root / "Resources" / "Data");
        torvex::Application::SetPersistentDataPath((root / "persistent").string());
        torvex::Application::SetTemporaryCachePath((root / "cache").string());
        torvex::BuiltinResources::SetRoot((root / "Resources").string());
        vask::AssetTreeData tree;
        // The position in subs is the number given to Make: 0 for the base, 1 for "a", 2 for "b".
        tree.subs = {"", "a", "b"};
        for (int i = 0; i < kBase; ++i) tree.assets.push_back(vask::AssetMeta::Make(Name(i), 0));
        // The highest number is 1999 * 7 + 2 = 13995, below kBase, so each sub-pack name also
        // exists in the base and the lookup order decides which record wins. "a" takes the numbers
        // with remainder 1 modulo 7 and "b" those with remainder 2, so the two share no name.
        for (int s = 1; s <= 2; ++s)
            for (int i = 0; i < kSub; ++i) tree.assets.push_back(vask::AssetMeta::Make(Name(i * 7 + s), s));
        treeFile = (root / "Resources" / "Data" / "dat_asset_tree.json").string();
        std::ofstream(treeFile) << vask::CatalogueFormat::WriteTree(tree);
        vask::AssetManager::InitCatalogue();
        vask::AssetManager::SetSub("a");
        // The plain maps are filled from the loaded catalogue and hold the very same records, so
        // both lookups end at the same objects.
        for (const auto& m : vask::AssetManager::assetMetas()[0].records()) plainBase.emplace(m->name, m);
        for (const auto& m : vask::AssetManager::assetMetas()[1].records()) plainSub.emplace(m->name, m);
        // The fixed seed gives the same names in the same order on every run, which keeps results
        // comparable.
        std::mt19937 rng(7);
        for (int i = 0; i < kNames; ++i) {
            // Of the six values, 0 and 1 pick from "a", 2 to 4 from the base and 5 an unknown
            // name. The base draw covers all base numbers, so about one in ten of those names is
            // also in "a" and is found there.
            const int r = static_cast<int>(rng() % 6);
            if (r < 2) names.push_back(Name(static_cast<int>(rng() % kSub) * 7 + 1));  // in "a"
            else if (r < 5) names.push_back(Name(static_cast<int>(rng() % kBase)));  // base
            else names.push_back("missing_" + std::to_string(rng() % 100000));
        }
    }
};

// Built on the first call. The benchmarks call it before their timed loops, so the set-up is not
// measured.
World& W() {
    static World w;
    return w;
}

void BM_Catalogue_GetAssetMeta(benchmark::State& state) {
    World& w = W();
    for (auto _ : state) {
        std::size_t found = 0;
        // Counting the hits gives the loop a result that DoNotOptimize can keep alive; otherwise
        // the lookups could be removed.
        for (const auto& n : w.names) found += vask::AssetManager::GetAssetMeta(n) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    // Each iteration makes kNames lookups, and the inverted rate is time per lookup: 10 iterations
    // in 0.1 s are 1,000,000 lookups, so 100 ns each.
    state.counters["ns_per_lookup"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kNames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Baseline_UnorderedMap(benchmark::State& state) {
    World& w = W();
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& n : w.names) {
            // Made anew for each name, so every hit pays for one reference count up and one down.
            // Unknown names pay for both probes.
            std::shared_ptr<vask::AssetMeta> hit;
            if (auto it = w.plainSub.find(n); it != w.plainSub.end())
                hit = it->second;
            else if (auto jt = w.plainBase.find(n); jt != w.plainBase.end())
                hit = jt->second;
            found += hit != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["ns_per_lookup"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kNames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_CatalogueLoadAndParse(benchmark::State& state) {
    World& w = W();
    std::size_t records = 0;
    for (auto _ : state) {
        // The file is read inside the timed loop here and in the baseline, so both figures include
        // the same reading cost.
        const std::string text = ReadAll(w.treeFile);
        vask::AssetTreeData tree = vask::CatalogueFormat::ParseTree(text);
        records = tree.assets.size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(records);
}

// The same file read, parsed by RapidJSON's DOM and turned into the same records.
void BM_RapidJsonCatalogueBaseline(benchmark::State& state) {
    World& w = W();
    // The order must match the fields array below, as one index picks the JSON name and the member
    // it fills: index 2 is "crc" and m->crc.
    static const char* const kNumbers[] = {"size", "ver", "crc", "tag", "sub", "bundleSize", "mark"};
    std::size_t records = 0;
    for (auto _ : state) {
        const std::string text = ReadAll(w.treeFile);
        rapidjson::Document d;
        d.Parse(text.c_str(), text.size());
        std::vector<vask::AssetMetaPtr> assets;
        const auto& list = d["assets"];
        assets.reserve(list.Size());
        for (const auto& e : list.GetArray()) {
            auto m = vask::AssetMeta::Make(e["name"].GetString());
            // A record without a path gets -1, whereas the numbers below fall back to 0 when they
            // are absent or not integers.
            m->path = e.HasMember("path") ? e["path"].GetInt() : -1;
            int32_t* fields[] = {&m->size, &m->ver, &m->crc, &m->tag, &m->sub, &m->bundleSize, &m->mark};
            for (int i = 0; i < 7; ++i) {
                auto it = e.FindMember(kNumbers[i]);
                *fields[i] = it != e.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : 0;
            }
            assets.push_back(std::move(m));
        }
        records = assets.size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(records);
}

}  // namespace

BENCHMARK(BM_CatalogueLoadAndParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonCatalogueBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Catalogue_GetAssetMeta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_UnorderedMap)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
