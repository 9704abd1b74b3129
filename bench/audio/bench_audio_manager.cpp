// An effect through the audio module (PlaySoe(clip): mute, repeat guard, volume floor, the
// remembered listener and source checked, the pitch set, the one-shot played) beside the same
// one-shot played straight on the effect source, in the same run. Both alternate two clips (so
// the repeat guard lets every call through) and drop the one-shots every 1,024 calls.

#include <benchmark/benchmark.h>

#include <memory>

#include "audio/AudioLibrary.h"
#include "audio/AudioManager.h"
#include "core/Main.h"
#include "core/ModuleStart.h"
#include "platform/corelib/Clock.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"

namespace {

struct Setup {
    std::shared_ptr<corelib::FakeClock> clock = std::make_shared<corelib::FakeClock>();
    std::shared_ptr<corelib::Clock> previous = corelib::Clock::Install(clock);
    std::unique_ptr<torvex::Player> player = std::make_unique<torvex::Player>();
    torvex::Ref<torvex::AudioClip> clips[2] = {torvex::AudioClip::Create("click", 4800, 1, 48000),
                                               torvex::AudioClip::Create("pop", 4800, 1, 48000)};

    Setup() {
        vask::AudioManager::ResetStatic();
        vask::ModuleStart::Reset();
        vask::AudioLibrary::Register();
        torvex::SceneObject::Create("Listener")->AddComponent<torvex::AudioListener>();
        torvex::SceneObject::Create("Main")->AddComponent<vask::Main>();
        player->Frame(1.0f / 60);  // the module's start finds the listener and the sources
    }
    ~Setup() {
        vask::AudioManager::ResetStatic();
        vask::ModuleStart::Reset();
        player.reset();
        corelib::Clock::Install(previous);
    }
};

// Calls play(clip, source) per iteration, the two clips in turn, dropping the one-shots now and
// then.
template <class Play>
void Run(benchmark::State& state, Play play) {
    Setup s;
    torvex::AudioSource* source = vask::AudioManager::soeSource().Get();
    if (!source) {
        state.SkipWithError("no effect source");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        play(s.clips[n & 1], *source);
        if ((++n & 1023) == 0) source->Stop();
    }
    if (n % 1024 != 0 && source->oneShotCount() != n % 1024) state.SkipWithError("a call played nothing");
}

void BM_PlaySoeClip(benchmark::State& state) {
    Run(state, [](const torvex::Ref<torvex::AudioClip>& clip, torvex::AudioSource&) {
        vask::AudioManager::PlaySoe(clip);
    });
}
BENCHMARK(BM_PlaySoeClip);

void BM_PlayOneShotBaseline(benchmark::State& state) {
    Run(state, [](const torvex::Ref<torvex::AudioClip>& clip, torvex::AudioSource& source) {
        source.PlayOneShot(clip, 1.0f);
    });
}
BENCHMARK(BM_PlayOneShotBaseline);

}  // namespace

BENCHMARK_MAIN();
