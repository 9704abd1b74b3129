#pragma once
// Character filters of an input field. ChatFilter replaces the field's own validator with its
// limits (UTF-16 units, UTF-8 bytes), the ideograph and white-space bans and one character
// rule, offers a password mode and calls a Lua function by dotted name when editing ends.
// EmojiFilter adds a validator to the field's chain that refuses the halves of surrogate pairs.
// Both hook the field through the field's validator chain, so a refusal by one is final
// whatever order they were made in. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/ScriptComponent.h"

namespace torvex {
class InputField;
}

namespace vask {

class ChatFilter : public torvex::ScriptComponent {
public:
    enum class Validation : int32_t {
        None = 0,
        Integer = 1,
        Float = 2,
        Alphanumeric = 3,
        Username = 4,
        Name = 5,
        Filename = 6,
        Account = 7,
    };

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The field's per-character callback: the character to insert, 0 to refuse it.
    char16_t OnValidateInput(std::u16string_view text, int pos, char16_t ch) const;
    // The character rules alone (every character while disabled or without a rule).
    char16_t OValidate(std::u16string_view text, int pos, char16_t ch) const;
    // Calls the Lua function named by onEndEdit (no arguments).
    void OnEditEnd(const std::string& text);

    // CJK unified ideographs U+4E00..U+9FA5.
    static constexpr bool IsChinese(char16_t c) { return c >= 0x4E00 && c <= 0x9FA5; }

    void Awake() override;
    void OnDestroy() override;

    bool isEncrypted = false;
    torvex::Ref<torvex::InputField> input;
    int32_t byteLimit = 0;
    int32_t charLimit = 0;
    bool disableCN = false;
    bool TrimSpace = false;
    std::string onEndEdit;
    Validation validation = Validation::None;

private:
    torvex::Ref<torvex::InputField> hooked_;
    std::shared_ptr<const void> key_;
};

class EmojiFilter : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    static char16_t ValidateInput(std::u16string_view text, int charIndex, char16_t addedChar);

    void Awake() override;
    void OnDestroy() override;

    torvex::Ref<torvex::InputField> mInput;

private:
    std::shared_ptr<const void> key_;
};

const corelib::Type& StaticTypeOf(const ChatFilter::Validation*);

}  // namespace vask
