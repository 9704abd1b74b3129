// The mesh build of a chat text with 10 emoji tags and 5 word tags (the word texts from a Lua
// function of the main state) beside the plain text widget's build of the same displayed text.
// The figure that matters is the ratio.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "../HostStart.h"
#include "lua_host/MainStateGate.h"
#include "platform/engine/Player.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasUpdate.h"
#include "platform/engine/ui/Text.h"
#include "ui_widgets/ImageText.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace {

constexpr const char* kMessage =
    "hello <1> meet me at [12] by the <2><3> gate, then [7] <14> and [101]: bring <5> <6> <07> the map of [3] "
    "<18><9> see you at [55] <20>";

// One text on a screen canvas in the built-in font, wide enough for one line; each iteration
// marks its vertices dirty and rebuilds it.
template <class Setup>
void Build(benchmark::State& state, Setup setup) {
    torvex::Player player;
    const auto dir = std::filesystem::temp_directory_path() / "vask_bench_chat";
    luart::LuaState* lua = benchhost::Start(player, dir, &vask::UiWidgetsLibrary::Register);
    if (!lua) throw std::runtime_error("the Lua host did not start");
    {
        vask::MainStateGate::Guard gate;
        lua->DoString("Words = {} function Words.Get(sn) return 'Town ' .. sn end", "bench");
    }
    torvex::Screen::SetSize(1600, 600);
    auto canvas = torvex::SceneObject::Create("Canvas");
    canvas->AddComponent<torvex::RectTransform>();
    canvas->AddComponent<torvex::Canvas>();
    auto o = torvex::SceneObject::Create("chat");
    o->AddComponent<torvex::RectTransform>()->SetParent(canvas->transform(), false);
    o->GetComponent<torvex::RectTransform>()->SetSizeDelta({1500, 60});
    torvex::Text* t = setup(*o);
    t->SetHorizontalOverflow(torvex::HorizontalWrapMode::Overflow);
    player.Frame(0.02f);
    for (auto _ : state) {
        t->SetVerticesDirty();
        t->Rebuild(torvex::CanvasUpdate::PreRender);
        benchmark::ClobberMemory();
    }
    state.counters["units"] = static_cast<double>(t->cachedTextGenerator().characterCount());
    torvex::Screen::Reset();
    std::filesystem::remove_all(dir);
}

void BM_ImageTextMeshBuild(benchmark::State& state) {
    vask::ImageText* chat = nullptr;
    Build(state, [&](torvex::SceneObject& o) {
        chat = o.AddComponent<vask::ImageText>().Get();
        chat->mWordFunc = "Words.Get";
        chat->SetText(std::string(kMessage));
        return chat;
    });
}
BENCHMARK(BM_ImageTextMeshBuild);

void BM_PlainTextMeshBuildOfTheDisplayedText(benchmark::State& state) {
    std::string shown;
    Build(state, [&](torvex::SceneObject& o) -> torvex::Text* {
        // One chat build gives the displayed text; the plain widget then shows it.
        auto* chat = o.AddComponent<vask::ImageText>().Get();
        chat->mWordFunc = "Words.Get";
        chat->SetText(std::string(kMessage));
        chat->SetVerticesDirty();
        chat->Rebuild(torvex::CanvasUpdate::PreRender);
        shown = chat->realText;
        if (chat->emojiInfos().size() != 10 || chat->wordInfos().size() != 5)
            throw std::runtime_error("the message has not 10 emoji and 5 words");
        torvex::DestroyImmediate(chat);
        auto* plain = o.AddComponent<torvex::Text>().Get();
        plain->SetText(shown);
        return plain;
    });
}
BENCHMARK(BM_PlainTextMeshBuildOfTheDisplayedText);

}  // namespace

BENCHMARK_MAIN();
