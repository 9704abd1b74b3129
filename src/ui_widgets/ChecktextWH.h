#pragma once
// Sizes a chat bubble (the parent's rectangle) from the glyph advances of the text its ImageText
// displays: one line up to maxLen units wide, more lines of that width beyond it, plus the
// border.

#include <string>

#include "platform/engine/RectTransform.h"
#include "platform/engine/ScriptComponent.h"

namespace vask {

class ImageText;

class ChecktextWH : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The sum of the glyph advances of `str` at the text's font size (plain style); 0 without a
    // live font. Throws InvalidOperationException without an ImageText on the object.
    float GetTextLength(const std::string& str);
    // Logs the measure and sets the parent's size (nothing without a parent rectangle).
    void SetTextSize(const std::string& str);
    // The parent keeps its width and takes this object's height plus the border.
    void SetBorder();

    ImageText* text();
    torvex::RectTransform* parentRect();
    torvex::RectTransform* ownRect();

    std::string realText;  // kept for scripts
    torvex::Vec2 bord{42.0f, 18.0f};
    float maxLen = 800.0f;

private:
    torvex::Ref<ImageText> mText;
    torvex::Ref<torvex::RectTransform> mRectTrans;
    torvex::Ref<torvex::RectTransform> mRect;
};

}  // namespace vask
