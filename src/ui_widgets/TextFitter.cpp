/*
 * Fits a text's height by counting its lines, and passes size changes on to ChecktextWH. In
 * SetLayoutVertical the base class goes first and its size is then replaced; this needs the
 * rectTran that Awake stores, and until then only the base result stands.
 */
#include "ui_widgets/TextFitter.h"

#include "platform/engine/SceneObject.h"
#include "ui_widgets/ChecktextWH.h"

namespace vask {

const corelib::Type& TextFitter::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<TextFitter>("TextFitter", "Vask")
                                        .Base<torvex::ContentSizeFitter>()
                                        .Field("mLinkText", &TextFitter::mLinkText)
                                        .Field("mLineSpace", &TextFitter::mLineSpace)
                                        .Done();
    return t;
}

torvex::Text* TextFitter::linkText() {
    // A destroyed text is looked up again, so SetLinkText with none falls back to the object's own
    // Text.
    if (!torvex::Alive(mLinkText)) mLinkText = sceneObject()->GetComponent<torvex::Text>();
    return mLinkText.Get();
}

void TextFitter::SetLinkText(torvex::Ref<torvex::Text> t) {
    mLinkText = std::move(t);
    if (torvex::Text* text = linkText()) text->SetLineSpacing(mLineSpace);
}

void TextFitter::SetLineSpacing(float v) {
    mLineSpace = v;
    if (torvex::Text* text = linkText()) text->SetLineSpacing(v);
}

void TextFitter::Awake() {
    if (torvex::Text* text = linkText()) text->SetLineSpacing(mLineSpace);
    rectTran = torvex::Ref<torvex::RectTransform>(rectTransform());
}

void TextFitter::SetLayoutVertical() {
    ContentSizeFitter::SetLayoutVertical();
    if (verticalFit() != FitMode::PreferredSize) return;
    torvex::Text* text = linkText();
    if (!text || !torvex::Alive(rectTran)) return;
    const float width = rectTran->sizeDelta().x;
    const int lines = text->cachedTextGeneratorForLayout().lineCount();
    // Three lines at font size 20 give a height of 60; the width stays as it was.
    const auto height = static_cast<float>(lines * text->fontSize());
    rect_ = {width, height};
    rectTran->SetSizeDelta(rect_);
}

void TextFitter::OnRectTransformDimensionsChange() {
    ContentSizeFitter::OnRectTransformDimensionsChange();
    if (!cwhLooked_) {
        // The search runs once even if it finds nothing, so a ChecktextWH added later is not
        // noticed.
        cwhLooked_ = true;
        mCwh = sceneObject()->GetComponent<ChecktextWH>();
    }
    if (torvex::Alive(mCwh)) mCwh->SetBorder();
}

}  // namespace vask
