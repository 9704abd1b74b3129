/*
 * Decides, one typed character at a time, what enters an input field: the character comes back as
 * it is, changed in case, or as 0 when refused. ChatFilter::Awake hooks the field; from then on a
 * character passes the limits, then the bans, then OValidate, and the first refusal ends the
 * sequence. Limits, bans and rule are read on every call, so a changed setting holds from the next
 * character on, while text already entered is not checked again. What an Awake hooks under key_,
 * its OnDestroy unhooks with the same key.
 */
#include "ui_input/InputFilters.h"

#include <algorithm>

#include "lua_host/LuaManager.h"
#include "platform/corelib/Text.h"
#include "platform/corelib/Type.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/UiEvent.h"

namespace vask {

namespace {

// UTF-8 bytes of `text` with `ch` inserted at `pos`; a low half right after a lone high half
// completes a 4-byte pair that the text counted as 3 bytes.
size_t BytesWith(std::u16string_view text, int pos, char16_t ch) {
    // The new character's UTF-8 size follows from its code unit: 1 byte below U+0080, 2 below
    // U+0800, otherwise 3. "ab" plus an ideograph gives 2 + 3 = 5.
    const size_t base = corelib::Utf8ByteCount(text);
    if (ch < 0x80) return base + 1;
    if (ch < 0x800) return base + 2;
    // A position outside the text counts as its nearest end, which keeps the reads of text[at - 1]
    // and text[at] in range.
    const size_t at = static_cast<size_t>(std::clamp(pos, 0, static_cast<int>(text.size())));
    // Example: "a" and a lone high half count 1 + 3 = 4; the finished text takes 1 + 4 = 5 bytes,
    // so the low half adds only 1. A high half that already has its low half at `at` does not
    // qualify.
    if (corelib::IsLowSurrogate(ch) && at > 0 && corelib::IsHighSurrogate(text[at - 1]) &&
        !(at < text.size() && corelib::IsLowSurrogate(text[at])))
        return base + 1;
    return base + 3;
}

// ASCII ranges only: accented letters and full-width digits fall outside all three tests.
constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
constexpr bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
constexpr bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }

bool Contains(std::u16string_view text, char16_t c) { return text.find(c) != std::u16string_view::npos; }

// Keeps a name to ASCII letters, single spaces and one apostrophe, and adjusts case. When typing
// at the end, both neighbours clamp to the last character: for "Al" at 2, prev and next are 'l',
// so 'B' becomes 'b'.
char16_t NameRule(std::u16string_view text, int pos, char16_t ch) {
    const int len = static_cast<int>(text.size());
    // An empty text acts as if a space came before, so the first letter is capitalised and a
    // leading space or apostrophe is refused.
    const char16_t prev = len == 0 ? u' ' : text[static_cast<size_t>(std::clamp(pos, 0, len - 1))];
    const char16_t next = len == 0 ? u'\n' : text[static_cast<size_t>(std::clamp(pos + 1, 0, len - 1))];
    if (IsLower(ch)) return prev == u' ' ? static_cast<char16_t>(ch - u'a' + u'A') : ch;
    // After an apostrophe either case is kept: "O'" accepts 'B' as well as 'b'.
    if (IsUpper(ch)) return (prev == u' ' || prev == u'\'') ? ch : static_cast<char16_t>(ch - u'A' + u'a');
    if (ch == u' ') {
        if (prev == u' ' || prev == u'\'' || next == u' ' || next == u'\'') return 0;
        return ch;
    }
    if (ch == u'\'') {
        // The search through the whole text limits a name to one apostrophe, wherever the first
        // one stands.
        if (prev == u' ' || prev == u'\'' || next == u'\'' || Contains(text, u'\'')) return 0;
        return ch;
    }
    return 0;
}

}  // namespace

// ---- ChatFilter -------------------------------------------------------------------------------

char16_t ChatFilter::OnValidateInput(std::u16string_view text, int pos, char16_t ch) const {
    // The limit counts the text with the new unit: with charLimit 10 the tenth unit passes and the
    // eleventh is refused. 0 or less means no limit, here and for byteLimit.
    if (charLimit > 0 && text.size() + 1 > static_cast<size_t>(charLimit)) return 0;
    if (byteLimit > 0 && BytesWith(text, pos, ch) > static_cast<size_t>(byteLimit)) return 0;
    if (disableCN && IsChinese(ch)) return 0;
    if (TrimSpace && corelib::IsWhiteSpace(ch)) return 0;
    return OValidate(text, pos, ch);
}

// Being disabled switches off only this rule; the limits and bans in OnValidateInput still apply
// then.
char16_t ChatFilter::OValidate(std::u16string_view text, int pos, char16_t ch) const {
    if (validation == Validation::None || !enabled()) return ch;
    switch (validation) {
        case Validation::Integer:
            if (IsDigit(ch)) return ch;
            // A minus is taken only at the very start and only once.
            if (ch == u'-' && pos == 0 && !Contains(text, u'-')) return ch;
            return 0;
        case Validation::Float:
            if (IsDigit(ch)) return ch;
            if (ch == u'-' && pos == 0 && !Contains(text, u'-')) return ch;
            if (ch == u'.' && !Contains(text, u'.')) return ch;
            return 0;
        case Validation::Alphanumeric: return (IsDigit(ch) || IsLower(ch) || IsUpper(ch)) ? ch : 0;
        case Validation::Username:
            // Capitals are converted, not refused, so this test has to come before the one for
            // lower-case letters.
            if (IsUpper(ch)) return static_cast<char16_t>(ch - u'A' + u'a');
            return (IsDigit(ch) || IsLower(ch)) ? ch : 0;
        case Validation::Name: return NameRule(text, pos, ch);
        case Validation::Filename: return 0;  // no rule of its own: nothing passes
        case Validation::Account: return (ch == u'"' || ch == u'\'' || ch == u'\\') ? 0 : ch;
        // A number outside the enum refuses every character.
        default: return 0;
    }
}

void ChatFilter::OnEditEnd(const std::string&) {
    if (!onEndEdit.empty()) LuaManager::CallFunction(onEndEdit);
}

void ChatFilter::Awake() {
    // Logged before the lookup, so a field that is about to be found on the own object still shows
    // as empty.
    torvex::Log::Info(std::string("ChatFilter awake:isEncrypted=") + (isEncrypted ? "True" : "False") +
                          ",input=" + (input ? input->ToString() : std::string()),
                      this);
    if (!input) input = sceneObject()->GetComponent<torvex::InputField>();
    if (!input) return;
    // A field set on the template is hooked as well as one found on the object.
    hooked_ = input;
    key_ = std::make_shared<int>(0);
    // The callbacks can outlive the component, so they hold a Ref and test it on each call instead
    // of capturing `this`.
    const torvex::Ref<ChatFilter> self(this);
    input->SetValidator([self](const std::u16string& text, int pos, char16_t ch) -> char16_t {
        if (!self) return ch;  // the filter is gone
        return self->OnValidateInput(text, pos, ch);
    });
    input->onEndEdit().AddListener(
        [self](const corelib::Value& v) {
            if (self) self->OnEditEnd(v.AsString().value_or(std::string()));
        },
        key_);
    // Password mode empties the field and turns disableCN on for good; isEncrypted is read here
    // only, so setting it later has no effect.
    if (isEncrypted) {
        input->SetText("");
        disableCN = true;
        input->SetContentType(torvex::InputContentType::Password);
        input->SetKeyboardType(torvex::InputKeyboardType::ASCIICapable);
    }
}

void ChatFilter::OnDestroy() {
    // Uses hooked_, not input: input is a public field that may have been pointed at another field
    // since Awake.
    if (hooked_ && key_) hooked_->onEndEdit().RemoveListener(key_);
}

// ---- EmojiFilter ------------------------------------------------------------------------------

char16_t EmojiFilter::ValidateInput(std::u16string_view, int, char16_t addedChar) {
    // A character above U+FFFF arrives as two halves and both are refused. Symbols that fit one
    // unit, such as U+2764, pass.
    return corelib::IsSurrogate(addedChar) ? 0 : addedChar;
}

void EmojiFilter::Awake() {
    mInput = sceneObject()->GetComponent<torvex::InputField>();
    if (!mInput) return;
    key_ = std::make_shared<int>(0);
    // The validator is static and needs no self reference; the key is what lets OnDestroy take it
    // out again.
    mInput->AddValidator(&EmojiFilter::ValidateInput, key_);
}

void EmojiFilter::OnDestroy() {
    if (mInput && key_) mInput->RemoveValidator(key_);
}

// ---- run-time types ---------------------------------------------------------------------------

const corelib::Type& StaticTypeOf(const ChatFilter::Validation*) {
    using V = ChatFilter::Validation;
    static const corelib::Type& t = corelib::Type::Register<V>("ChatFilter.Validation", "Vask")
                                        .EnumValue("None", V::None)
                                        .EnumValue("Integer", V::Integer)
                                        .EnumValue("Float", V::Float)
                                        .EnumValue("Alphanumeric", V::Alphanumeric)
                                        .EnumValue("Username", V::Username)
                                        .EnumValue("Name", V::Name)
                                        .EnumValue("Filename", V::Filename)
                                        .EnumValue("Account", V::Account)
                                        .Done();
    return t;
}

const corelib::Type& ChatFilter::StaticType() {
    // Registration runs on the first call only. hooked_ and key_ are left out, being run-time
    // state that Awake sets.
    static const corelib::Type& t = corelib::Type::Register<ChatFilter>("ChatFilter", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("isEncrypted", &ChatFilter::isEncrypted)
                                        .Field("input", &ChatFilter::input)
                                        .Field("byteLimit", &ChatFilter::byteLimit)
                                        .Field("charLimit", &ChatFilter::charLimit)
                                        .Field("disableCN", &ChatFilter::disableCN)
                                        .Field("TrimSpace", &ChatFilter::TrimSpace)
                                        .Field("onEndEdit", &ChatFilter::onEndEdit)
                                        .Field("validation", &ChatFilter::validation)
                                        .Done();
    return t;
}

const corelib::Type& EmojiFilter::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<EmojiFilter>("EmojiFilter", "Vask").Base<torvex::ScriptComponent>().Done();
    return t;
}

}  // namespace vask
