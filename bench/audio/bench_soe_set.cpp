// Effect sets: a shortened one-shot (PlayOnce by name at speed 2 of a 100,000-frame clip: the
// samples read into the reusable buffer, the half-length clip made, filled, played and
// destroyed) beside copying the same 100,000 floats with memcpy; and a lookup by trimmed name
// beside the same lookup in a plain std::unordered_map, in the same run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/AssetManager.h"
#include "audio/AudioLibrary.h"
#include "audio/AudioManager.h"
#include "audio/SoeSet.h"
#include "audio/SoeSetPlayer.h"
#include "core/ENV.h"
#include "core/Main.h"
#include "core/ModuleStart.h"
#include "platform/device/AndroidTool.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/BundleBuilder.h"
#include "platform/engine/assets/WavCodec.h"
#include "support/PlayerFolders.h"
#include "support/SteppedPlayer.h"

namespace {

namespace fs = std::filesystem;
using torvex::AudioClip;
using torvex::Ref;

// The clip is mono, so this is also its sample count, and the memcpy baseline moves the same
// number of floats: 400,000 bytes.
constexpr int kFrames = 100000;

// A player with a packaged set holding one 100,000-frame clip, loaded.
struct PlayerSetup {
    fs::path root = testsupport::MakeTempRoot("vask_bench_soe_");
    std::unique_ptr<vask::test::SteppedPlayer> sp;
    Ref<vask::SoeSetPlayer> player;

    // Builds the whole chain on disk and in the player: wav and set description, bundle, managers,
    // then the loaded set. The static managers are reset first because the benchmark function can
    // be entered several times in one process.
    PlayerSetup() {
        sp = std::make_unique<vask::test::SteppedPlayer>();
        testsupport::PointPlayerFoldersAt(root);
        device::AndroidTool::Install();
        vask::ENV::Reset();
        vask::ENV::SetStreamAssetPath(std::nullopt);
        vask::AudioManager::ResetStatic();
        vask::AssetManager::ResetStatic();
        vask::ModuleStart::Reset();
        vask::AudioLibrary::Register();
        const fs::path src = root / "src";
        fs::create_directories(src);
        torvex::PcmData pcm;
        pcm.channels = 1;
        pcm.frequency = 48000;
        pcm.samples.assign(kFrames, 0.25f);
        const auto wav = torvex::WavCodec::Encode16(pcm);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // FromFolder reads the folder. The same holds for the description below.
        std::ofstream(src / "long.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                                                static_cast<std::streamsize>(wav.size()));
        std::ofstream(src / "soe_set_bench.data") << "class = \"SoeSet\"\nmClips = [@\"long\"]\n";
        // The bundle has to be in the packaged folder before LoadImmediate asks for it by the same
        // name.
        torvex::BundleBuilder::WriteFile(
            root / "packaged" / "soe_set_bench.torvex3d",
            torvex::BundleBuilder::Build(torvex::BundleBuilder::FromFolder(src, "soe_set_bench"), std::nullopt));
        torvex::SceneObject::Create("Listener")->AddComponent<torvex::AudioListener>();
        auto main = torvex::SceneObject::Create("Main");
        // Both components are added while the object is inactive and are then switched on
        // together.
        main->SetActive(false);
        main->AddComponent<vask::Main>();
        main->AddComponent<vask::AssetManager>();
        main->SetActive(true);
        // The listener and Main must exist before this frame, in which the audio module's start
        // looks for them.
        sp->Frame(1.0f / 60);
        auto o = torvex::SceneObject::Create("Soe");
        o->AddComponent<torvex::AudioSource>()->SetPlayOnAwake(false);
        player = o->AddComponent<vask::SoeSetPlayer>();
        // Success is not checked here; BM_PlayOnceSpeed2 tests the set and its first clip before
        // timing.
        player->LoadImmediate(std::string("soe_set_bench"));
    }
    // Goes in reverse: the reference is dropped and the player quits, the static managers are
    // reset while sp still exists, and the folder goes last.
    ~PlayerSetup() {
        player = nullptr;
        sp->player().Quit();
        vask::AudioManager::ResetStatic();
        vask::AssetManager::ResetStatic();
        vask::ModuleStart::Reset();
        vask::ENV::Reset();
        sp.reset();
        std::error_code ec;
        // The error_code form reports a failed delete without throwing; an exception leaving a
        // destructor would end the process.
        fs::remove_all(root, ec);
    }
};

void BM_PlayOnceSpeed2(benchmark::State& state) {
    PlayerSetup s;
    if (!s.player->soeSet() || !s.player->soeSet()->Get(0)) {
        state.SkipWithError("the set did not load");
        return;
    }
    s.player->speed = 2;
    // Built once outside the loop so that making the string is not timed.
    const std::optional<std::string> name = std::string("long");
    int n = 0;
    for (auto _ : state) {
        s.player->PlayOnce(name);
        // Stops the source on every 64th call so that one-shots do not pile up; the cost is spread
        // over 64 plays.
        if ((++n & 63) == 0) s.player->audio()->Stop();
    }
    benchmark::DoNotOptimize(s.player->samples().data());
}
BENCHMARK(BM_PlayOnceSpeed2);

void BM_MemcpyBaseline(benchmark::State& state) {
    std::vector<float> from(kFrames, 0.25f);
    std::vector<float> to(kFrames);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(float));
        benchmark::DoNotOptimize(to.data());
        // Together with DoNotOptimize this makes the copied floats count as observed; otherwise
        // the compiler could drop the memcpy.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyBaseline);

// 64 clips "atk_hit_NN" found as "hit_NN".
struct LookupSetup {
    // Members are initialised in declaration order, so the player exists before the set and the
    // clips are created. Keep it first.
    std::unique_ptr<vask::test::SteppedPlayer> sp = std::make_unique<vask::test::SteppedPlayer>();
    Ref<vask::SoeSet> set = torvex::DataObject::CreateInstance<vask::SoeSet>();
    std::vector<std::optional<std::string>> keys;
    std::unordered_map<std::string, Ref<AudioClip>> plain;
    LookupSetup() {
        set->mNamePart = 1;
        // A power of two, so the benchmarks can cycle through the keys with & 63. Each clip goes
        // into both the set and the plain map, which makes both lookups return the same object.
        for (int i = 0; i < 64; ++i) {
            auto c = AudioClip::Create("atk_hit_" + std::to_string(i), 4, 1, 48000);
            set->mClips.push_back(c);
            keys.emplace_back("hit_" + std::to_string(i));
            plain[*keys.back()] = c;
        }
    }
};

void BM_SoeSetLookupByTrimmedName(benchmark::State& state) {
    LookupSetup s;
    std::size_t i = 0;
    for (auto _ : state) {
        // After key 63 the mask returns to key 0, so the lookups rotate over the whole set instead
        // of repeating one name.
        benchmark::DoNotOptimize(s.set->Get(s.keys[i++ & 63]).Get());
    }
}
BENCHMARK(BM_SoeSetLookupByTrimmedName);

void BM_UnorderedMapLookupBaseline(benchmark::State& state) {
    LookupSetup s;
    std::size_t i = 0;
    for (auto _ : state) {
        // The key is already the trimmed name and is present in the map, so this times a bare
        // successful hash lookup.
        auto it = s.plain.find(*s.keys[i++ & 63]);
        benchmark::DoNotOptimize(it == s.plain.end() ? nullptr : it->second.Get());
    }
}
BENCHMARK(BM_UnorderedMapLookupBaseline);

}  // namespace
BENCHMARK_MAIN();
