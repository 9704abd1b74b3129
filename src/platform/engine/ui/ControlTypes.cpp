// Run-time types of the controls, with their serialized fields. An event's stored calls are the
// field "m_On…" of type PersistentCallList (templates: `m_OnClick = [call(#3, "Hit")]`).

#include "platform/engine/ComponentClasses.h"
#include "platform/engine/EngineModule.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Text.h"

namespace torvex {

namespace {

constexpr std::string_view kModule = kEngineModule;
using corelib::Value;

// The field of an event's stored calls.
template <typename T, std::shared_ptr<UiEvent> T::*Event>
void EventField(corelib::TypeBuilder<T>& b, const char* name) {
    // Reading wraps the event's persistent list as an object value; writing casts the value back
    // and hands the result to SetPersistent. The cast gives a null pointer when the value holds an
    // object of another class, and SetPersistent then receives that null. Both lambdas dereference
    // the event pointer unchecked, so a control must own its UiEvent before the field is read or
    // written; Dropdown, for one, creates it in its constructor.
    b.Field(
        name, PersistentCallList::StaticType(), false,
        [](const Value& self) { return Value::FromObject(((*self.As<std::shared_ptr<T>>()).*Event)->persistent()); },
        [](Value& self, const Value& v) {
            ((*self.As<std::shared_ptr<T>>()).*Event)
                ->SetPersistent(std::dynamic_pointer_cast<PersistentCallList>(v.RawObject()));
        });
}

}  // namespace

// The unnamed pointer parameter carries no data: its type alone selects the overload, because an
// enum has no static member function to ask. The function-local static runs the registration on
// the first call, and later calls return the same Type object.
const corelib::Type& StaticTypeOf(const SelectionState*) {
    // Each name is paired by hand with its enumerator, so a new state needs a line here or the
    // run-time type has no name for it.
    static const corelib::Type& t = corelib::Type::Register<SelectionState>("Torvex.SelectionState", kModule)
                                        .EnumValue("Normal", SelectionState::Normal)
                                        .EnumValue("Highlighted", SelectionState::Highlighted)
                                        .EnumValue("Pressed", SelectionState::Pressed)
                                        .EnumValue("Selected", SelectionState::Selected)
                                        .EnumValue("Disabled", SelectionState::Disabled)
                                        .Done();
    return t;
}
const corelib::Type& StaticTypeOf(const SelectableTransition*) {
    static const corelib::Type& t = corelib::Type::Register<SelectableTransition>("Torvex.SelectableTransition", kModule)
                                        .EnumValue("None", SelectableTransition::None)
                                        .EnumValue("ColorTint", SelectableTransition::ColorTint)
                                        .Done();
    return t;
}
const corelib::Type& StaticTypeOf(const SliderDirection*) {
    static const corelib::Type& t = corelib::Type::Register<SliderDirection>("Torvex.SliderDirection", kModule)
                                        .EnumValue("LeftToRight", SliderDirection::LeftToRight)
                                        .EnumValue("RightToLeft", SliderDirection::RightToLeft)
                                        .EnumValue("BottomToTop", SliderDirection::BottomToTop)
                                        .EnumValue("TopToBottom", SliderDirection::TopToBottom)
                                        .Done();
    return t;
}

// A plain value type: it has no base and registers a default constructor, so an instance can be
// made through the type and then filled field by field. The field strings are separate from the
// C++ names, so renaming a member leaves the serialized name as it is while the string stays.
const corelib::Type& ColorBlock::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<ColorBlock>("Torvex.ColorBlock", kModule)
                                        .Constructor<>()
                                        .Field("normalColor", &ColorBlock::normalColor)
                                        .Field("highlightedColor", &ColorBlock::highlightedColor)
                                        .Field("pressedColor", &ColorBlock::pressedColor)
                                        .Field("selectedColor", &ColorBlock::selectedColor)
                                        .Field("disabledColor", &ColorBlock::disabledColor)
                                        .Field("colorMultiplier", &ColorBlock::colorMultiplier)
                                        .Field("fadeDuration", &ColorBlock::fadeDuration)
                                        .Done();
    return t;
}

// An option is a caption text and a sprite reference that may be empty;
// Dropdown::RefreshShownValue switches the caption image off in that case. The type makes an
// option without arguments, while Dropdown::AddOptions uses the constructor that takes the text.
const corelib::Type& DropdownOption::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<DropdownOption>("Torvex.DropdownOption", kModule)
                                        .Constructor<>()
                                        .Field("text", &DropdownOption::text)
                                        .Field("image", &DropdownOption::image)
                                        .Done();
    return t;
}

// Holds the fields common to the controls that name Selectable as their base, so Button, Toggle,
// Slider, Dropdown and InputField register only what they add. Renaming one of these strings
// changes the serialized form of all five.
const corelib::Type& Selectable::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<Selectable>("Torvex.Selectable", kModule)
                                        .Base<Behaviour>()
                                        .Field("m_Interactable", &Selectable::interactable_)
                                        .Field("m_Transition", &Selectable::transition_)
                                        .Field("m_TargetGraphic", &Selectable::targetGraphic_)
                                        .Done();
    return t;
}
// Virtual, so a call through a base pointer yields the class of the object itself. A control that
// did not override it would report its base, and its own fields would not be found.
const corelib::Type* Selectable::GetType() const noexcept { return &StaticType(); }

const corelib::Type& Button::StaticType() {
    // EventField takes the builder by reference and returns nothing, so it cannot sit in the
    // chained form used above. The builder becomes a named local, and an immediately called lambda
    // keeps the whole registration inside the one-time initialization of the static. The explicit
    // return type matters: without it the lambda would return a copy of the Type instead of a
    // reference.
    static const corelib::Type& t = [] () -> const corelib::Type& {
        auto b = corelib::Type::Register<Button>("Torvex.Button", kModule);
        b.Base<Selectable>();
        // The member pointer is a template argument, not a call argument, which lets the lambdas
        // inside EventField use it without capturing anything.
        EventField<Button, &Button::onClick_>(b, "m_OnClick");
        return b.Done();
    }();
    return t;
}
const corelib::Type* Button::GetType() const noexcept { return &StaticType(); }

const corelib::Type& Toggle::StaticType() {
    static const corelib::Type& t = [] () -> const corelib::Type& {
        auto b = corelib::Type::Register<Toggle>("Torvex.Toggle", kModule);
        // The serialized names graphic and onValueChanged carry no m_ prefix, unlike
        // m_OnValueChanged of Slider and Dropdown. The strings are the lookup keys, so evening
        // them out would change the stored form.
        b.Base<Selectable>().Field("m_IsOn", &Toggle::isOn_).Field("graphic", &Toggle::graphic_);
        // Registers the setter as a method, so it can be reached by name through the type as well
        // as from C++.
        b.Method("SetIsOn", &Toggle::SetIsOn);
        EventField<Toggle, &Toggle::onValueChanged_>(b, "onValueChanged");
        return b.Done();
    }();
    return t;
}
const corelib::Type* Toggle::GetType() const noexcept { return &StaticType(); }

const corelib::Type& Slider::StaticType() {
    static const corelib::Type& t = [] () -> const corelib::Type& {
        auto b = corelib::Type::Register<Slider>("Torvex.Slider", kModule);
        b.Base<Selectable>()
            .Field("m_MinValue", &Slider::minValue_)
            .Field("m_MaxValue", &Slider::maxValue_)
            .Field("m_WholeNumbers", &Slider::wholeNumbers_)
            .Field("m_Value", &Slider::value_)
            .Field("m_Direction", &Slider::direction_)
            .Field("m_FillRect", &Slider::fillRect_)
            .Field("m_HandleRect", &Slider::handleRect_);
        b.Method("SetValue", &Slider::SetValue);
        EventField<Slider, &Slider::onValueChanged_>(b, "m_OnValueChanged");
        return b.Done();
    }();
    return t;
}
const corelib::Type* Slider::GetType() const noexcept { return &StaticType(); }

const corelib::Type& Dropdown::StaticType() {
    static const corelib::Type& t = [] () -> const corelib::Type& {
        auto b = corelib::Type::Register<Dropdown>("Torvex.Dropdown", kModule);
        // m_Value is bound to the member itself, so a value written through the field skips the
        // clamping and the event of Dropdown::Set. With three options a stored 7 stays 7 and
        // RefreshShownValue shows an empty caption, whereas SetValue(7) would give 2.
        b.Base<Selectable>()
            .Field("m_Template", &Dropdown::template_)
            .Field("m_CaptionText", &Dropdown::captionText_)
            .Field("m_CaptionImage", &Dropdown::captionImage_)
            .Field("m_ItemText", &Dropdown::itemText_)
            .Field("m_ItemImage", &Dropdown::itemImage_)
            .Field("m_Value", &Dropdown::value_);
        b.Method("SetValue", &Dropdown::SetValue);
        EventField<Dropdown, &Dropdown::onValueChanged_>(b, "m_OnValueChanged");
        return b.Done();
    }();
    return t;
}
const corelib::Type* Dropdown::GetType() const noexcept { return &StaticType(); }

// Registered on first use like the other enums; RegisterControlComponents calls none of the enum
// overloads itself.
const corelib::Type& StaticTypeOf(const ScrollMovementType*) {
    static const corelib::Type& t = corelib::Type::Register<ScrollMovementType>("Torvex.ScrollMovementType", kModule)
                                        .EnumValue("Unrestricted", ScrollMovementType::Unrestricted)
                                        .EnumValue("Elastic", ScrollMovementType::Elastic)
                                        .EnumValue("Clamped", ScrollMovementType::Clamped)
                                        .Done();
    return t;
}
const corelib::Type& StaticTypeOf(const InputContentType*) {
    static const corelib::Type& t = corelib::Type::Register<InputContentType>("Torvex.InputContentType", kModule)
                                        .EnumValue("Standard", InputContentType::Standard)
                                        .EnumValue("IntegerNumber", InputContentType::IntegerNumber)
                                        .EnumValue("DecimalNumber", InputContentType::DecimalNumber)
                                        .EnumValue("Alphanumeric", InputContentType::Alphanumeric)
                                        .EnumValue("Name", InputContentType::Name)
                                        .EnumValue("EmailAddress", InputContentType::EmailAddress)
                                        .EnumValue("Password", InputContentType::Password)
                                        .EnumValue("Pin", InputContentType::Pin)
                                        .Done();
    return t;
}
const corelib::Type& StaticTypeOf(const InputKeyboardType*) {
    static const corelib::Type& t = corelib::Type::Register<InputKeyboardType>("Torvex.InputKeyboardType", kModule)
                                        .EnumValue("Default", InputKeyboardType::Default)
                                        .EnumValue("ASCIICapable", InputKeyboardType::ASCIICapable)
                                        .Done();
    return t;
}

const corelib::Type& ScrollRect::StaticType() {
    static const corelib::Type& t = [] () -> const corelib::Type& {
        auto b = corelib::Type::Register<ScrollRect>("Torvex.ScrollRect", kModule);
        // Built on Behaviour, not on Selectable, so the interactable, transition and target
        // graphic fields are not part of this type.
        b.Base<Behaviour>()
            .Field("m_Content", &ScrollRect::content_)
            .Field("m_Viewport", &ScrollRect::viewport_)
            .Field("m_Horizontal", &ScrollRect::horizontal_)
            .Field("m_Vertical", &ScrollRect::vertical_)
            .Field("m_MovementType", &ScrollRect::movementType_)
            .Field("m_Elasticity", &ScrollRect::elasticity_)
            .Field("m_Inertia", &ScrollRect::inertia_)
            .Field("m_DecelerationRate", &ScrollRect::decelerationRate_)
            .Field("m_ScrollSensitivity", &ScrollRect::scrollSensitivity_);
        EventField<ScrollRect, &ScrollRect::onValueChanged_>(b, "m_OnValueChanged");
        return b.Done();
    }();
    return t;
}
const corelib::Type* ScrollRect::GetType() const noexcept { return &StaticType(); }

const corelib::Type& InputField::StaticType() {
    static const corelib::Type& t = [] () -> const corelib::Type& {
        auto b = corelib::Type::Register<InputField>("Torvex.InputField", kModule);
        b.Base<Selectable>()
            .Field("m_Text", &InputField::m_Text)
            .Field("m_CharacterLimit", &InputField::characterLimit_)
            .Field("m_ContentType", &InputField::contentType_)
            .Field("m_MultiLine", &InputField::multiLine_)
            .Field("m_TextComponent", &InputField::textComponent_)
            .Field("m_Placeholder", &InputField::placeholder_);
        // Each call instantiates EventField with its own member pointer, so the stored calls for a
        // change and for the end of editing are kept apart.
        EventField<InputField, &InputField::onValueChanged_>(b, "m_OnValueChanged");
        EventField<InputField, &InputField::onEndEdit_>(b, "m_OnEndEdit");
        return b.Done();
    }();
    return t;
}
const corelib::Type* InputField::GetType() const noexcept { return &StaticType(); }

// Registers the types once, however often it is called: the initializer of the static does the
// work and later calls find it done. The language also makes a second thread wait while that
// initializer runs.
void RegisterControlComponents() {
    static const bool done = [] {
        (void)ColorBlock::StaticType();
        (void)DropdownOption::StaticType();
        (void)Selectable::StaticType();
        // From here on the classes go to ComponentClasses as well, while Selectable above only has
        // its type built. A new control has to be added to this list, not just given a StaticType.
        ComponentClasses::Register<Button>();
        ComponentClasses::Register<Toggle>();
        ComponentClasses::Register<Slider>();
        ComponentClasses::Register<Dropdown>();
        ComponentClasses::Register<ScrollRect>();
        ComponentClasses::Register<InputField>();
        return true;
    }();
    (void)done;
}

}  // namespace torvex
