#pragma once
// A background that follows its text: one frame after it is enabled, the parent takes the
// width of the text's own rect and the text's preferred height, each plus offSize.

#include "platform/engine/RectTransform.h"
#include "platform/engine/Routine.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/ui/Text.h"

namespace vask {

class RebuildText : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    void Awake() override;
    void OnEnable() override;

    torvex::Vec2 offSize{24.0f, 24.0f};

private:
    torvex::Routine Resize();

    torvex::Ref<torvex::Text> text;
    torvex::Ref<torvex::RectTransform> parentTrans;
};

}  // namespace vask
