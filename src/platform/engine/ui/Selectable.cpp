/*
 * Turns pointer, selection and submit events into visible control state and value-changed or click
 * events. The base class's handlers set flags, Evaluate derives one state from them and picks its
 * colour, TintTo sets that colour or starts a fade, and Update advances the fade until ApplyTint
 * has written its last step to the graphic's renderer. Button and Toggle share one guarded path
 * for click and submit. Toggle and Slider send value changes through a Set method that updates the
 * visuals before it raises the event, so listeners see the finished state.
 */
#include "platform/engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/CanvasRenderer.h"
#include "platform/engine/ui/Graphic.h"

namespace torvex {

bool ColorBlock::operator==(const ColorBlock& o) const {
    return normalColor == o.normalColor && highlightedColor == o.highlightedColor && pressedColor == o.pressedColor &&
           selectedColor == o.selectedColor && disabledColor == o.disabledColor &&
           colorMultiplier == o.colorMultiplier && fadeDuration == o.fadeDuration;
}

// ---- selectable

void Selectable::SetInteractable(bool on) {
    if (interactable_ == on) return;
    interactable_ = on;
    if (!on) {
        // A control that stops taking input gives up the selection.
        if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == sceneObject())
            es->SetSelectedGameObject(nullptr);
    }
    Evaluate(false);
}

bool Selectable::IsInteractable() const { return interactable_ && isActiveAndEnabled(); }

Graphic* Selectable::targetGraphic() const { return targetGraphic_.Get(); }

// The tint lives in the renderer, not in the graphic, so a replaced graphic would keep the last
// tint if it were not reset to white. The new one takes the current state's colour at once,
// without a fade.
void Selectable::SetTargetGraphic(Graphic* g) {
    if (g == targetGraphic_.Get()) return;
    // The old graphic draws untinted again.
    if (Graphic* old = targetGraphic_.Get())
        if (CanvasRenderer* r = old->canvasRenderer()) r->SetColor(Color{1, 1, 1, 1});
    targetGraphic_ = Ref<Graphic>(g);
    Evaluate(true);
}

void Selectable::SetTransition(SelectableTransition t) {
    transition_ = t;
    Evaluate(true);
}

void Selectable::SetColors(const ColorBlock& block) {
    colors_ = block;
    Evaluate(false);
}

// The order of the tests is the priority: a selected control under the pointer reports Selected,
// and pressing it reports Pressed. Disabled comes first, so the flags may stay set while the
// control takes no input.
SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_) return SelectionState::Pressed;
    if (selected_) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

// The selected_ flag is not touched here; it changes in OnSelect and OnDeselect.
void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    if (!es || !IsInteractable()) return;
    es->SetSelectedGameObject(sceneObject());
}

// Recorded even while not interactable, so a control made interactable under a resting pointer
// goes straight to Highlighted.
void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    Evaluate(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    Evaluate(false);
}

void Selectable::OnPointerDown(PointerEventData& d) {
    if (d.button != PointerButton::Left) return;
    if (IsInteractable()) Select();
    pointerDown_ = true;
    Evaluate(false);
}

void Selectable::OnPointerUp(PointerEventData& d) {
    if (d.button != PointerButton::Left) return;
    pointerDown_ = false;
    Evaluate(false);
}

void Selectable::OnSelect(BaseEventData&) {
    selected_ = true;
    Evaluate(false);
}

void Selectable::OnDeselect(BaseEventData&) {
    selected_ = false;
    Evaluate(false);
}

void Selectable::OnEnable() { Evaluate(true); }

// Evaluate does nothing on an inactive control, so the flags, the fade and the white tint are
// reset directly. OnEnable then starts from a clean state.
void Selectable::OnDisable() {
    pointerInside_ = pointerDown_ = selected_ = false;
    fading_ = false;
    tint_ = Color{1, 1, 1, 1};
    ApplyTint();
}

void Selectable::Update() {
    if (!fading_) return;
    fadeTime_ += Time::unscaledDeltaTime();
    // With a fade length of 0.1 s, 0.05 s after the start t is 0.5, halfway between the two
    // colours. A long frame is clamped to 1 and ends the fade.
    float t = fadeLength_ > 0 ? std::clamp(fadeTime_ / fadeLength_, 0.0f, 1.0f) : 1.0f;
    tint_ = Color::Lerp(fadeFrom_, fadeTo_, t);
    if (t >= 1.0f) fading_ = false;
    ApplyTint();
}

// Does nothing while inactive; OnEnable catches up on changes made in the meantime. Without the
// colour transition the tint goes to white at once, which also clears a tint left from before.
void Selectable::Evaluate(bool instant) {
    if (!isActiveAndEnabled()) return;
    if (transition_ != SelectableTransition::ColorTint) {
        TintTo(Color{1, 1, 1, 1}, true);
        return;
    }
    Color c;
    switch (currentSelectionState()) {
        case SelectionState::Normal: c = colors_.normalColor; break;
        case SelectionState::Highlighted: c = colors_.highlightedColor; break;
        case SelectionState::Pressed: c = colors_.pressedColor; break;
        case SelectionState::Selected: c = colors_.selectedColor; break;
        case SelectionState::Disabled: c = colors_.disabledColor; break;
    }
    TintTo(c * colors_.colorMultiplier, instant);
}

void Selectable::TintTo(const Color& c, bool instant) {
    if (instant || colors_.fadeDuration <= 0.0f) {
        fading_ = false;
        tint_ = c;
        ApplyTint();
        return;
    }
    // Events that lead to the same colour must not restart a running fade, or repeated ones would
    // keep it from finishing. Another target starts from the present tint, so a fade cut short
    // does not jump.
    if (fading_ && fadeTo_ == c) return;
    fadeFrom_ = tint_;
    fadeTo_ = c;
    fadeTime_ = 0.0f;
    fadeLength_ = colors_.fadeDuration;
    fading_ = true;
}

void Selectable::ApplyTint() {
    if (Graphic* g = targetGraphic_.Get(); g && Alive(targetGraphic_))
        if (CanvasRenderer* r = g->canvasRenderer()) r->SetColor(tint_);
}

// ---- button

Button::Button() : onClick_(std::make_shared<UiEvent>()) {}

void Button::Press() {
    if (!IsActive() || !IsInteractable()) return;
    onClick_->Invoke();
}

void Button::OnPointerClick(PointerEventData& d) {
    if (d.button != PointerButton::Left) return;
    Press();
}

void Button::OnSubmit(BaseEventData&) { Press(); }

// ---- toggle

Toggle::Toggle() : onValueChanged_(std::make_shared<UiEvent>()) {}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

// An unchanged state raises nothing, which also stops a listener that sets the same value again
// from recursing.
void Toggle::Set(bool on, bool notify) {
    if (isOn_ == on) return;
    isOn_ = on;
    ShowGraphic();
    if (notify) onValueChanged_->Invoke(corelib::Value(on));
}

Graphic* Toggle::graphic() const { return graphic_.Get(); }

void Toggle::SetGraphic(Graphic* g) {
    graphic_ = Ref<Graphic>(g);
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic_.Get(); g && Alive(graphic_))
        if (CanvasRenderer* r = g->canvasRenderer()) r->SetAlpha(isOn_ ? 1.0f : 0.0f);
}

// The guard covers user input only; SetIsOn from code also works on a disabled toggle.
void Toggle::Flip() {
    if (!IsActive() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& d) {
    if (d.button != PointerButton::Left) return;
    Flip();
}

void Toggle::OnSubmit(BaseEventData&) { Flip(); }

void Toggle::OnEnable() {
    Selectable::OnEnable();
    ShowGraphic();
}

// ---- slider

Slider::Slider() : onValueChanged_(std::make_shared<UiEvent>()) {}

// The ends are sorted first because std::clamp needs low <= high, so a range of 10 to 0 behaves as
// 0 to 10. NaN would pass through the clamp and is replaced by the low end. Whole numbers round
// halves away from zero: 2.5 becomes 3.
float Slider::ClampValue(float v) const {
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers_) v = std::round(v);
    return v;
}

float Slider::value() const { return ClampValue(value_); }

void Slider::Set(float v, bool notify) {
    float nv = ClampValue(v);
    // The visuals are refreshed even for an equal value, because the range may have changed: 5 in
    // 0 to 10 sits at 0.5, but at 0.25 once the maximum is 20. No event is raised then.
    if (value_ == nv) {
        UpdateVisuals();
        return;
    }
    value_ = nv;
    UpdateVisuals();
    if (notify) onValueChanged_->Invoke(corelib::Value(nv));
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

// Re-applies the stored value to the new range; if that moves the value, the event is raised as
// for any other change.
void Slider::SetMinValue(float v) {
    minValue_ = v;
    Set(value_, true);
}
void Slider::SetMaxValue(float v) {
    maxValue_ = v;
    Set(value_, true);
}
void Slider::SetWholeNumbers(bool on) {
    wholeNumbers_ = on;
    Set(value_, true);
}

// Equal ends would divide by zero. In a range of 10 to 0 the signs cancel: 7 gives -3 / -10 = 0.3.
float Slider::normalizedValue() const {
    if (minValue_ == maxValue_) return 0.0f;
    return std::clamp((value() - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float v) {
    if (std::isnan(v)) v = 0;
    SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(v, 0.0f, 1.0f));
}

void Slider::SetDirection(SliderDirection d) {
    direction_ = d;
    UpdateVisuals();
}

RectTransform* Slider::fillRect() const { return fillRect_.Get(); }
void Slider::SetFillRect(RectTransform* r) {
    fillRect_ = Ref<RectTransform>(r);
    UpdateVisuals();
}
RectTransform* Slider::handleRect() const { return handleRect_.Get(); }
void Slider::SetHandleRect(RectTransform* r) {
    handleRect_ = Ref<RectTransform>(r);
    UpdateVisuals();
}

// Places both parts through their anchors along the slider's axis, leaving the other axis at 0 to
// 1. At 0.3 the fill spans 0 to 0.3 and the handle's two anchors meet at 0.3; reversed, the fill
// spans 0.7 to 1 and the handle sits at 0.7.
void Slider::UpdateVisuals() {
    const int a = axis();
    const float nv = normalizedValue();
    if (RectTransform* fill = fillRect_.Get(); fill && Alive(fillRect_)) {
        Vec2 lo{0, 0}, hi{1, 1};
        if (reversed())
            (a == 0 ? lo.x : lo.y) = 1.0f - nv;
        else
            (a == 0 ? hi.x : hi.y) = nv;
        fill->SetAnchorMin(lo);
        fill->SetAnchorMax(hi);
    }
    if (RectTransform* handle = handleRect_.Get(); handle && Alive(handleRect_)) {
        Vec2 lo{0, 0}, hi{1, 1};
        const float at = reversed() ? 1.0f - nv : nv;
        (a == 0 ? lo.x : lo.y) = at;
        (a == 0 ? hi.x : hi.y) = at;
        handle->SetAnchorMin(lo);
        handle->SetAnchorMax(hi);
    }
}

void Slider::UpdateDrag(const PointerEventData& d) {
    // The area the fill (else the handle) moves in: its parent's rect.
    RectTransform* moving = Alive(fillRect_) ? fillRect_.Get() : Alive(handleRect_) ? handleRect_.Get() : nullptr;
    Transform* parent = moving ? moving->parent() : nullptr;
    auto* area = parent ? dynamic_cast<RectTransform*>(parent) : nullptr;
    if (!area) return;
    Vec2 local;
    if (!ScreenPointToLocalPointInRectangle(*area, d.position, d.pressEventCamera(), local)) return;
    Rect r = area->rect();
    const int a = axis();
    const float size = a == 0 ? r.width : r.height;
    if (size <= 0) return;
    // Measured from the area's low edge: with r.x = -50, a width of 200 and local.x = 10, t is 60
    // / 200 = 0.3, or 0.7 for a reversed slider.
    float t = ((a == 0 ? local.x - r.x : local.y - r.y)) / size;
    t = std::clamp(t, 0.0f, 1.0f);
    SetNormalizedValue(reversed() ? 1.0f - t : t);
}

// The base selects and marks the control as pressed first; then the value jumps to the pointer
// without waiting for a drag.
void Slider::OnPointerDown(PointerEventData& d) {
    Selectable::OnPointerDown(d);
    if (d.button != PointerButton::Left || !IsActive() || !IsInteractable()) return;
    UpdateDrag(d);
}

void Slider::OnDrag(PointerEventData& d) {
    if (d.button != PointerButton::Left || !IsActive() || !IsInteractable()) return;
    UpdateDrag(d);
}

void Slider::OnInitializePotentialDrag(PointerEventData& d) { d.useDragThreshold = false; }

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Written directly rather than through Set, so bringing a stored value into range on enable
    // raises no event.
    value_ = ClampValue(value_);
    UpdateVisuals();
}

void Slider::OnRectTransformDimensionsChange() { UpdateVisuals(); }

}  // namespace torvex
