#pragma once
// Filters the characters typed into the input field of its object before the field's own rules:
// a limit in UTF-8 bytes, a limit in display width (a unit of one byte counts 1, of three bytes
// 2), CJK ideographs (U+4E00 to U+9FA5) and white space. It becomes the field's validator when
// it starts and calls the field's built-in validation last; once it is gone the field's
// built-in validation answers alone.

#include <string>

#include "platform/engine/ScriptComponent.h"
#include "platform/engine/ui/InputField.h"

namespace corelib {
class Regex;
}

namespace vask {

class UIInputLogic : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The ideographs it refuses with disableCN.
    static const corelib::Regex& RegexChinese();

    void Start() override;
    // The unit to insert, or 0 to refuse it.
    char16_t Validate(const std::u16string& text, int pos, char16_t ch) const;

    int32_t widthLimit = 0;  // 0 or less: none
    int32_t byteLimit = 0;   // 0 or less: none
    bool disableCN = false;
    bool trimSpace = false;

    torvex::InputField* input() const { return mInput.Get(); }

private:
    torvex::Ref<torvex::InputField> mInput;
    torvex::InputField::Validator mInputValidate;
};

}  // namespace vask
