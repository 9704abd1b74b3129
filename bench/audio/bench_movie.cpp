// The per-frame step of 100 playing movies (each video player's advance and its movie player's
// step, looping clips with a loop point now and then) beside a plain loop that advances 100
// frame counters the same way, in the same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/AudioLibrary.h"
#include "audio/MoviePlayer.h"
#include "core/ModuleStart.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"

namespace {

constexpr int kMovies = 100;
constexpr float kFrame = 1.0f / 60;

void BM_MovieStep100(benchmark::State& state) {
    torvex::Player player;
    vask::ModuleStart::Reset();
    vask::AudioLibrary::Register();
    auto clip = torvex::VideoClip::Create("movie", 90, 30.0);
    std::vector<torvex::Ref<torvex::VideoPlayer>> videos;
    std::vector<torvex::Ref<vask::MoviePlayer>> movies;
    for (int i = 0; i < kMovies; ++i) {
        auto go = torvex::SceneObject::Create("Movie");
        go->SetActive(false);
        auto v = go->AddComponent<torvex::VideoPlayer>();
        v->SetClip(clip);
        movies.push_back(go->AddComponent<vask::MoviePlayer>());
        videos.push_back(v);
        go->SetActive(true);
    }
    player.Frame(kFrame);  // the start phase; the deltas of the step are this frame's
    player.Frame(kFrame);
    for (auto _ : state) {
        for (int i = 0; i < kMovies; ++i) {
            videos[static_cast<std::size_t>(i)]->Update();
            movies[static_cast<std::size_t>(i)]->Update();
        }
    }
    if (!videos[0]->isPlaying()) state.SkipWithError("the movies do not play");
    state.SetItemsProcessed(state.iterations() * kMovies);
    vask::ModuleStart::Reset();
}
BENCHMARK(BM_MovieStep100);

// The baseline: 100 playheads moved on by the frame time, their frame index taken and wrapped
// at the clip's end.
void BM_FrameCounters100Baseline(benchmark::State& state) {
    struct Counter {
        double time = 0;
        long long frame = 0;
        int loops = 0;
    };
    std::vector<Counter> counters(kMovies);
    const double length = 3.0;
    const double rate = 30.0;
    for (auto _ : state) {
        for (Counter& c : counters) {
            c.time += kFrame;
            if (c.time >= length) {
                c.time = std::fmod(c.time, length);
                ++c.loops;
            }
            c.frame = static_cast<long long>(std::floor(c.time * rate));
        }
        benchmark::DoNotOptimize(counters.data());
    }
    state.SetItemsProcessed(state.iterations() * kMovies);
}
BENCHMARK(BM_FrameCounters100Baseline);

}  // namespace

BENCHMARK_MAIN();
