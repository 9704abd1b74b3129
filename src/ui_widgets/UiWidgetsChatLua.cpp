// The Lua classes of the chat widgets: ImageText, ChecktextWH and EmojiImage.

#include "platform/engine/ui/RawImage.h"
#include "platform/lua/Binder.h"
#include "ui_widgets/ChecktextWH.h"
#include "ui_widgets/EmojiImage.h"
#include "ui_widgets/ImageText.h"
#include "ui_widgets/UiWidgetsLua.h"

namespace vask {

namespace {

void ItUpdateAtlasSprite(ImageText& t) { t.UpdateAtlasSprite(); }
void CwSetBorder(ChecktextWH& c) { c.SetBorder(); }
// Takes the text by value, so the call works on its own string and not on Lua's.
void CwSetTextSize(ChecktextWH& c, std::string str) { c.SetTextSize(str); }

}  // namespace

void BindChatWidgets(luart::LuaState& state) {
    state.BeginModule(nullptr);
    // These entries are bound as member pointers, so a write from Lua lands in the member directly
    // and runs no setter. Several Lua names differ from the C++ ones, such as "go" for mGo and
    // "word" for mWord.
    luart::Class<"ImageText", ImageText, torvex::Text>(state)
        .Method<"UpdateAtlasSprite", &ItUpdateAtlasSprite>()
        .Field<"emojiSize", &ImageText::emojiSize>()
        .Field<"wordLen", &ImageText::wordLen>()
        .Field<"realText", &ImageText::realText>()
        .Field<"go", &ImageText::mGo>()
        .Field<"word", &ImageText::mWord>()
        .Field<"wordFunc", &ImageText::mWordFunc>()
        .Field<"bg", &ImageText::mBg>()
        .End();
    // Both "maxLen" and "MaxLen" refer to the same member; a write through one is seen through the
    // other.
    luart::Class<"ChecktextWH", ChecktextWH, torvex::ScriptComponent>(state)
        .Method<"SetBorder", &CwSetBorder>()
        .Method<"SetTextSize", &CwSetTextSize>()
        .Field<"realText", &ChecktextWH::realText>()
        .Field<"bord", &ChecktextWH::bord>()
        .Field<"maxLen", &ChecktextWH::maxLen>()
        .Field<"MaxLen", &ChecktextWH::maxLen>()
        .End();
    // Adds no members of its own; the entry gives Lua the type and its RawImage base.
    luart::Class<"EmojiImage", EmojiImage, torvex::RawImage>(state).End();
    state.EndModule();
}

}  // namespace vask
