#pragma once
// An effect object (the first child) that follows the single touch point and restarts every
// `gap` seconds while the touch lasts; `life` seconds after the last restart it is hidden.

#include "platform/engine/RectTransform.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/SceneObject.h"

namespace vask {

class PressEffect : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    void Awake() override;
    void Update() override;

    torvex::Ref<torvex::SceneObject> ef;
    torvex::RectTransform* rect = nullptr;
    float gap = 0.3f;
    float life = 1.0f;
    float t = 0.0f;
    bool toShow = false;
    bool toHide = false;
    bool toReady = true;
};

}  // namespace vask
