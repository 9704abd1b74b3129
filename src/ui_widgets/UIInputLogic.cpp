/*
 * Puts a filter in front of an input field's own character validation. The component captures the
 * field's built-in validation once at start, then installs a closure that reaches it through a
 * Ref. Each typed unit passes the size limits first, then the character filters, and the first
 * refusal ends the check.
 */
#include "ui_widgets/UIInputLogic.h"

#include "platform/corelib/Regex.h"
#include "platform/corelib/Text.h"
#include "platform/engine/SceneObject.h"

namespace vask {

const corelib::Type& UIInputLogic::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIInputLogic>("UIInputLogic", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("widthLimit", &UIInputLogic::widthLimit)
                                        .Field("byteLimit", &UIInputLogic::byteLimit)
                                        .Field("disableCN", &UIInputLogic::disableCN)
                                        .Field("trimSpace", &UIInputLogic::trimSpace)
                                        .Done();
    return t;
}

const corelib::Regex& UIInputLogic::RegexChinese() {
    static const corelib::Regex r("^[\xE4\xB8\x80-\xE9\xBE\xA5]{0,}$");
    return r;
}

void UIInputLogic::Start() {
    mInput = sceneObject()->GetComponent<torvex::InputField>();
    if (!mInput) return;
    mInputValidate = mInput->builtInValidation();
    torvex::Ref<UIInputLogic> self(this);
    // The closure keeps its own copy, because mInputValidate is gone once the component is.
    torvex::InputField::Validator builtIn = mInputValidate;
    mInput->SetValidator([self, builtIn](const std::u16string& text, int pos, char16_t ch) -> char16_t {
        if (UIInputLogic* logic = self.Get()) return logic->Validate(text, pos, ch);
        return builtIn ? builtIn(text, pos, ch) : ch;
    });
}

char16_t UIInputLogic::Validate(const std::u16string& text, int pos, char16_t ch) const {
    if (widthLimit > 0 || byteLimit > 0) {
        // A lone surrogate counts as U+FFFD, three bytes.
        std::u16string typed = text;
        typed.push_back(ch);
        const auto b = static_cast<int64_t>(corelib::Utf8ByteCount(typed));
        if (byteLimit > 0 && b > byteLimit) return 0;
        if (widthLimit > 0) {
            const auto n = static_cast<int64_t>(text.size());
            // Each unit counts one, and every two bytes beyond one per unit add one more. Typing a
            // three-byte ideograph after "a" gives n = 1 and b = 4, so 1 + (4 - 1 - 1) / 2 + 1 =
            // 3.
            const int64_t width = n + (b - 1 - n) / 2 + 1;
            if (width > widthLimit) return 0;
        }
    }
    if (disableCN && RegexChinese().IsMatch(corelib::ToUtf8(ch))) return 0;
    // White space is refused at any position, not just at the ends.
    if (trimSpace && corelib::IsWhiteSpace(ch)) return 0;
    if (mInputValidate) return mInputValidate(text, pos, ch);
    return ch;
}

}  // namespace vask
