// The chat text's mesh build over arbitrary chat text (tags, digits, brackets, surrogates,
// no-break spaces) with a Lua word function whose texts have lengths picked by the input. The
// first byte picks the box width, the second the word function's seed, the third the font size
// and font; the rest is the text. Each input gets a new widget, so every one may use its five
// line-split retries; the build ends, makes at most five, records one word per word tag and no
// more emoji than emoji tags, and the next frame's step places the objects. Seeds:
// corpus/fuzz_chat_text/.

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "../../bench/HostStart.h"
#include "lua_host/LuaManager.h"
#include "lua_host/MainStateGate.h"
#include "platform/corelib/Regex.h"
#include "platform/corelib/Text.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/gui/FontGlyphs.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasUpdate.h"
#include "platform/lua/LuaState.h"
#include "ui_widgets/ImageText.h"
#include "ui_widgets/UISprite.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Texts of 0 to 40 pieces: letters, accents, CJK, blanks, emoji, and tags of their own.
constexpr const char* kWords = R"lua(
Words = { seed = 0 }
local parts = { "x", "\195\169", "\228\184\128", " ", "\194\160", "[1]", "<2>", "\240\159\152\128", "\n", "WW" }
function Words.Get(sn)
    local n = (tonumber(sn) * 131 + Words.seed * 17) % 41
    local out = {}
    for i = 1, n do out[i] = parts[(n * i + Words.seed) % #parts + 1] end
    return table.concat(out)
end
)lua";

struct Setup {
    torvex::Player* player = nullptr;
    luart::LuaState* lua = nullptr;
    torvex::Ref<torvex::SceneObject> canvas;
    torvex::Ref<torvex::SceneObject> emoji;
    torvex::Ref<torvex::SceneObject> word;
    torvex::Ref<torvex::Font> testFont;
    std::uint64_t inputs = 0;
};

Setup& State() {
    // Never destroyed: the engine's pools go before function statics would.
    static Setup& s = *[] {
        // The host lives for the process; what its native modules hold from the Lua heap is
        // out of the leak checker's sight.
        __lsan_disable();
        auto* r = new Setup();
        torvex::EngineLog::SetEcho(false);
        r->player = new torvex::Player();
        const auto dir = std::filesystem::temp_directory_path() / ("vask_fuzz_chat_" + std::to_string(::getpid()));
        r->lua = benchhost::Start(*r->player, dir, &vask::UiWidgetsLibrary::Register);
        Check(r->lua != nullptr);
        {
            vask::MainStateGate::Guard gate;
            r->lua->DoString(kWords, "words");
        }
        torvex::Screen::SetSize(800, 600);
        r->canvas = torvex::SceneObject::Create("Canvas");
        r->canvas->AddComponent<torvex::RectTransform>();
        r->canvas->AddComponent<torvex::Canvas>();
        r->emoji = torvex::SceneObject::CreateTemplate("Emoji");
        r->emoji->AddComponent<torvex::RectTransform>();
        r->emoji->AddComponent<vask::UISprite>();
        r->word = torvex::SceneObject::CreateTemplate("Word");
        r->word->AddComponent<torvex::RectTransform>();
        r->word->AddComponent<torvex::Text>();
        auto line = torvex::SceneObject::CreateTemplate("Line");
        line->AddComponent<torvex::RectTransform>()->SetParent(r->word->transform(), false);
        line->AddComponent<torvex::Text>();
        r->testFont = torvex::Font::Create("fuzz test font");
        // The objects (the host too) go before the statics they use at exit: handlers run in
        // the reverse order of registration.
        static torvex::Player* player = r->player;
        std::atexit([] { delete player; });
        __lsan_enable();
        return r;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    Setup& s = State();
    {
        vask::MainStateGate::Guard gate;
        lua_State* L = s.lua->L();
        lua_getglobal(L, "Words");
        lua_pushinteger(L, data[1]);
        lua_setfield(L, -2, "seed");
        lua_pop(L, 1);
    }
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);

    auto o = torvex::SceneObject::Create("chat");
    auto rt = o->AddComponent<torvex::RectTransform>();
    rt->SetParent(s.canvas->transform(), false);
    rt->SetSizeDelta({8.0f + static_cast<float>(data[0]) * 3.0f, 200.0f});
    auto t = o->AddComponent<vask::ImageText>();
    t->SetFont((data[2] & 1) ? torvex::FontGlyphs::Builtin() : s.testFont);
    t->SetFontSize(4 + (data[2] >> 1) % 40);
    t->mGo = s.emoji;
    t->mWord = s.word;
    t->mWordFunc = "Words.Get";
    t->SetText(text);

    for (int pass = 0; pass < 2; ++pass) {
        t->SetVerticesDirty();
        t->Rebuild(torvex::CanvasUpdate::PreRender);
        Check(t->loopCount() <= vask::ImageText::kMaxRetries);
        const std::string own = t->text();
        const std::size_t words = vask::ImageText::WordTagRegex().Matches(own).size();
        const std::size_t emoji = vask::ImageText::EmojiTagRegex().Matches(own).size();
        Check(t->emojiInfos().size() <= emoji);
        // An emoji placeholder never makes or breaks a word tag: one record per tag.
        Check(t->wordInfos().size() == words);
        t->Update();
        Check(t->emojiImages().size() >= t->emojiInfos().size());
        Check(t->wordImages().size() >= t->wordInfos().size());
    }
    torvex::DestroyImmediate(o.Get());
    // A frame now and then lets the engine free what was destroyed.
    if (++s.inputs % 64 == 0) s.player->Frame(1.0f / 60.0f);
    return 0;
}
