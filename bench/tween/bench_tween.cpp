// One frame over 10,000 running move tweens beside a plain loop that writes the same eased
// positions, and the 32 curves through the library beside the same formulas written inline.
// The figures that matter are the ratios.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

namespace {

// Compares the tween library with hand-written loops at two levels: whole frames that move many
// objects, and single curve evaluations. Both frame benchmarks move objects from the origin to the
// same end points with the same step, and both curve benchmarks sum the same samples. Each pair
// must keep equal counts, inputs and curve numbers, or its ratio means nothing.
constexpr int kTweens = 10'000;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kSeconds = 1e6f;  // long enough never to end

// MoveTo takes names and values of mixed types in one list, so a vector has to be wrapped with its
// type.
corelib::Value V(torvex::Vec3 v) { return corelib::Value::FromStruct(corelib::Type::Of<torvex::Vec3>(), v); }

void BM_TweenFrame10000Moves(benchmark::State& state) {
    torvex::Player player;
    tween::Register();
    for (int i = 0; i < kTweens; ++i) {
        auto o = torvex::SceneObject::Create("o");
        // Arguments alternate name and value. Curve 1 is the quadratic ease-out that the baseline
        // writes by hand as outQuad.
        tween::MoveTo(o.Get(), {"value", V({static_cast<float>(i), 1, 2}), "seconds", static_cast<double>(kSeconds),
                                "curve", 1.0, "localspace", true});
    }
    // One frame runs before timing so that first-frame work stays out of the measurement; the
    // baseline does the same.
    player.Frame(kDt);
    for (auto _ : state) {
        player.Frame(kDt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_TweenFrame10000Moves);

void BM_PlainEasedMoveLoopBaseline(benchmark::State& state) {
    torvex::Player player;
    std::vector<torvex::Transform*> objects;
    std::vector<torvex::Vec3> ends;
    for (int i = 0; i < kTweens; ++i) {
        // Only the raw transform is kept, so the scene has to hold the object alive while the loop
        // runs.
        objects.push_back(torvex::SceneObject::Create("o")->transform());
        ends.push_back({static_cast<float>(i), 1, 2});
    }
    player.Frame(kDt);
    float elapsed = 0;
    const torvex::Vec3 start{};
    for (auto _ : state) {
        elapsed += kDt;
        // Progress is the same for each object, so it is computed once per frame: after 60 frames
        // it is about 0.000001.
        const float p = elapsed / kSeconds;
        for (size_t i = 0; i < objects.size(); ++i) {
            const torvex::Vec3 e = ends[i];
            // Here c is the end value, while in Inline it is the change. With p = 0.5, b = 0 and c
            // = 2 the result is 1.5.
            auto outQuad = [p](float b, float c) { return -(c - b) * p * (p - 2.0f) + b; };
            objects[i]->SetLocalPosition({outQuad(start.x, e.x), outQuad(start.y, e.y), outQuad(start.z, e.z)});
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_PlainEasedMoveLoopBaseline);

// Samples run from 0 to 63/64, so progress 1 is never tested.
constexpr int kSamples = 64;

void BM_AllCurvesThroughTheLibrary(benchmark::State& state) {
    float sink = 0;
    for (auto _ : state) {
        for (int type = 0; type <= tween::kLastCurve; ++type) {
            // The lookup happens once per curve, so the inner loop mostly measures calls through
            // the pointer. The arguments 2 and 10 are start and end, matching start 2 and change 8
            // in Inline.
            tween::CurveFn f = tween::Curve(type);
            for (int i = 0; i < kSamples; ++i) sink += f(2.0f, 10.0f, static_cast<float>(i) / kSamples);
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * (tween::kLastCurve + 1) * kSamples);
}
BENCHMARK(BM_AllCurvesThroughTheLibrary);

// The same formulas, inline, start 2 and change 8.
float Inline(int type, float t) {
    constexpr float b = 2.0f, c = 8.0f, pi = 3.14159274f;
    // The in-out curves work on doubled progress: u below 1 is the first half, and the second half
    // uses u - 1 or w2.
    const float u = t * 2.0f;
    // Four parabola arcs, each touching 1 at its ends except at the start. For v = 0.5 the second
    // arc applies: 7.5625 * (0.5 - 0.5455)² + 0.75 = 0.7656.
    auto bounce = [](float v) {
        if (v < 1.0f / 2.75f) return 7.5625f * v * v;
        if (v < 2.0f / 2.75f) return 7.5625f * (v - 1.5f / 2.75f) * (v - 1.5f / 2.75f) + 0.75f;
        // This limit is compared in double, unlike the two above, so a value right at the edge may
        // take a different arc than a float test would choose.
        if (static_cast<double>(v) < 2.5 / 2.75) return 7.5625f * (v - 2.25f / 2.75f) * (v - 2.25f / 2.75f) + 0.9375f;
        return 7.5625f * (v - 2.625f / 2.75f) * (v - 2.625f / 2.75f) + 0.984375f;
    };
    // A sine of period 0.3 shifted by a quarter period: 0 at v = 0.075 and 1 at v = 0.15.
    auto wave = [pi](float v) { return std::sin((v - 0.075f) * 2.0f * pi / 0.3f); };
    // w and w2 run from -1 to 0, which lets the ease-out forms reuse the ease-in powers. s sets
    // how far the back curves overshoot.
    const float s = 1.70158f, s2 = s * 1.525f, w = t - 1.0f, w2 = u - 2.0f;
    switch (type) {
        case 0: return c * t * t + b;
        case 1: return -c * t * (t - 2) + b;
        // Both halves meet at the middle: at u = 1 the second form gives 4 + 2 = 6, halfway from 2
        // to 10.
        case 2: return u < 1 ? c * 0.5f * u * u + b : -c * 0.5f * ((u - 1) * (u - 3) - 1) + b;
        case 3: return c * t * t * t + b;
        case 4: return c * (w * w * w + 1) + b;
        case 5: return u < 1 ? c * 0.5f * u * u * u + b : c * 0.5f * (w2 * w2 * w2 + 2) + b;
        case 6: return c * t * t * t * t + b;
        case 7: return -c * (w * w * w * w - 1) + b;
        case 8: return u < 1 ? c * 0.5f * u * u * u * u + b : -c * 0.5f * (w2 * w2 * w2 * w2 - 2) + b;
        case 9: return c * t * t * t * t * t + b;
        case 10: return c * (w * w * w * w * w + 1) + b;
        case 11: return u < 1 ? c * 0.5f * u * u * u * u * u + b : c * 0.5f * (w2 * w2 * w2 * w2 * w2 + 2) + b;
        case 12: return -c * std::cos(t * pi / 2) + c + b;
        case 13: return c * std::sin(t * pi / 2) + b;
        case 14: return -c * 0.5f * (std::cos(pi * t) - 1) + b;
        // No end point is forced here: at t = 0 the result is 2 + 8/1024, slightly above the
        // start.
        case 15: return c * std::pow(2.0f, 10 * w) + b;
        case 16: return c * (1 - std::pow(2.0f, -10 * t)) + b;
        case 17: return u < 1 ? c * 0.5f * std::pow(2.0f, 10 * (u - 1)) + b : c * 0.5f * (2 - std::pow(2.0f, -10 * (u - 1))) + b;
        // The root needs t between -1 and 1, which the samples respect.
        case 18: return -c * (std::sqrt(1 - t * t) - 1) + b;
        case 19: return c * std::sqrt(1 - w * w) + b;
        case 20: return u < 1 ? -c * 0.5f * (std::sqrt(1 - u * u) - 1) + b : c * 0.5f * (std::sqrt(1 - w2 * w2) + 1) + b;
        case 21: return b + c * std::fmin(std::fmax(t, 0.0f), 1.0f);
        case 22: {
            // The clamp keeps 1 - v from going negative, since pow of a negative base with
            // exponent 2.2 is NaN.
            const float v = std::fmin(std::fmax(t, 0.0f), 1.0f);
            return b + c * (std::sin(v * pi * (0.2f + 2.5f * v * v * v)) * std::pow(1 - v, 2.2f) + v) * (1 + 1.2f * (1 - v));
        }
        // The bounce-in is the bounce-out mirrored in time and value: t = 0.5 gives 8 - 6.125 + 2
        // = 3.875.
        case 23: return c - c * bounce(1 - t) + b;
        case 24: return c * bounce(t) + b;
        case 25: return t < 0.5f ? (c - c * bounce(1 - u)) * 0.5f + b : c * bounce(u - 1) * 0.5f + c * 0.5f + b;
        case 26: return c * t * t * ((s + 1) * t - s) + b;
        // Dips below the start before rising: t = 0.5 gives about 1.298.
        case 27: return c * (w * w * ((s + 1) * w + s) + 1) + b;
        case 28: return u < 1 ? c * 0.5f * (u * u * ((s2 + 1) * u - s2)) + b : c * 0.5f * (w2 * w2 * ((s2 + 1) * w2 + s2) + 2) + b;
        case 29: return t == 0 ? b : t == 1 ? b + c : b - c * std::pow(2.0f, 10 * w) * wave(w);
        // The exact tests pin both ends, where the formula alone would leave a small remainder
        // from the power term.
        case 30: return t == 0 ? b : t == 1 ? b + c : c * std::pow(2.0f, -10 * t) * wave(t) + c + b;
        default:
            // Takes curve 31 and any other number without a case. u == 2 is the same test as t ==
            // 1.
            if (t == 0) return b;
            if (u == 2) return b + c;
            return u < 1 ? b - 0.5f * c * std::pow(2.0f, 10 * (u - 1)) * wave(u - 1)
                         : 0.5f * c * std::pow(2.0f, -10 * (u - 1)) * wave(u - 1) + c + b;
    }
}

void BM_AllCurvesInlineBaseline(benchmark::State& state) {
    float sink = 0;
    for (auto _ : state) {
        for (int type = 0; type <= tween::kLastCurve; ++type)
            for (int i = 0; i < kSamples; ++i) sink += Inline(type, static_cast<float>(i) / kSamples);
        // The sum is passed on so that the compiler can't drop the curve calls as unused.
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * (tween::kLastCurve + 1) * kSamples);
}
BENCHMARK(BM_AllCurvesInlineBaseline);

}  // namespace

BENCHMARK_MAIN();
