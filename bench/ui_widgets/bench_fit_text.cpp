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

// 200 units: words, then a run glued by no-break spaces that is longer than a line and ends
// in a price; `glue` letters before the price move the line break along the run.
std::string Message(int glue) {
    std::string tail;
    for (int i = 0; i < glue; ++i) tail += "x";
    tail += "\xC2\xA0\xC2\xA0" "12345678.50%";
    std::string s;
    const std::size_t words = 200 - corelib::Utf16Length(tail);
    while (corelib::Utf16Length(s) < words) s += "spring sale on every item ";
    s = corelib::Utf16Substr(s, 0, words - 1) + "\xC2\xA0";
    return s + tail;
}

// The first message whose line break falls inside its price, with its fitted text.
std::string FittedMessage(torvex::SceneObject& o, std::string* fitted) {
    for (int glue = 40; glue < 100; ++glue) {
        auto* fit = o.AddComponent<vask::FitText>().Get();
        fit->SetText(Message(glue));
        const bool moved = fit->fitPasses() == 1;
        if (fitted) *fitted = fit->text();
        torvex::DestroyImmediate(fit);
        if (moved) return Message(glue);
    }
    throw std::runtime_error("no message whose tail moves");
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
        const std::string message = FittedMessage(o, nullptr);
        auto* t = o.AddComponent<vask::FitText>().Get();
        t->isCheckAlignment = true;
        t->SetText(message);
        return t;
    });
}
BENCHMARK(BM_FitTextMarkAndRebuild);

void BM_PlainTextMarkAndRebuildOfTheFittedText(benchmark::State& state) {
    Rebuild(state, [](torvex::SceneObject& o) -> torvex::Text* {
        // The fitted text, from one fit; the plain widget then shows it.
        std::string fitted;
        FittedMessage(o, &fitted);
        auto* t = o.AddComponent<torvex::Text>().Get();
        t->SetText(fitted);
        return t;
    });
}
BENCHMARK(BM_PlainTextMarkAndRebuildOfTheFittedText);

}  // namespace

BENCHMARK_MAIN();
