// The Lua classes of the text and input helpers: UIInputLogic, TextFitter, FitText and
// TextVerticalGradientTwoColor.

#include "platform/lua/Binder.h"
#include "ui_widgets/FitText.h"
#include "ui_widgets/TextFitter.h"
#include "ui_widgets/TextVerticalGradientTwoColor.h"
#include "ui_widgets/UIInputLogic.h"
#include "ui_widgets/UiWidgetsLua.h"

namespace vask {

namespace {

void TfSetLayoutVertical(TextFitter& f) { f.SetLayoutVertical(); }
float TfLineSpacing(TextFitter& f) { return f.lineSpacing(); }
void TfSetLineSpacing(TextFitter& f, float v) { f.SetLineSpacing(v); }
// The getter gives out a bare pointer while the setter takes a handle, which it moves into the
// fitter.
torvex::Text* TfLinkText(TextFitter& f) { return f.linkText(); }
void TfSetLinkText(TextFitter& f, torvex::Ref<torvex::Text> t) { f.SetLinkText(std::move(t)); }

}  // namespace

// UIInputLogic needs no wrappers, since its limits and switches are public fields bound directly;
// a write from Lua therefore runs no setter code. TextFitter goes through accessors instead, so
// that SetLineSpacing and SetLinkText run on each assignment.
void BindTextHelpers(luart::LuaState& state) {
    state.BeginModule(nullptr);
    luart::Class<"UIInputLogic", UIInputLogic, torvex::ScriptComponent>(state)
        .Field<"widthLimit", &UIInputLogic::widthLimit>()
        .Field<"byteLimit", &UIInputLogic::byteLimit>()
        .Field<"disableCN", &UIInputLogic::disableCN>()
        .Field<"trimSpace", &UIInputLogic::trimSpace>()
        .End();
    luart::Class<"TextFitter", TextFitter, torvex::ContentSizeFitter>(state)
        .Method<"SetLayoutVertical", &TfSetLayoutVertical>()
        .Var<"lineSpacing", &TfLineSpacing, &TfSetLineSpacing>()
        .Var<"linkText", &TfLinkText, &TfSetLinkText>()
        .End();
    state.EndModule();
    // These two classes bring their own registration and receive the state only after the module
    // above has been closed.
    FitText::Register(state);
    TextVerticalGradientTwoColor::Register(state);
}

}  // namespace vask
