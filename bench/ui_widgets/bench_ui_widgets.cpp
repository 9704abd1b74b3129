// SpringLerp over a 1 s frame (1,000 inner steps) beside the closed form with one pow. The loop
// is what the interpolation is defined by; the ratio shows what it costs. One particle step of
// 1,000 live particles with every module on (a frame of a scene holding only the emitter)
// beside a plain loop integrating 1,000 positions and velocities. The mesh build of 1,000
// particles and the rebuild of a 500-point trail, each beside a plain loop writing as many
// vertices and triangles into the mesh builder.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/math/Curve.h"
#include "platform/engine/math/Vec.h"
#include "ui_widgets/UIMath.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "ui_widgets/UIParticle.h"
#include "ui_widgets/UITrail.h"

namespace {

// The inputs pass through DoNotOptimize on every iteration, so the compiler must treat them as
// changed and can neither work out the result in advance nor move the call out of the loop. The
// result goes through it too, or the call could be dropped as unused.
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
        // The time is capped at one second and rounded to whole steps of 1 ms: a dt of 1/60 gives
        // 16.67, so 17 steps, and the dt of 1 used here gives 1,000.
        const float steps = std::nearbyint(std::fmin(dt, 1.0f) * 1000.0f);
        // The share of the remaining distance covered by one step, here 9 * 0.001 = 0.009. The
        // clamp to 0..1 keeps the base of the power below from going negative.
        const float k = std::fmin(std::fmax(strength * 0.001f, 0.0f), 1.0f);
        // Each step leaves 1 - k of the distance, so n steps leave that factor to the power n.
        // Here 0.991 to the power 1,000 is about 0.00012, and v ends near 9.9988.
        float v = from + (to - from) * (1.0f - std::pow(1.0f - k, steps));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_SpringClosedFormPowBaseline);

// Serves as the particle limit, the emitted count and the baselines' loop length, so the emitter
// and the plain loops handle equal numbers.
constexpr int kParticles = 1'000;

// Makes a value with two bounds: the first goes in through the constructor, the second into max.
// Each call returns a new object, so the axes and modules set up with it share no state.
std::shared_ptr<vask::UIParticle::VarFloat> Two(float a, float b) {
    auto v = std::make_shared<vask::UIParticle::VarFloat>(a);
    v->style = vask::UIParticle::ValueStyle::RandomTwoConstants;
    v->max = b;
    return v;
}

// Switches the modules on, emits a full set of particles once and then times whole player frames.
// Nothing else is in the scene, so a frame is close to the cost of the emitter's step.
void BM_ParticleStep1000AllModules(benchmark::State& state) {
    using P = vask::UIParticle;
    torvex::Player player;
    auto go = torvex::SceneObject::Create("fx");
    auto fx = go->AddComponent<P>();
    fx->SetMaxParticles(kParticles);
    // A lifetime this long keeps the particles alive through any number of iterations. The count
    // check after the loop depends on it, as does the item rate.
    fx->mStartLifeTime = std::make_shared<P::VarFloat>(1e9f);
    fx->SetGravityModifier(1.0f);
    fx->hasForceByLife = true;
    // Each module takes a flag and its values; setting the values alone would leave the flag at
    // its default. The three entries are the axes, each with a random range of its own.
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
    // With this off, the Emit call below is the source of the particles, and the one frame before
    // it lets the component get past its start-up first.
    fx->SetPlayOnAwake(false);
    player.Frame(1.0f / 60.0f);
    fx->Emit(kParticles, false);
    for (auto _ : state) {
        player.Frame(1.0f / 60.0f);  // the emitter's late step: one Simulate
        benchmark::ClobberMemory();
    }
    // A particle lost on the way would make the later iterations cheaper and the rate per item
    // wrong, so the run is reported as an error.
    if (fx->particleCount() != kParticles) state.SkipWithError("particles died");
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleStep1000AllModules)->Unit(benchmark::kMicrosecond);

void BM_PlainIntegrate1000Baseline(benchmark::State& state) {
    std::vector<torvex::Vec3> position(kParticles), velocity(kParticles, torvex::Vec3{1, 2, 3});
    const float t = 1.0f / 60.0f;
    for (auto _ : state) {
        for (int i = 0; i < kParticles; ++i) {
            // Velocity changes first and the position then uses the new value: y starts at 2,
            // drops to about 1.983, and the first step moves the position by about 0.033.
            velocity[i].y -= t;
            position[i] = position[i] + velocity[i] * t;
        }
        // Handing over the pointer makes the array visible to the outside, and the clobber then
        // forces the writes to memory, so the compiler cannot discard the integration.
        benchmark::DoNotOptimize(position.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainIntegrate1000Baseline)->Unit(benchmark::kMicrosecond);

// Writes `steps` quads of four vertices and two triangles, as the particles do, from positions
// worked out beforehand.
void PlainQuads(benchmark::State& state, int vertsPerStep, int steps) {
    torvex::MeshBuilder vh;
    // Positions are filled in once, outside the timing, so the loop measures writing and not
    // working out. Vertex b + k has its own entry. The triangles reach b + 3, so vertsPerStep must
    // be at least 4.
    std::vector<torvex::Vec3> at(static_cast<size_t>(vertsPerStep * steps));
    for (size_t i = 0; i < at.size(); ++i) at[i] = {static_cast<float>(i), static_cast<float>(i % 7), 0};
    const torvex::Rgba8 white(255, 255, 255, 255);
    for (auto _ : state) {
        vh.Clear();
        // The index of the quad's first vertex. It starts again at 0 because the builder was just
        // cleared, and moves on by vertsPerStep: with 4, the third quad starts at 8.
        int b = 0;
        for (int q = 0; q < steps; ++q) {
            for (int k = 0; k < vertsPerStep; ++k) vh.AddVert(at[static_cast<size_t>(b + k)], white, {0.5f, 0.5f});
            vh.AddTriangle(b, b + 1, b + 2);
            vh.AddTriangle(b + 2, b + 3, b);
            b += vertsPerStep;
        }
        benchmark::DoNotOptimize(vh.vertices().data());
    }
}

// The mesh and trail benchmarks parent their graphic to this canvas and keep the returned
// reference for the whole run.
torvex::Ref<torvex::SceneObject> CanvasObject() {
    auto canvas = torvex::SceneObject::Create("Canvas");
    canvas->AddComponent<torvex::RectTransform>();
    canvas->AddComponent<torvex::Canvas>();
    return canvas;
}

void BM_ParticleMesh1000(benchmark::State& state) {
    using P = vask::UIParticle;
    torvex::Player player;
    auto canvas = CanvasObject();
    auto go = torvex::SceneObject::Create("fx");
    go->AddComponent<torvex::RectTransform>()->SetParent(canvas->transform(), false);
    auto fx = go->AddComponent<P>();
    fx->SetTexture(torvex::Texture2D::Create(8, 8));
    fx->SetMaxParticles(kParticles);
    fx->mStartLifeTime = std::make_shared<P::VarFloat>(1e9f);
    // A random start angle gives the particles different rotations, so the mesh build works on
    // turned quads.
    fx->mStartRotation = Two(0, 360);
    fx->SetPlayOnAwake(false);
    player.Frame(1.0f / 60.0f);
    fx->Emit(kParticles, false);
    // One more frame follows the emission, so the particles have been through a step before the
    // mesh is timed. The loop itself runs no frames and builds the same particles each time.
    player.Frame(1.0f / 60.0f);
    for (auto _ : state) {
        fx->SetVerticesDirty();
        fx->Rebuild(torvex::CanvasUpdate::PreRender);
        benchmark::DoNotOptimize(torvex::Graphic::SharedBuilder().vertices().data());
    }
    // The builder is shared between graphics and holds what was built last. No frame runs after
    // the loop, so this still reads the emitter's own mesh: 4 vertices for each of 1,000
    // particles.
    if (torvex::Graphic::SharedBuilder().currentVertCount() != 4 * kParticles) state.SkipWithError("not every quad");
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleMesh1000)->Unit(benchmark::kMicrosecond);

void BM_PlainQuads1000Baseline(benchmark::State& state) {
    PlainQuads(state, 4, kParticles);
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainQuads1000Baseline)->Unit(benchmark::kMicrosecond);

constexpr int kTrailPoints = 500;

void BM_TrailRebuild500(benchmark::State& state) {
    torvex::Player player;
    auto canvas = CanvasObject();
    auto go = torvex::SceneObject::Create("trail");
    auto rt = go->AddComponent<torvex::RectTransform>();
    rt->SetParent(canvas->transform(), false);
    auto trail = go->AddComponent<vask::UITrail>();
    trail->SetTexture(torvex::Texture2D::Create(8, 8));
    // A lifetime this long keeps the first points from expiring while the rest are laid down, one
    // frame at a time.
    trail->SetLifeTime(1e9f);
    trail->SetMinVertexDistance(0.5f);
    for (int i = 0; i < 3; ++i) player.Frame(1.0f / 60.0f);
    for (int i = 0; i < kTrailPoints; ++i) {
        // The object moves along a circle of radius 200 in steps of 0.02 radians, about 4 units a
        // frame. That is well over the minimum distance of 0.5, so each move is long enough to add
        // a point.
        const float a = static_cast<float>(i) * 0.02f;
        rt->SetLocalPosition({200.0f * std::cos(a), 200.0f * std::sin(a), 0});
        player.Frame(1.0f / 60.0f);
    }
    // Expects one point per move. A point left by the three frames before the moves, or a move
    // that added none, gives another count and fails the run.
    if (trail->trails().size() != static_cast<size_t>(kTrailPoints)) state.SkipWithError("points missing");
    for (auto _ : state) {
        trail->SetVerticesDirty();
        trail->Rebuild(torvex::CanvasUpdate::PreRender);
        benchmark::DoNotOptimize(torvex::Graphic::SharedBuilder().vertices().data());
    }
    state.SetItemsProcessed(state.iterations() * kTrailPoints);
}
BENCHMARK(BM_TrailRebuild500)->Unit(benchmark::kMicrosecond);

// A strip of `pairs` vertex pairs, two triangles between each pair and the one before.
void BM_PlainStrip500Baseline(benchmark::State& state) {
    torvex::MeshBuilder vh;
    // Two vertices open the strip and each of the 500 steps adds two, which makes 1,002. The last
    // step has j = 998 and reads entry j + 3 = 1,001, the final one.
    std::vector<torvex::Vec3> at(2 * kTrailPoints + 2);
    for (size_t i = 0; i < at.size(); ++i) at[i] = {static_cast<float>(i), static_cast<float>(i % 7), 0};
    const torvex::Rgba8 white(255, 255, 255, 255);
    for (auto _ : state) {
        vh.Clear();
        vh.AddVert(at[0], white, {0, 0});
        vh.AddVert(at[1], white, {0, 1});
        for (int j = 0; j <= 2 * kTrailPoints - 2; j += 2) {
            vh.AddVert(at[static_cast<size_t>(j + 2)], white, {0.5f, 0.0f});
            vh.AddVert(at[static_cast<size_t>(j + 3)], white, {0.5f, 1.0f});
            // The vertices j and j + 1 are the previous pair, j + 2 and j + 3 the new one. The
            // first step gives the triangles 0, 1, 3 and 3, 2, 0, which share the diagonal from 0
            // to 3.
            vh.AddTriangle(j, j + 1, j + 3);
            vh.AddTriangle(j + 3, j + 2, j);
        }
        benchmark::DoNotOptimize(vh.vertices().data());
    }
    state.SetItemsProcessed(state.iterations() * kTrailPoints);
}
BENCHMARK(BM_PlainStrip500Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
