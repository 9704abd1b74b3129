/*
 * Sizes the parent of a text to fit it: Awake looks up both ends once, and each enable starts a
 * routine that measures on the next frame.
 */
#include "ui_widgets/RebuildText.h"

#include "platform/engine/SceneObject.h"

namespace vask {

const corelib::Type& RebuildText::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<RebuildText>("RebuildText", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("offSize", &RebuildText::offSize)
                                        .Done();
    return t;
}

void RebuildText::Awake() {
    text = sceneObject()->GetComponent<torvex::Text>();
    // A parent that is no RectTransform leaves this empty, and Resize then changes nothing.
    parentTrans = torvex::Ref<torvex::RectTransform>(dynamic_cast<torvex::RectTransform*>(transform()->parent()));
}

void RebuildText::OnEnable() { StartRoutine(Resize()); }

torvex::Routine RebuildText::Resize() {
    co_yield torvex::NextFrame{};
    if (!torvex::Alive(text) || !torvex::Alive(parentTrans)) co_return;
    // The text's own width, not the parent's: enabling again must not widen the parent.
    const torvex::RectTransform* own = text->rectTransform();
    const float width = own ? own->rect().width : 0.0f;
    // A width of 100 and a preferred height of 40 with the default offSize give 124 by 64.
    parentTrans->SetSizeDelta(torvex::Vec2(width, text->preferredHeight()) + offSize);
}

}  // namespace vask
