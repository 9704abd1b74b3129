#pragma once
// An underline of underscores as wide as the parent object's text, kept L units above its
// anchored place.

#include "platform/engine/RectTransform.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/ui/Text.h"

namespace vask {

class UnderLine : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // ceil(parent text width / one underscore's width); 1 when that is not a finite count.
    static int UnderscoreCount(float parentWidth, float linkWidth);

    void Awake() override;
    void Start() override;
    void Update() override;

    torvex::Vec2 anchoredPos{0.0f, 0.0f};
    float L = 3.0f;

    torvex::Text* linkText() const { return linkText_.Get(); }

private:
    torvex::Ref<torvex::Text> linkText_;
    torvex::Ref<torvex::Text> parentText_;
    torvex::Ref<torvex::RectTransform> rt_;
};

}  // namespace vask
