// A FitText of 200 characters ending in a number that its line break would split, marked dirty
// and rebuilt (two layouts per marking: the fit and the alignment check, then the mesh build),
// beside the plain text widget's marking and rebuild of the same fitted text. The figure that
// matters is the ratio.

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "platform/engine/Player.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasUpdate.h"
#include "platform/engine/ui/Text.h"
#include "platform/corelib/Text.h"
#include "ui_widgets/FitText.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace {

// 200 units: words, then a price glued to them by no-break spaces, wrapping inside its number.
std::string Message() {
    std::string s;
    while (corelib::Utf16Length(s) < 183) s += "spring sale on every item ";
    s = corelib::Utf16Substr(s, 0, 183);
    s += "\xC2\xA0\xC2\xA0" "12345678.50%";
    s += "\xC2\xA0" "off";
    return s;
}

template <class Setup>
void Rebuild(benchmark::State& state, Setup setup) {
    torvex::Player player;
    vask::UiWidgetsLibrary::Register();
    torvex::Screen::SetSize(800, 600);
    auto canvas = torvex::SceneObject::Create("Canvas");
    canvas->AddComponent<torvex::RectTransform>();
    canvas->AddComponent<torvex::Canvas>();
    auto o = torvex::SceneObject::Create("text");
    o->AddComponent<torvex::RectTransform>()->SetParent(canvas->transform(), false);
    o->GetComponent<torvex::RectTransform>()->SetSizeDelta({400, 300});
    torvex::Text* t = setup(*o);
    player.Frame(0.02f);
    for (auto _ : state) {
        t->SetVerticesDirty();
        t->Rebuild(torvex::CanvasUpdate::PreRender);
        benchmark::ClobberMemory();
    }
    state.counters["lines"] = static_cast<double>(t->cachedTextGenerator().lineCount());
    torvex::Screen::Reset();
}

void BM_FitTextMarkAndRebuild(benchmark::State& state) {
    Rebuild(state, [](torvex::SceneObject& o) -> torvex::Text* {
        auto* t = o.AddComponent<vask::FitText>().Get();
        t->isCheckAlignment = true;
        t->SetText(Message());
        if (t->fitPasses() != 1) throw std::runtime_error("the message's tail did not move");
        return t;
    });
}
BENCHMARK(BM_FitTextMarkAndRebuild);

void BM_PlainTextMarkAndRebuildOfTheFittedText(benchmark::State& state) {
    Rebuild(state, [](torvex::SceneObject& o) -> torvex::Text* {
        // The fitted text, from one fit; the plain widget then shows it.
        auto* fit = o.AddComponent<vask::FitText>().Get();
        fit->SetText(Message());
        const std::string fitted = fit->text();
        torvex::DestroyImmediate(fit);
        auto* t = o.AddComponent<torvex::Text>().Get();
        t->SetText(fitted);
        return t;
    });
}
BENCHMARK(BM_PlainTextMarkAndRebuildOfTheFittedText);

}  // namespace

BENCHMARK_MAIN();
