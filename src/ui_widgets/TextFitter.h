#pragma once
// A content size fitter that, in preferred-size mode, sets its height to the text's line count
// times its font size (the line spacing does not count) and keeps the text's line spacing at
// lineSpacing. A size change tells the ChecktextWH of the object to set its border.

#include "platform/engine/RectTransform.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/Text.h"

namespace vask {

class ChecktextWH;

class TextFitter : public torvex::ContentSizeFitter {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The stored text, else the text of the object (then stored).
    torvex::Text* linkText();
    // Stores the text and gives it the line spacing.
    void SetLinkText(torvex::Ref<torvex::Text> t);
    float lineSpacing() const noexcept { return mLineSpace; }
    void SetLineSpacing(float v);
    // The last width and height it set.
    torvex::Vec2 rect() const noexcept { return rect_; }

    void Awake() override;
    void SetLayoutVertical() override;
    void OnRectTransformDimensionsChange() override;

private:
    torvex::Ref<torvex::Text> mLinkText;
    torvex::Ref<torvex::RectTransform> rectTran;
    torvex::Vec2 rect_{0.0f, 0.0f};
    torvex::Ref<ChecktextWH> mCwh;
    bool cwhLooked_ = false;
    float mLineSpace = 0.75f;
};

}  // namespace vask
