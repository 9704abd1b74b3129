#pragma once
// Controls: the selectable base and the button, toggle, slider and dropdown on it. A selectable
// follows the pointer (enter, exit, down, up) and the selection into one of five states and
// tints its target graphic with the state's colour: the tint fades over the colour block's
// duration in unscaled time and multiplies into the graphic's drawing (the graphic's renderer
// colour); the graphic's own colour stays what code set. Controls are engine components, not
// script components.

#include <memory>
#include <string>
#include <vector>

#include "platform/corelib/Object.h"
#include "platform/engine/Component.h"
#include "platform/engine/assets/Sprite.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/UiEvent.h"

namespace torvex {

class Graphic;
class Image;
class RectTransform;
class Text;

// The five state colours of the tint. A selectable hands out a copy; a change is written back whole.
class ColorBlock : public corelib::Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1.0f};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f;

    bool operator==(const ColorBlock& o) const;
};

enum class SelectionState : int { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };
enum class SelectableTransition : int { None = 0, ColorTint = 1 };
const corelib::Type& StaticTypeOf(const SelectionState*);
const corelib::Type& StaticTypeOf(const SelectableTransition*);

class Selectable : public Behaviour,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    bool interactable() const noexcept { return interactable_; }
    void SetInteractable(bool on);
    // Interactable and enabled (and on an active object).
    bool IsInteractable() const;

    Graphic* targetGraphic() const;
    void SetTargetGraphic(Graphic* g);
    SelectableTransition transition() const noexcept { return transition_; }
    void SetTransition(SelectableTransition t);

    // A copy of the colour block.
    ColorBlock colors() const { return colors_; }
    void SetColors(const ColorBlock& block);

    SelectionState currentSelectionState() const;
    // The tint the target graphic draws with now (white when there is no tint).
    Color currentTint() const noexcept { return tint_; }

    // Selects this control in the current event system.
    void Select();

    void OnPointerEnter(PointerEventData& d) override;
    void OnPointerExit(PointerEventData& d) override;
    void OnPointerDown(PointerEventData& d) override;
    void OnPointerUp(PointerEventData& d) override;
    void OnSelect(BaseEventData& d) override;
    void OnDeselect(BaseEventData& d) override;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Serialized fields (templates).
    bool interactable_ = true;
    SelectableTransition transition_ = SelectableTransition::ColorTint;
    ColorBlock colors_;
    Ref<Graphic> targetGraphic_;

protected:
    // Re-evaluates the state and moves the tint there (at once when `instant`).
    void Evaluate(bool instant);
    bool IsPressed() const { return IsActive() && IsInteractable() && pointerDown_; }
    bool IsActive() const { return isActiveAndEnabled(); }

private:
    void TintTo(const Color& c, bool instant);
    void ApplyTint();

    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool selected_ = false;
    Color tint_{1.0f, 1.0f, 1.0f, 1.0f};
    Color fadeFrom_{1.0f, 1.0f, 1.0f, 1.0f};
    Color fadeTo_{1.0f, 1.0f, 1.0f, 1.0f};
    float fadeTime_ = 0.0f;
    float fadeLength_ = 0.0f;
    bool fading_ = false;
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    Button();
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    // Raised by a left-button click and by submit, while interactable and active.
    UiEvent& onClick() { return *onClick_; }
    std::shared_ptr<UiEvent> onClickEvent() const { return onClick_; }

    void OnPointerClick(PointerEventData& d) override;
    void OnSubmit(BaseEventData& d) override;

    std::shared_ptr<UiEvent> onClick_;

private:
    void Press();
};

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    Toggle();
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    bool isOn() const noexcept { return isOn_; }
    // Raises the value-changed event when the state changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    // Shown while on (its renderer's alpha 1, else 0).
    Graphic* graphic() const;
    void SetGraphic(Graphic* g);
    UiEvent& onValueChanged() { return *onValueChanged_; }
    std::shared_ptr<UiEvent> onValueChangedEvent() const { return onValueChanged_; }

    void OnPointerClick(PointerEventData& d) override;
    void OnSubmit(BaseEventData& d) override;
    void OnEnable() override;

    bool isOn_ = true;
    Ref<Graphic> graphic_;
    std::shared_ptr<UiEvent> onValueChanged_;

private:
    void Set(bool on, bool notify);
    void ShowGraphic();
    void Flip();
};

enum class SliderDirection : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
const corelib::Type& StaticTypeOf(const SliderDirection*);

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    Slider();
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    float minValue() const noexcept { return minValue_; }
    void SetMinValue(float v);
    float maxValue() const noexcept { return maxValue_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const noexcept { return wholeNumbers_; }
    void SetWholeNumbers(bool on);
    // Clamped to [min, max] and rounded with whole numbers.
    float value() const;
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // 0..1 over [min, max] (0 when min equals max).
    float normalizedValue() const;
    void SetNormalizedValue(float v);
    SliderDirection direction() const noexcept { return direction_; }
    void SetDirection(SliderDirection d);
    RectTransform* fillRect() const;
    void SetFillRect(RectTransform* r);
    RectTransform* handleRect() const;
    void SetHandleRect(RectTransform* r);
    UiEvent& onValueChanged() { return *onValueChanged_; }
    std::shared_ptr<UiEvent> onValueChangedEvent() const { return onValueChanged_; }

    void OnPointerDown(PointerEventData& d) override;
    void OnDrag(PointerEventData& d) override;
    void OnInitializePotentialDrag(PointerEventData& d) override;
    void OnEnable() override;
    void OnRectTransformDimensionsChange() override;

    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;
    float value_ = 0.0f;
    SliderDirection direction_ = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect_;
    Ref<RectTransform> handleRect_;
    std::shared_ptr<UiEvent> onValueChanged_;

private:
    float ClampValue(float v) const;
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& d);
    int axis() const { return direction_ == SliderDirection::LeftToRight || direction_ == SliderDirection::RightToLeft ? 0 : 1; }
    bool reversed() const { return direction_ == SliderDirection::RightToLeft || direction_ == SliderDirection::TopToBottom; }
};

// One dropdown option.
class DropdownOption : public corelib::Object {
public:
    DropdownOption() = default;
    explicit DropdownOption(std::string t, Ref<Sprite> s = {}) : text(std::move(t)), image(std::move(s)) {}
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    std::string text;
    Ref<Sprite> image;
};

class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler {
public:
    Dropdown();
    ~Dropdown() override;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    const std::vector<std::shared_ptr<DropdownOption>>& options() const noexcept { return options_; }
    void SetOptions(std::vector<std::shared_ptr<DropdownOption>> options);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    // The chosen index, clamped to the options (0 without options).
    int value() const noexcept { return value_; }
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    // Writes the chosen option into the caption text and image.
    void RefreshShownValue();

    Text* captionText() const;
    void SetCaptionText(Text* t);
    Image* captionImage() const;
    void SetCaptionImage(Image* i);
    // The list's template (inactive child); its item carries a toggle, with the item's text and image.
    RectTransform* templateRect() const;
    void SetTemplate(RectTransform* t);
    Text* itemText() const;
    void SetItemText(Text* t);
    Image* itemImage() const;
    void SetItemImage(Image* i);
    UiEvent& onValueChanged() { return *onValueChanged_; }
    std::shared_ptr<UiEvent> onValueChangedEvent() const { return onValueChanged_; }

    // The list made from the template (one item per option, the chosen one on) and the blocker behind it.
    void Show();
    void Hide();
    bool IsExpanded() const;
    // The list while shown, else nullptr.
    SceneObject* list() const { return list_.Get(); }

    void OnPointerClick(PointerEventData& d) override;
    void OnSubmit(BaseEventData& d) override;
    void OnCancel(BaseEventData& d) override;
    void OnEnable() override;
    void OnDisable() override;

    std::vector<std::shared_ptr<DropdownOption>> options_;
    int value_ = 0;
    Ref<Text> captionText_;
    Ref<Image> captionImage_;
    Ref<RectTransform> template_;
    Ref<Text> itemText_;
    Ref<Image> itemImage_;
    std::shared_ptr<UiEvent> onValueChanged_;

private:
    void Set(int v, bool notify);
    void OnItemChosen(int index);

    Ref<SceneObject> list_;
    Ref<SceneObject> blocker_;
};

// Registers the control classes with ComponentClasses (templates, names); run with the UI classes.
void RegisterControlComponents();

}  // namespace torvex
