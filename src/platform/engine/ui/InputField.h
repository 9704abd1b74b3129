#pragma once
// The input field: a selectable whose text is edited while it is focused (a click or a selection
// focuses it). Typed characters come from the engine's queue of typed text, one UTF-16 unit at a
// time; Backspace and Delete remove around the caret; Enter ends the edit of a single-line field
// (a multi-line one takes a new line), Escape cancels it and restores the text from before the
// edit. Each unit goes through the per-character validation: the validator chain when there is
// one (the replaced validator, then the added ones in the order they were added, each given the
// previous one's result; a 0 refuses the unit and ends the chain), else the built-in validation
// of the content type.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/ui/Selectable.h"

namespace torvex {

class Graphic;
class Text;

enum class InputContentType : int {
    Standard = 0,
    IntegerNumber = 1,
    DecimalNumber = 2,
    Alphanumeric = 3,
    Name = 4,
    EmailAddress = 5,
    Password = 6,
    Pin = 7,
};
enum class InputKeyboardType : int { Default = 0, ASCIICapable = 1 };
const corelib::Type& StaticTypeOf(const InputContentType*);
const corelib::Type& StaticTypeOf(const InputKeyboardType*);

class InputField : public Selectable, public IPointerClickHandler, public IUpdateSelectedHandler {
public:
    // (text, index of the unit in the text, the unit) -> the unit to insert, 0 to refuse it.
    using Validator = std::function<char16_t(const std::u16string& text, int charIndex, char16_t ch)>;

    InputField();
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    // UTF-8; setting it trims it to the character limit (never splitting a surrogate pair).
    std::string text() const;
    void SetText(const std::string& utf8);
    void SetTextWithoutNotify(const std::string& utf8);
    const std::u16string& units() const noexcept { return text_; }
    // In UTF-16 units; 0 for none.
    int characterLimit() const noexcept { return characterLimit_; }
    void SetCharacterLimit(int n);
    InputContentType contentType() const noexcept { return contentType_; }
    void SetContentType(InputContentType t);
    bool multiLine() const noexcept { return multiLine_; }
    void SetMultiLine(bool on) noexcept { multiLine_ = on; }
    char16_t asteriskChar() const noexcept { return asterisk_; }
    void SetAsteriskChar(char16_t c);
    InputKeyboardType keyboardType() const noexcept { return keyboard_; }
    void SetKeyboardType(InputKeyboardType k) noexcept { keyboard_ = k; }

    Text* textComponent() const;
    void SetTextComponent(Text* t);
    Graphic* placeholder() const;
    void SetPlaceholder(Graphic* g);

    // The replaced validator (none: empty function).
    void SetValidator(Validator v) { validator_ = std::move(v); }
    bool HasValidator() const { return static_cast<bool>(validator_); }
    uint64_t AddValidator(Validator v, std::shared_ptr<const void> key = {});
    void RemoveValidator(uint64_t id);
    void RemoveValidator(const std::shared_ptr<const void>& key);
    int validatorCount() const noexcept { return static_cast<int>(added_.size()) + (validator_ ? 1 : 0); }
    // The built-in validation of the content type (the unit itself for Standard and Password).
    char16_t Validate(const std::u16string& text, int pos, char16_t ch) const;
    static char16_t Validate(InputContentType type, const std::u16string& text, int pos, char16_t ch);
    Validator builtInValidation() const;

    bool isFocused() const noexcept { return focused_; }
    int caretPosition() const noexcept { return caret_; }
    void SetCaretPosition(int p);
    void ActivateInputField();
    void DeactivateInputField();
    // What the text component shows (the mask for a password or pin).
    std::string displayText() const;

    // Types UTF-8 text at the caret as the typed-text queue would (each unit validated).
    void Append(std::string_view utf8);
    void Append(std::u16string_view units);

    UiEvent& onValueChanged() { return *onValueChanged_; }
    std::shared_ptr<UiEvent> onValueChangedEvent() const { return onValueChanged_; }
    UiEvent& onEndEdit() { return *onEndEdit_; }
    std::shared_ptr<UiEvent> onEndEditEvent() const { return onEndEdit_; }

    void OnPointerClick(PointerEventData& d) override;
    void OnSelect(BaseEventData& d) override;
    void OnDeselect(BaseEventData& d) override;
    void OnUpdateSelected(BaseEventData& d) override;
    void OnEnable() override;
    void OnDisable() override;

    // Serialized fields (templates).
    std::string m_Text;
    int characterLimit_ = 0;
    InputContentType contentType_ = InputContentType::Standard;
    bool multiLine_ = false;
    Ref<Text> textComponent_;
    Ref<Graphic> placeholder_;
    std::shared_ptr<UiEvent> onValueChanged_;
    std::shared_ptr<UiEvent> onEndEdit_;

private:
    void Set(std::u16string t, bool notify);
    char16_t RunValidation(char16_t ch) const;
    // Inserts one unit (or a surrogate pair) at the caret after validation; false when refused.
    bool Insert(char16_t ch, char16_t low);
    void Backspace();
    void DeleteForward();
    void ProcessInput();
    void EndEdit(bool cancel);
    void UpdateLabel();

    std::u16string text_;
    std::u16string beforeEdit_;
    char16_t asterisk_ = u'*';
    InputKeyboardType keyboard_ = InputKeyboardType::Default;
    Validator validator_;
    struct Added {
        uint64_t id;
        Validator fn;
        std::shared_ptr<const void> key;
    };
    std::vector<std::shared_ptr<const Added>> added_;
    uint64_t nextId_ = 1;
    int caret_ = 0;
    bool focused_ = false;
    bool changedThisStep_ = false;
    int64_t focusedFrame_ = -1;
};

}  // namespace torvex
