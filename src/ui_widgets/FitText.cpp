/*
 * Fits a text by inserting line feeds and laying it out again until a pass changes nothing.
 * SetVerticesDirty drives the passes of TextFit, then lets IsMultiLine choose the alignment, and
 * marks the base text last. The changes made on the way can re-enter SetVerticesDirty, which
 * fitting_ turns into plain marking. The pass count, its limit and the last fitted text outlive
 * the call, so marking the same text again does not start a new round.
 */
#include "ui_widgets/FitText.h"

#include "platform/corelib/Regex.h"
#include "platform/corelib/Text.h"
#include "platform/engine/RectTransform.h"
#include "platform/lua/Binder.h"

namespace vask {

const corelib::Type& FitText::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<FitText>("FitText", "Vask")
                                        .Base<torvex::Text>()
                                        .Field("matchLineStart", &FitText::matchLineStart)
                                        .Field("matchLineEnd", &FitText::matchLineEnd)
                                        .Field("isCheckAlignment", &FitText::isCheckAlignment)
                                        .Done();
    return t;
}

void FitText::Register(luart::LuaState& state) {
    state.BeginModule(nullptr);
    luart::Class<"FitText", FitText, torvex::Text>(state).Field<"isCheckAlignment", &FitText::isCheckAlignment>().End();
    state.EndModule();
}

void FitText::SetVerticesDirty() {
    // A marking made by the fitting itself (its own text change, the alignment, a glyph atlas
    // that grew) only marks: the loop below fits the new text again.
    if (fitting_) {
        torvex::Text::SetVerticesDirty();
        return;
    }
    fitting_ = true;
    try {
        // A text other than the last fitted one is new and gets a fresh count. The fitted text
        // keeps its count, so repeated markings cannot exceed its limit.
        if (m_Text != fitted_) {
            passes_ = 0;
            limit_ = -1;
        }
        while (TextFit()) {
        }
        IsMultiLine();
    } catch (...) {
        // Without this reset, every later marking would take the early return and the text would
        // never be fitted again.
        fitting_ = false;
        throw;
    }
    fitting_ = false;
    torvex::Text::SetVerticesDirty();
}

void FitText::Layout() {
    torvex::Vec2 size{0.0f, 0.0f};
    if (torvex::RectTransform* rt = rectTransform()) size = {rt->rect().width, rt->rect().height};
    cachedTextGenerator().Populate(m_Text, GetGenerationSettings(size));
    textStr = m_Text;
}

const corelib::Regex& FitText::Compiled(std::shared_ptr<const corelib::Regex>& slot, const std::string& pattern) {
    // Comparing the pattern lets a changed matchLineStart or matchLineEnd take effect on the next
    // pass.
    if (!slot || slot->Pattern() != pattern) slot = std::make_shared<const corelib::Regex>(pattern);
    return *slot;
}

bool FitText::TextFit() {
    Layout();
    const auto& lines = cachedTextGenerator().lines();
    const std::u16string units = corelib::ToUtf16(m_Text);
    // The limit is the line count of the text as it came, before any pass.
    if (limit_ < 0) limit_ = static_cast<int>(lines.size());
    if (passes_ >= limit_) return false;
    const corelib::Regex& start = Compiled(startRegex_, matchLineStart);
    const corelib::Regex& end = Compiled(endRegex_, matchLineEnd);
    // The first line has no line before it to take a run from.
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const auto s = static_cast<std::size_t>(lines[k].startCharIdx);
        // An empty last line starts at the end of the text and has no character to test.
        if (units.size() < s + 1) return false;
        if (!start.IsMatch(corelib::ToUtf8(units[s]))) continue;
        const auto prevStart = static_cast<std::size_t>(lines[k - 1].startCharIdx);
        const corelib::RegexMatch m = end.Match(corelib::ToUtf8(std::u16string_view(units).substr(prevStart, s - prevStart)));
        if (!m.success || m.length <= 0) continue;
        // For "cost 125 gold" broken before the 5, s is 7 and the run "12" has length 2. The feed
        // goes in at 5, which gives "cost " and "125 gold".
        const std::size_t at = s - static_cast<std::size_t>(m.length);
        // Breaking where the line starts moves nothing.
        if (at <= prevStart) return false;
        std::u16string fitted = units;
        fitted.insert(at, 1, u'\n');
        textStr = corelib::ToUtf8(fitted);
        ++passes_;
        fitted_ = textStr;
        SetText(textStr);
        // One insertion per pass: the line starts read above no longer fit the changed text, so
        // the next pass lays it out anew.
        return true;
    }
    return false;
}

void FitText::IsMultiLine() {
    if (!isCheckAlignment) return;
    Layout();
    // The count is taken after fitting, so an inserted line feed also makes the text multi-line.
    SetAlignment(cachedTextGenerator().lineCount() < 2 ? torvex::TextAnchor::UpperCenter : torvex::TextAnchor::UpperLeft);
}

}  // namespace vask
