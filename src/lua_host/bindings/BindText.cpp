// Text, layout elements and the content-size fitter as Lua sees them: Text (a MaskableGraphic),
// LayoutElement, ContentSizeFitter with ContentSizeFitter.FitMode, and the FontStyle,
// TextAnchor, HorizontalWrapMode and VerticalWrapMode enums.

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/Text.h"

namespace vask::bind {

namespace {

using torvex::ContentSizeFitter;
using torvex::LayoutElement;
using torvex::Text;

// Returns the string by value, so the result does not change when the component's text is set
// again later.
std::string TextOf(Text& t) { return t.text(); }
// Bound without a setter, because here the width follows from the text and its settings. The
// property of the same name on LayoutElement is a stored value that scripts can write.
float PreferredWidth(Text& t) { return t.preferredWidth(); }
// The counterpart of PreferredWidth, likewise read-only on Text.
float PreferredHeight(Text& t) { return t.preferredHeight(); }
// The line count of the last mesh build and of the last preferred-size measure.
int LineCount(Text& t) { return t.cachedTextGenerator().lineCount(); }
// Reads the generator used for measuring, not the one used for drawing, so the two counts can
// differ. After a change from one line to three, this may still give 1 until the text has been
// measured again.
int LayoutLineCount(Text& t) { return t.cachedTextGeneratorForLayout().lineCount(); }

}  // namespace

// The four enums are registered outside any module and so are global to scripts, whereas FitMode
// at the end is nested in its class's name.
void BindText(luart::LuaState& state) {
    // The values are taken from the native enumerators, so their numbers cannot drift apart from
    // the C++ side. An enumerator added there reaches scripts only once it is also listed here.
    luart::Enum<torvex::FontStyle>(state, "FontStyle")
        .Value("Normal", torvex::FontStyle::Normal)
        .Value("Bold", torvex::FontStyle::Bold)
        .Value("Italic", torvex::FontStyle::Italic)
        .Value("BoldAndItalic", torvex::FontStyle::BoldAndItalic)
        .End();
    // Nine names, one for each pairing of upper, middle or lower with left, center or right.
    luart::Enum<torvex::TextAnchor>(state, "TextAnchor")
        .Value("UpperLeft", torvex::TextAnchor::UpperLeft)
        .Value("UpperCenter", torvex::TextAnchor::UpperCenter)
        .Value("UpperRight", torvex::TextAnchor::UpperRight)
        .Value("MiddleLeft", torvex::TextAnchor::MiddleLeft)
        .Value("MiddleCenter", torvex::TextAnchor::MiddleCenter)
        .Value("MiddleRight", torvex::TextAnchor::MiddleRight)
        .Value("LowerLeft", torvex::TextAnchor::LowerLeft)
        .Value("LowerCenter", torvex::TextAnchor::LowerCenter)
        .Value("LowerRight", torvex::TextAnchor::LowerRight)
        .End();
    // Horizontal and vertical wrapping are separate types although both have an Overflow value,
    // since the alternatives differ: a line that is too wide can wrap, while text that is too tall
    // can be truncated.
    luart::Enum<torvex::HorizontalWrapMode>(state, "HorizontalWrapMode")
        .Value("Wrap", torvex::HorizontalWrapMode::Wrap)
        .Value("Overflow", torvex::HorizontalWrapMode::Overflow)
        .End();
    luart::Enum<torvex::VerticalWrapMode>(state, "VerticalWrapMode")
        .Value("Truncate", torvex::VerticalWrapMode::Truncate)
        .Value("Overflow", torvex::VerticalWrapMode::Overflow)
        .End();

    // Writes go through the component's setters and not straight into its fields, so whatever a
    // setter does besides storing the value also happens for scripts. The measured sizes and line
    // counts are offered for reading only.
    BindClass<"Text", Text, torvex::MaskableGraphic>(state)
        .Var<"text", &TextOf, &Text::SetText>()
        .Var<"font", &Text::font, &Text::SetFont>()
        .Var<"fontSize", &Text::fontSize, &Text::SetFontSize>()
        .Var<"fontStyle", &Text::fontStyle, &Text::SetFontStyle>()
        .Var<"lineSpacing", &Text::lineSpacing, &Text::SetLineSpacing>()
        .Var<"alignment", &Text::alignment, &Text::SetAlignment>()
        .Var<"supportRichText", &Text::supportRichText, &Text::SetSupportRichText>()
        .Var<"horizontalOverflow", &Text::horizontalOverflow, &Text::SetHorizontalOverflow>()
        .Var<"verticalOverflow", &Text::verticalOverflow, &Text::SetVerticalOverflow>()
        .ReadOnly<"preferredWidth", &PreferredWidth>()
        .ReadOnly<"preferredHeight", &PreferredHeight>()
        .ReadOnly<"lineCount", &LineCount>()
        .ReadOnly<"layoutLineCount", &LayoutLineCount>()
        .End();

    // The minimum, preferred and flexible sizes each come as a width and height pair and can be
    // set independently; layoutPriority applies to the element as a whole.
    BindClass<"LayoutElement", LayoutElement, torvex::Behaviour>(state)
        .Var<"minWidth", &LayoutElement::minWidth, &LayoutElement::SetMinWidth>()
        .Var<"minHeight", &LayoutElement::minHeight, &LayoutElement::SetMinHeight>()
        .Var<"preferredWidth", &LayoutElement::preferredWidth, &LayoutElement::SetPreferredWidth>()
        .Var<"preferredHeight", &LayoutElement::preferredHeight, &LayoutElement::SetPreferredHeight>()
        .Var<"flexibleWidth", &LayoutElement::flexibleWidth, &LayoutElement::SetFlexibleWidth>()
        .Var<"flexibleHeight", &LayoutElement::flexibleHeight, &LayoutElement::SetFlexibleHeight>()
        .Var<"layoutPriority", &LayoutElement::layoutPriority, &LayoutElement::SetLayoutPriority>()
        .End();

    // The two SetLayout methods are offered next to the fit modes, so a script can run the
    // horizontal or the vertical step by itself.
    BindClass<"ContentSizeFitter", ContentSizeFitter, torvex::ScriptComponent>(state)
        .Var<"horizontalFit", &ContentSizeFitter::horizontalFit, &ContentSizeFitter::SetHorizontalFit>()
        .Var<"verticalFit", &ContentSizeFitter::verticalFit, &ContentSizeFitter::SetVerticalFit>()
        .Method<"SetLayoutHorizontal", &ContentSizeFitter::SetLayoutHorizontal>()
        .Method<"SetLayoutVertical", &ContentSizeFitter::SetLayoutVertical>()
        .End();
    // Opened only after the class of the same name has been closed by End, so that FitMode is
    // registered under ContentSizeFitter and not as a global enum.
    state.BeginModule("ContentSizeFitter");
    luart::Enum<ContentSizeFitter::FitMode>(state, "FitMode")
        .Value("Unconstrained", ContentSizeFitter::FitMode::Unconstrained)
        .Value("MinSize", ContentSizeFitter::FitMode::MinSize)
        .Value("PreferredSize", ContentSizeFitter::FitMode::PreferredSize)
        .End();
    // Must balance the BeginModule above, or whatever is bound next would land inside
    // ContentSizeFitter.
    state.EndModule();
}

}  // namespace vask::bind
