// The audio mix of one 1/60 s frame at 48 kHz with 32 playing sources (44.1 kHz clips, so every
// sample is resampled), beside a plain multiply-add loop over the same samples into a stereo
// buffer of the same size. The figure that matters is the ratio.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/audio/Audio.h"

namespace {

constexpr int kSources = 32;
constexpr int kClipRate = 44100;
constexpr double kFrame = 1.0 / 60;
constexpr int kOutFrames = torvex::AudioMixer::kSampleRate / 60;

std::vector<torvex::Ref<torvex::AudioClip>> MakeClips() {
    std::vector<torvex::Ref<torvex::AudioClip>> clips;
    for (int s = 0; s < kSources; ++s) {
        auto clip = torvex::AudioClip::Create("tone", kClipRate, 1, kClipRate);
        std::vector<float> v(kClipRate);
        for (int i = 0; i < kClipRate; ++i)
            v[static_cast<std::size_t>(i)] = 0.03f * static_cast<float>(std::sin(0.01 * (s + 1) * i));
        clip->SetData(v, 0);
        clips.push_back(clip);
    }
    return clips;
}

void BM_AudioMix32Sources(benchmark::State& state) {
    torvex::Player player;
    torvex::SceneObject::Create("Listener")->AddComponent<torvex::AudioListener>();
    for (auto& clip : MakeClips()) {
        auto source = torvex::SceneObject::Create("Source")->AddComponent<torvex::AudioSource>();
        source->SetClip(clip);
        source->SetLoop(true);
        source->SetVolume(0.5f);
        source->Play();
    }
    for (auto _ : state) {
        torvex::AudioMixer::Mix(kFrame);
        benchmark::DoNotOptimize(torvex::AudioMixer::lastMix().data());
    }
    state.SetItemsProcessed(state.iterations() * kSources * kOutFrames);
}
BENCHMARK(BM_AudioMix32Sources);

// The baseline: each source's samples times a gain added into both channels, no resampling.
void BM_MultiplyAddBaseline(benchmark::State& state) {
    torvex::Player player;
    auto clips = MakeClips();
    std::vector<float> out(static_cast<std::size_t>(kOutFrames) * 2);
    int offset = 0;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (auto& clip : clips) {
            const float* s = clip->data().data() + offset;
            for (int i = 0; i < kOutFrames; ++i) {
                out[2 * static_cast<std::size_t>(i)] += s[i] * 0.5f;
                out[2 * static_cast<std::size_t>(i) + 1] += s[i] * 0.5f;
            }
        }
        offset = (offset + kOutFrames) % (kClipRate - kOutFrames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSources * kOutFrames);
}
BENCHMARK(BM_MultiplyAddBaseline);

}  // namespace

BENCHMARK_MAIN();
