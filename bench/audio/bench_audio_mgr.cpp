// A free-source play of AudioMgr ("PlayAudio" by name: the gate, the clip from audioDic, the
// search for a finished source among the ones it added, then loop, clip, volume and the start)
// beside the same play on a source the caller gives, in the same run. Busy sources (looping ones
// from earlier plays, N of them) make the search longer; every iteration stops what it played, so
// the next one finds it again.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "audio/AudioMgr.h"
#include "platform/corelib/Clock.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"

namespace {

struct Setup {
    std::shared_ptr<corelib::FakeClock> clock = std::make_shared<corelib::FakeClock>();
    std::shared_ptr<corelib::Clock> previous = corelib::Clock::Install(clock);
    std::unique_ptr<torvex::Player> player = std::make_unique<torvex::Player>();
    vask::AudioMgr* mgr = nullptr;
    const std::optional<std::string> name = std::string("click");

    explicit Setup(int busy) {
        auto m = torvex::SceneObject::Create("Main")->AddComponent<vask::AudioMgr>();
        m->RegisterInstance();
        m->SetIsMute(true);
        m->audioDic["click"] = torvex::AudioClip::Create("click", 4800, 1, 48000);
        m->audioDic["loop"] = torvex::AudioClip::Create("loop", 4800, 1, 48000);
        for (int i = 0; i < busy; ++i) m->PlayAudio(std::string("loop"), true);
        mgr = m.Get();
    }
    ~Setup() {
        player.reset();
        corelib::Clock::Install(previous);
    }
};

void BM_AudioMgrFreeSourcePlay(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    const std::size_t sources = s.mgr->sceneObject()->GetComponents<torvex::AudioSource>().size();
    for (auto _ : state) {
        auto source = s.mgr->PlayAudio(s.name, false);
        benchmark::DoNotOptimize(source.Get());
        source->Stop();
    }
    // The finished source was taken again every time: one source more than before the loop.
    if (s.mgr->sceneObject()->GetComponents<torvex::AudioSource>().size() != sources + 1)
        state.SkipWithError("a play added a source");
}
BENCHMARK(BM_AudioMgrFreeSourcePlay)->Arg(0)->Arg(100);

void BM_AudioMgrGivenSourceBaseline(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    auto source = s.mgr->sceneObject()->AddComponent<torvex::AudioSource>();
    for (auto _ : state) {
        s.mgr->PlayAudio(source, s.name, false);
        benchmark::DoNotOptimize(source.Get());
        source->Stop();
    }
}
BENCHMARK(BM_AudioMgrGivenSourceBaseline)->Arg(0)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
