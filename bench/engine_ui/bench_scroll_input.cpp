// The late step of 200 flinging scroll views beside a plain loop doing the same inertia
// arithmetic on 200 vectors; and 10,000 characters typed through an input field with two added
// validators beside appending them to a UTF-16 string. The figures are the ratios.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/Player.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/ScrollRect.h"

namespace {

using namespace torvex;

// Times two engine paths, each paired with a baseline that reports the same number of items per
// iteration, so the two rates divide directly. The scroll pair resets its speeds with the timer
// paused and times only the step. The typing pair prepares its text before the loop. The engine
// benchmarks create a Player before any scene object, while the baselines touch only local vectors
// and strings.
constexpr int kViews = 200;
constexpr float kDt = 1.0f / 60.0f;
constexpr int kChars = 10'000;

void BM_LateStep200FlingingScrollViews(benchmark::State& state) {
    Player player;
    Screen::SetSize(1280, 720);
    auto root = SceneObject::Create("Canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    std::vector<ScrollRect*> views;
    for (int i = 0; i < kViews; ++i) {
        auto v = SceneObject::Create("view");
        auto vrt = v->AddComponent<RectTransform>();
        vrt->SetParent(root->transform(), false);
        vrt->SetSizeDelta({100, 100});
        auto c = SceneObject::Create("content");
        auto crt = c->AddComponent<RectTransform>();
        crt->SetParent(vrt.Get(), false);
        crt->SetSizeDelta({100, 100000});
        auto* s = v->AddComponent<ScrollRect>().Get();
        s->SetContent(crt.Get());
        s->SetMovementType(ScrollMovementType::Unrestricted);
        views.push_back(s);
    }
    player.Frame(kDt);
    for (auto _ : state) {
        state.PauseTiming();
        // Inertia wears the speed down at every step, so without this reset later iterations would
        // time views at rest. The baseline's own speed would fall from 5000 to zero in about 256
        // steps.
        for (ScrollRect* s : views) s->SetVelocity({0, 5000});
        state.ResumeTiming();
        for (ScrollRect* s : views) s->LateUpdate();
    }
    state.SetItemsProcessed(state.iterations() * kViews);
}
BENCHMARK(BM_LateStep200FlingingScrollViews);

void BM_InertiaArithmetic200VectorsBaseline(benchmark::State& state) {
    std::vector<float> pos(kViews * 2, 0.0f), vel(kViews * 2, 0.0f);
    for (auto _ : state) {
        state.PauseTiming();
        // Two floats per view, x at even and y at odd indices; starting at 1 sets only y, matching
        // the {0, 5000} given to the views.
        for (size_t i = 1; i < vel.size(); i += 2) vel[i] = 5000;
        state.ResumeTiming();
        for (size_t i = 0; i < vel.size(); ++i) {
            // A full second keeps 0.135 of the speed, so a 1/60 s step keeps about 0.967: 5000
            // becomes about 4836 and moves the position by about 80.6.
            vel[i] *= std::pow(0.135f, kDt);
            if (std::fabs(vel[i]) < 1) vel[i] = 0;
            pos[i] += vel[i] * kDt;
        }
        benchmark::DoNotOptimize(pos.data());
    }
    state.SetItemsProcessed(state.iterations() * kViews);
}
BENCHMARK(BM_InertiaArithmetic200VectorsBaseline);

std::string Letters() {
    std::string s;
    for (int i = 0; i < kChars; ++i) s.push_back(static_cast<char>('a' + i % 26));
    return s;
}

void BM_Type10000CharsTwoValidators(benchmark::State& state) {
    Player player;
    auto o = SceneObject::Create("field");
    o->AddComponent<RectTransform>();
    auto* f = o->AddComponent<InputField>().Get();
    // The text holds only a to z, so '#' never occurs and both validators return each character
    // unchanged; the length check after the loop relies on that.
    f->AddValidator([](const std::u16string&, int, char16_t ch) -> char16_t { return ch == u'#' ? 0 : ch; });
    f->AddValidator([](const std::u16string&, int, char16_t ch) -> char16_t { return ch; });
    const std::string letters = Letters();
    const std::u16string text(letters.begin(), letters.end());
    for (auto _ : state) {
        // Without clearing, the field would gain 10,000 characters per iteration and fail the
        // length check. The reset is part of the timed work.
        f->SetTextWithoutNotify("");
        f->SetCaretPosition(0);
        f->Append(text);
        benchmark::DoNotOptimize(f->units().data());
    }
    if (static_cast<int>(f->units().size()) != kChars) state.SkipWithError("characters were lost");
    state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_Type10000CharsTwoValidators);

void BM_AppendUtf16Baseline(benchmark::State& state) {
    const std::string letters = Letters();
    const std::u16string text(letters.begin(), letters.end());
    for (auto _ : state) {
        std::u16string out;
        for (char16_t c : text) out.push_back(c);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_AppendUtf16Baseline);

}  // namespace

BENCHMARK_MAIN();
