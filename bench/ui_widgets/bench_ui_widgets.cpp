// SpringLerp over a 1 s frame (1,000 inner steps) beside the closed form with one pow. The loop
// is what the interpolation is defined by; the ratio shows what it costs. One particle step of
// 1,000 live particles with every module on (a frame of a scene holding only the emitter)
// beside a plain loop integrating 1,000 positions and velocities.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/math/Curve.h"
#include "platform/engine/math/Vec.h"
#include "ui_widgets/UIMath.h"
#include "ui_widgets/UIParticle.h"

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

constexpr int kParticles = 1'000;

std::shared_ptr<vask::UIParticle::VarFloat> Two(float a, float b) {
    auto v = std::make_shared<vask::UIParticle::VarFloat>(a);
    v->style = vask::UIParticle::ValueStyle::RandomTwoConstants;
    v->max = b;
    return v;
}

void BM_ParticleStep1000AllModules(benchmark::State& state) {
    using P = vask::UIParticle;
    torvex::Player player;
    auto go = torvex::SceneObject::Create("fx");
    auto fx = go->AddComponent<P>();
    fx->SetMaxParticles(kParticles);
    fx->mStartLifeTime = std::make_shared<P::VarFloat>(1e9f);
    fx->SetGravityModifier(1.0f);
    fx->hasForceByLife = true;
    fx->forceByLife() = {Two(-1, 1), Two(-1, 1), Two(-1, 1)};
    fx->hasVelocityByLife = true;
    fx->velocityByLife() = {Two(-1, 1), Two(-1, 1), Two(-1, 1)};
    fx->hasLimitVelocityByLife = true;
    fx->limitVelocityByLife() = {Two(0, 5), Two(0, 5), Two(0, 5)};
    fx->SetLimitVelocityDampen(0.5f);
    fx->hasColorByLife = true;
    fx->mColorByLife = std::make_shared<P::VarColor>(torvex::Color(1, 1, 1, 1));
    fx->mColorByLife->style = P::ValueStyle::RandomTwoConstants;
    fx->hasSizeByLife = true;
    fx->mSizeByLife = Two(0.5f, 2.0f);
    fx->hasRotationByLife = true;
    fx->mRotationByLife = Two(-90, 90);
    fx->hasFrameAnimation = true;
    fx->SetTilesX(4);
    fx->mFrameOverLifeTime = std::make_shared<P::VarFloat>(0.0f);
    fx->mFrameOverLifeTime->style = P::ValueStyle::Curve;
    fx->mFrameOverLifeTime->minCurve = torvex::Curve::Linear(0, 0, 1, 3);
    fx->hasSwirl = true;
    fx->swirlRadius = 1e9f;
    fx->SetPlayOnAwake(false);
    player.Frame(1.0f / 60.0f);
    fx->Emit(kParticles, false);
    for (auto _ : state) {
        player.Frame(1.0f / 60.0f);  // the emitter's late step: one Simulate
        benchmark::ClobberMemory();
    }
    if (fx->particleCount() != kParticles) state.SkipWithError("particles died");
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleStep1000AllModules)->Unit(benchmark::kMicrosecond);

void BM_PlainIntegrate1000Baseline(benchmark::State& state) {
    std::vector<torvex::Vec3> position(kParticles), velocity(kParticles, torvex::Vec3{1, 2, 3});
    const float t = 1.0f / 60.0f;
    for (auto _ : state) {
        for (int i = 0; i < kParticles; ++i) {
            velocity[i].y -= t;
            position[i] = position[i] + velocity[i] * t;
        }
        benchmark::DoNotOptimize(position.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainIntegrate1000Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
