/*
 * Drives the effect with three flags and one timer. A touch requests a start only while toReady is
 * set; the start rewinds t and clears toReady, and the running timer later sets it again and
 * finally hides the effect.
 */
#include "ui_input/PressEffect.h"

#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Camera.h"

namespace vask {

const corelib::Type& PressEffect::StaticType() {
    static const corelib::Type& type = corelib::Type::Register<PressEffect>("PressEffect", "Vask")
                                           .Base<torvex::ScriptComponent>()
                                           .Field("gap", &PressEffect::gap)
                                           .Field("life", &PressEffect::life)
                                           .Done();
    return type;
}

void PressEffect::Awake() {
    torvex::Transform* tr = transform();
    if (tr->childCount() > 0) ef = torvex::Ref<torvex::SceneObject>(tr->GetChild(0)->sceneObject());
    rect = tr->IsRectTransform() ? static_cast<torvex::RectTransform*>(tr) : nullptr;
    // Both the child and a rectangle are needed to place the effect, so without either the
    // component turns itself off.
    if (!ef || !rect) {
        SetEnabled(false);
        return;
    }
    ef->SetActive(false);
    t = 0.0f;
}

void PressEffect::Update() {
    if (!ef) return;
    if (torvex::Input::touchCount() == 1) {
        const torvex::Touch touch = torvex::Input::GetTouch(0);
        torvex::Vec2 local;
        // The effect is a child of rect, so the screen point is converted into rect's local space.
        torvex::ScreenPointToLocalPointInRectangle(*rect, touch.position, torvex::Camera::main(), local);
        ef->transform()->SetLocalPosition({local.x, local.y, 0.0f});
        if (toReady) toShow = true;
    }
    if (toShow && toReady) {
        t = 0.0f;
        toShow = false;
        toHide = true;
        toReady = false;
        // Switching off first makes the activation a real change even when the effect is still
        // showing.
        ef->SetActive(false);
        ef->SetActive(true);
    } else if (toHide) {
        t += torvex::Time::deltaTime();
        // t advances only while toHide is set, so life must be no shorter than gap for toReady to
        // return.
        if (t >= gap) toReady = true;
        if (t >= life) {
            toHide = false;
            ef->SetActive(false);
        }
    }
}

}  // namespace vask
