// SpringLerp over a 1 s frame (1,000 inner steps) beside the closed form with one pow. The loop
// is what the interpolation is defined by; the ratio shows what it costs.

#include <benchmark/benchmark.h>

#include <cmath>

#include "ui_widgets/UIMath.h"

namespace {

void BM_SpringLerp1s(benchmark::State& state) {
    float from = 0.0f;
    float to = 10.0f;
    float strength = 9.0f;
    float dt = 1.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(from);
        benchmark::DoNotOptimize(to);
        benchmark::DoNotOptimize(strength);
        benchmark::DoNotOptimize(dt);
        float v = vask::UIMath::SpringLerp(from, to, strength, dt);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_SpringLerp1s);

void BM_SpringClosedFormPowBaseline(benchmark::State& state) {
    float from = 0.0f;
    float to = 10.0f;
    float strength = 9.0f;
    float dt = 1.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(from);
        benchmark::DoNotOptimize(to);
        benchmark::DoNotOptimize(strength);
        benchmark::DoNotOptimize(dt);
        const float steps = std::nearbyint(std::fmin(dt, 1.0f) * 1000.0f);
        const float k = std::fmin(std::fmax(strength * 0.001f, 0.0f), 1.0f);
        float v = from + (to - from) * (1.0f - std::pow(1.0f - k, steps));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_SpringClosedFormPowBaseline);

}  // namespace

BENCHMARK_MAIN();
