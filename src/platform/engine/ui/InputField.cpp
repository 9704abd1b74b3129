#include "platform/engine/ui/InputField.h"

#include <algorithm>

#include "platform/corelib/Text.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Text.h"

namespace torvex {

namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsLetter(char16_t c) { return IsLower(c) || IsUpper(c); }

// Cut to `limit` units (0: no limit) without leaving half of a surrogate pair.
std::u16string Trim(std::u16string t, int limit) {
    if (limit <= 0 || static_cast<int>(t.size()) <= limit) return t;
    t.resize(static_cast<size_t>(limit));
    if (!t.empty() && IsHigh(t.back())) t.pop_back();
    return t;
}

constexpr std::u16string_view kEmailSymbols = u"!#$%&'*+-/=?^_`{|}~";

}  // namespace

InputField::InputField()
    : onValueChanged_(std::make_shared<UiEvent>()), onEndEdit_(std::make_shared<UiEvent>()) {}

std::string InputField::text() const { return corelib::ToUtf8(text_); }
void InputField::SetText(const std::string& utf8) { Set(corelib::ToUtf16(utf8), true); }
void InputField::SetTextWithoutNotify(const std::string& utf8) { Set(corelib::ToUtf16(utf8), false); }

void InputField::Set(std::u16string t, bool notify) {
    t = Trim(std::move(t), characterLimit_);
    if (t == text_) {
        UpdateLabel();
        return;
    }
    text_ = std::move(t);
    m_Text = corelib::ToUtf8(text_);
    caret_ = std::min(caret_, static_cast<int>(text_.size()));
    UpdateLabel();
    if (notify) onValueChanged_->Invoke(corelib::Value(m_Text));
}

void InputField::SetCharacterLimit(int n) {
    characterLimit_ = std::max(0, n);
    Set(text_, true);
}

void InputField::SetContentType(InputContentType t) {
    contentType_ = t;
    UpdateLabel();
}

void InputField::SetAsteriskChar(char16_t c) {
    asterisk_ = c;
    UpdateLabel();
}

Text* InputField::textComponent() const { return Alive(textComponent_) ? textComponent_.Get() : nullptr; }
void InputField::SetTextComponent(Text* t) {
    textComponent_ = Ref<Text>(t);
    UpdateLabel();
}
Graphic* InputField::placeholder() const { return Alive(placeholder_) ? placeholder_.Get() : nullptr; }
void InputField::SetPlaceholder(Graphic* g) {
    placeholder_ = Ref<Graphic>(g);
    UpdateLabel();
}

uint64_t InputField::AddValidator(Validator v, std::shared_ptr<const void> key) {
    const uint64_t id = nextId_++;
    added_.push_back(std::make_shared<const Added>(Added{id, std::move(v), std::move(key)}));
    return id;
}
void InputField::RemoveValidator(uint64_t id) {
    std::erase_if(added_, [id](const std::shared_ptr<const Added>& a) { return a->id == id; });
}
void InputField::RemoveValidator(const std::shared_ptr<const void>& key) {
    if (key) std::erase_if(added_, [&key](const std::shared_ptr<const Added>& a) { return a->key == key; });
}

char16_t InputField::Validate(const std::u16string& text, int pos, char16_t ch) const {
    return Validate(contentType_, text, pos, ch);
}

char16_t InputField::Validate(InputContentType type, const std::u16string& text, int pos, char16_t ch) {
    const size_t at = static_cast<size_t>(std::clamp(pos, 0, static_cast<int>(text.size())));
    const char16_t before = at > 0 ? text[at - 1] : 0;
    switch (type) {
        case InputContentType::Standard:
        case InputContentType::Password: return ch;
        case InputContentType::Pin: return IsDigit(ch) ? ch : 0;
        case InputContentType::IntegerNumber:
            if (IsDigit(ch)) return (at == 0 && !text.empty() && text[0] == u'-') ? 0 : ch;
            if (ch == u'-' && at == 0 && text.find(u'-') == std::u16string::npos) return ch;
            return 0;
        case InputContentType::DecimalNumber:
            if (IsDigit(ch)) return (at == 0 && !text.empty() && text[0] == u'-') ? 0 : ch;
            if (ch == u'-' && at == 0 && text.find(u'-') == std::u16string::npos) return ch;
            if ((ch == u'.' || ch == u',') && text.find_first_of(u".,") == std::u16string::npos) return u'.';
            return 0;
        case InputContentType::Alphanumeric: return (IsLetter(ch) || IsDigit(ch)) ? ch : 0;
        case InputContentType::Name:
            // Letters, a word's first one upper case and the others lower case; single blanks and
            // apostrophes between letters.
            if (IsLetter(ch)) {
                const bool wordStart = at == 0 || before == u' ';
                if (wordStart && IsLower(ch)) return static_cast<char16_t>(ch - u'a' + u'A');
                if (!wordStart && IsUpper(ch)) return static_cast<char16_t>(ch - u'A' + u'a');
                return ch;
            }
            if ((ch == u' ' || ch == u'\'') && IsLetter(before) && (at == text.size() || IsLetter(text[at])))
                return ch;
            return 0;
        case InputContentType::EmailAddress:
            if (IsLetter(ch) || IsDigit(ch)) return ch;
            if (ch == u'@') return text.find(u'@') == std::u16string::npos && at > 0 ? ch : 0;
            if (ch == u'.') return at > 0 && before != u'.' && before != u'@' ? ch : 0;
            if (kEmailSymbols.find(ch) != std::u16string_view::npos) return ch;
            return 0;
    }
    return 0;
}

InputField::Validator InputField::builtInValidation() const {
    const InputContentType type = contentType_;
    return [type](const std::u16string& text, int pos, char16_t ch) { return Validate(type, text, pos, ch); };
}

char16_t InputField::RunValidation(char16_t ch) const {
    if (!validator_ && added_.empty()) return Validate(text_, caret_, ch);
    // One chain: each gets the previous result, and a refusal ends it.
    char16_t c = ch;
    auto step = [&](const Validator& v) {
        try {
            c = v(text_, caret_, c);
        } catch (const std::exception& e) {
            Log::Exception(e, this);
            c = 0;
        }
        return c != 0;
    };
    if (validator_ && !step(validator_)) return 0;
    // By index: a validator may add or remove validators while it runs.
    for (size_t i = 0; i < added_.size(); ++i) {
        const std::shared_ptr<const Added> a = added_[i];  // kept while it runs
        if (!step(a->fn)) return 0;
    }
    return c;
}

bool InputField::Insert(char16_t ch, char16_t low) {
    const int need = low ? 2 : 1;
    if (characterLimit_ > 0 && static_cast<int>(text_.size()) + need > characterLimit_) return false;
    const char16_t a = RunValidation(ch);
    if (a == 0) return false;
    text_.insert(static_cast<size_t>(caret_), 1, a);
    ++caret_;
    if (low) {
        const char16_t b = RunValidation(low);
        if (b == 0) {
            // Half a pair is no character: the first unit goes again.
            text_.erase(static_cast<size_t>(--caret_), 1);
            return false;
        }
        text_.insert(static_cast<size_t>(caret_), 1, b);
        ++caret_;
    }
    changedThisStep_ = true;
    return true;
}

void InputField::Backspace() {
    if (caret_ <= 0) return;
    int n = (caret_ >= 2 && IsLow(text_[static_cast<size_t>(caret_ - 1)]) && IsHigh(text_[static_cast<size_t>(caret_ - 2)])) ? 2 : 1;
    caret_ -= n;
    text_.erase(static_cast<size_t>(caret_), static_cast<size_t>(n));
    changedThisStep_ = true;
}

void InputField::DeleteForward() {
    const size_t at = static_cast<size_t>(caret_);
    if (at >= text_.size()) return;
    size_t n = (at + 1 < text_.size() && IsHigh(text_[at]) && IsLow(text_[at + 1])) ? 2 : 1;
    text_.erase(at, n);
    changedThisStep_ = true;
}

void InputField::Append(std::string_view utf8) { Append(corelib::ToUtf16(utf8)); }

void InputField::Append(std::u16string_view units) {
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (c == u'\b') {
            Backspace();
        } else if (c == u'\n' || c == u'\r') {
            if (multiLine_)
                Insert(u'\n', 0);
            else if (focused_) {
                EndEdit(false);
                return;
            }
        } else if (c < 0x20 && c != u'\t') {
            // other control characters are no text
        } else if (IsHigh(c) && i + 1 < units.size() && IsLow(units[i + 1])) {
            Insert(c, units[i + 1]);
            ++i;
        } else if (IsHigh(c) || IsLow(c)) {
            // a lone half of a pair is dropped
        } else {
            Insert(c, 0);
        }
    }
    if (changedThisStep_) {
        changedThisStep_ = false;
        m_Text = corelib::ToUtf8(text_);
        UpdateLabel();
        onValueChanged_->Invoke(corelib::Value(m_Text));
    }
}

void InputField::SetCaretPosition(int p) { caret_ = std::clamp(p, 0, static_cast<int>(text_.size())); }

void InputField::ActivateInputField() {
    if (focused_ || !IsActive() || !IsInteractable()) return;
    focused_ = true;
    beforeEdit_ = text_;
    caret_ = static_cast<int>(text_.size());
    // Input typed in the frame that focused the field went to whatever had it before.
    focusedFrame_ = Time::frameCount();
    UpdateLabel();
}

void InputField::DeactivateInputField() {
    if (focused_) EndEdit(false);
}

void InputField::EndEdit(bool cancel) {
    focused_ = false;
    if (cancel && text_ != beforeEdit_) {
        text_ = beforeEdit_;
        m_Text = corelib::ToUtf8(text_);
        caret_ = static_cast<int>(text_.size());
        onValueChanged_->Invoke(corelib::Value(m_Text));
    }
    UpdateLabel();
    onEndEdit_->Invoke(corelib::Value(m_Text));
}

void InputField::ProcessInput() {
    if (!focused_ || Time::frameCount() == focusedFrame_) return;
    if (Input::GetKeyDown(KeyCode::Escape)) {
        EndEdit(true);
        return;
    }
    if (Input::GetKeyDown(KeyCode::Backspace)) Backspace();
    if (Input::GetKeyDown(KeyCode::Delete)) DeleteForward();
    Append(Input::inputString());
    if (!focused_) return;
    if (Input::GetKeyDown(KeyCode::Return)) {
        if (multiLine_)
            Append(u"\n");
        else
            EndEdit(false);
    } else if (changedThisStep_) {
        Append(u"");  // the keys' changes are announced like typed ones
    }
}

std::string InputField::displayText() const {
    if (contentType_ == InputContentType::Password || contentType_ == InputContentType::Pin) {
        std::u16string mask;
        for (size_t i = 0; i < text_.size(); ++i)
            if (!IsLow(text_[i])) mask.push_back(asterisk_);
        return corelib::ToUtf8(mask);
    }
    return corelib::ToUtf8(text_);
}

void InputField::UpdateLabel() {
    if (Text* t = textComponent()) t->SetText(displayText());
    if (Graphic* p = placeholder()) p->SetEnabled(text_.empty());
}

void InputField::OnPointerClick(PointerEventData& d) {
    if (d.button != PointerButton::Left) return;
    ActivateInputField();
}

void InputField::OnSelect(BaseEventData& d) {
    Selectable::OnSelect(d);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& d) {
    DeactivateInputField();
    Selectable::OnDeselect(d);
}

void InputField::OnUpdateSelected(BaseEventData& d) {
    ProcessInput();
    d.Use();
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    text_ = Trim(corelib::ToUtf16(m_Text), characterLimit_);
    m_Text = corelib::ToUtf8(text_);
    UpdateLabel();
}

void InputField::OnDisable() {
    if (focused_) EndEdit(false);
    Selectable::OnDisable();
}

}  // namespace torvex
