// The controls as Lua sees them: ColorBlock, Selectable, Button, Toggle, Slider, Dropdown, the
// ScrollRect, InputField, the controls' event class UIEvent and their enums.

#include <memory>
#include <string>
#include <vector>

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Text.h"
#include "platform/corelib/Text.h"
#include "platform/lua/Convert.h"
#include "platform/lua/LuaFunction.h"

namespace vask::bind {

namespace {

using torvex::Button;
using torvex::ColorBlock;
using torvex::Dropdown;
using torvex::InputField;
using torvex::ScrollRect;
using torvex::Selectable;
using torvex::Slider;
using torvex::Toggle;
using torvex::UiEvent;

// ---- UIEvent: a Lua function as a run-time listener; the function is its key.

void AddLuaListener(UiEvent& e, std::shared_ptr<luart::LuaFunction> fn) {
    // Null is refused at once, because the closure below would otherwise fail only when the event
    // fires, far from the script that added it.
    if (!fn) throw corelib::ArgumentNullException("call");
    e.AddListener(
        [fn](const corelib::Value& v) {
            // Each BeginPCall needs exactly one EndPCall. The catch block covers an exception from
            // pushing the argument or from the call, and the line after the try covers success.
            fn->BeginPCall();
            try {
                // An event without a value, of kind None, calls the function with no arguments;
                // otherwise the value becomes its one argument. It must be pushed between
                // BeginPCall and PCall, on the state the call uses.
                if (v.Kind() != corelib::ValueKind::None) luart::PushValue(fn->CallL(), v);
                fn->PCall();
            } catch (...) {
                fn->EndPCall();
                // Rethrown after the clean-up, so the event still learns that this listener
                // failed.
                throw;
            }
            fn->EndPCall();
        },
        fn);
}
void RemoveLuaListener(UiEvent& e, std::shared_ptr<luart::LuaFunction> fn) {
    // The listener is found by the function object that AddLuaListener gave as the key, since the
    // closure cannot be compared. Null is ignored here, although adding null raises.
    if (fn) e.RemoveListener(std::shared_ptr<const void>(fn));
}
void RemoveAll(UiEvent& e) { e.RemoveAllListeners(); }
int PersistentCount(UiEvent& e) { return e.GetPersistentEventCount(); }
int ListenerCount(UiEvent& e) { return e.listenerCount(); }

// ---- Selectable: the colour block is handed out as a copy and written back whole.

std::shared_ptr<ColorBlock> GetColors(Selectable& s) { return std::make_shared<ColorBlock>(s.colors()); }
// Lua edits its own copy, so b.colors.fadeDuration = 0.2 alone leaves the control unchanged. A
// script has to take the block, change it and assign it: local c = b.colors; c.fadeDuration = 0.2;
// b.colors = c.
void SetColors(Selectable& s, std::shared_ptr<ColorBlock> block) {
    if (!block) throw corelib::ArgumentNullException("value");
    s.SetColors(*block);
}

// The control's event is returned as a shared pointer, so Lua works on the same object the control
// fires, as in button.onClick:AddListener(fn), and may hold on to it.
std::shared_ptr<UiEvent> ButtonClick(Button& b) { return b.onClickEvent(); }
std::shared_ptr<UiEvent> ToggleChanged(Toggle& t) { return t.onValueChangedEvent(); }
std::shared_ptr<UiEvent> SliderChanged(Slider& s) { return s.onValueChangedEvent(); }
std::shared_ptr<UiEvent> DropdownChanged(Dropdown& d) { return d.onValueChangedEvent(); }

// ---- Dropdown options

// AddOptions(self, {"a", "b", ...})
VASK_LUA_FN(DdAddOptions) {
    Dropdown& d = Self<Dropdown>(L, "AddOptions");
    luaL_checktype(L, 2, LUA_TTABLE);
    // The texts are gathered first and added in one call, so a list with a wrong item adds no
    // options at all.
    std::vector<std::string> texts;
    // The raw length is used, so an empty table gives 0 and AddOptions is called with an empty
    // list.
    const int n = static_cast<int>(lua_objlen(L, 2));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 2, i);
        if (lua_type(L, -1) != LUA_TSTRING) luaL_error(L, "bad argument #2 to 'AddOptions' (item %d is not a string)", i);
        texts.emplace_back(lua_tostring(L, -1));
        // Each item is popped before the next is read, so the stack does not grow with the length
        // of the list.
        lua_pop(L, 1);
    }
    d.AddOptions(texts);
    return 0;
}
int OptionCount(Dropdown& d) { return static_cast<int>(d.options().size()); }
// The text of option i (0-based); nil outside the options.
std::optional<std::string> OptionText(Dropdown& d, int i) {
    // Both bounds are tested before the cast to size_t, which would turn -1 into a huge index.
    // With three options 0 to 2 are valid, while -1 and 3 give nil.
    if (i < 0 || i >= static_cast<int>(d.options().size())) return std::nullopt;
    return d.options()[static_cast<size_t>(i)]->text;
}

// ---- ScrollRect and InputField

std::shared_ptr<UiEvent> ScrollChanged(ScrollRect& s) { return s.onValueChangedEvent(); }
std::shared_ptr<UiEvent> FieldChanged(InputField& f) { return f.onValueChangedEvent(); }
std::shared_ptr<UiEvent> FieldEnded(InputField& f) { return f.onEndEditEvent(); }

// A Lua validator: (text, index, character code) -> the code to insert; 0, or anything but a
// number, refuses the character (a failing function too: the field logs it).
InputField::Validator LuaValidator(std::shared_ptr<luart::LuaFunction> fn) {
    // The closure owns the function, so the validator works as long as the field keeps it, even if
    // the script drops its own reference.
    return [fn](const std::u16string& text, int index, char16_t ch) -> char16_t {
        fn->BeginPCall();
        // Zero means refusal, so every path that does not produce a usable number refuses the
        // character.
        char16_t out = 0;
        try {
            lua_State* L = fn->CallL();
            // The text is converted to UTF-8, while index is passed on as the field gave it. With
            // non-ASCII text it therefore need not match a byte position in the Lua string.
            luart::Push(L, corelib::ToUtf8(text));
            lua_pushnumber(L, index);
            // The character goes over as its numeric code and not as a string: typing 'a' passes
            // 97, and returning 97 keeps it.
            lua_pushnumber(L, ch);
            fn->PCall();
            const int r = fn->ResultIndex();
            // The exact type test keeps a string such as "65" from being converted and taken as a
            // code. A function that returns nothing has a result count of 0 and refuses the
            // character.
            if (fn->ResultCount() > 0 && lua_type(L, r) == LUA_TNUMBER) {
                const double v = lua_tonumber(L, r);
                // The range is checked before the cast, since converting a double outside the
                // target range is undefined. 97.9 is cut to 97, while -1, 65536 and NaN, for which
                // both comparisons are false, become 0.
                out = v >= 0 && v <= 0xFFFF ? static_cast<char16_t>(v) : 0;
            }
        } catch (...) {
            // The call is closed before the exception goes on, as in AddLuaListener.
            fn->EndPCall();
            throw;
        }
        // Closed only after the result has been read, because ResultIndex refers to the stack of
        // this call.
        fn->EndPCall();
        return out;
    };
}
// Installs the validator without a key, so it cannot be taken out through RemoveValidator; calling
// SetValidateInput from Lua with no function clears it.
void SetValidateInput(InputField& f, std::shared_ptr<luart::LuaFunction> fn) {
    if (!fn) throw corelib::ArgumentNullException("call");
    f.SetValidator(LuaValidator(fn));
}
// An empty validator removes the one set before. It is bound as the second form of
// SetValidateInput, so scripts call field:SetValidateInput() for this.
void ClearValidateInput(InputField& f) { f.SetValidator({}); }
// fn is handed over twice: inside the wrapper that calls it and as the key under which
// RemoveValidator finds it again. Every call builds a new wrapper, so the wrapper itself could not
// serve as the key.
void AddValidator(InputField& f, std::shared_ptr<luart::LuaFunction> fn) {
    if (!fn) throw corelib::ArgumentNullException("call");
    f.AddValidator(LuaValidator(fn), fn);
}
// Takes the same function that was given to AddValidator. Null does nothing, so a script may clean
// up without checking whether it ever added one.
void RemoveValidator(InputField& f, std::shared_ptr<luart::LuaFunction> fn) {
    if (fn) f.RemoveValidator(std::shared_ptr<const void>(fn));
}
// The built-in validation of the field's content type, by character code.
int BuiltInValidate(InputField& f, std::string text, int index, int ch) {
    // Codes that do not fit one UTF-16 unit are refused before the cast, which would otherwise
    // wrap them: 65601 would turn into 65 and pass as 'A'.
    if (ch < 0 || ch > 0xFFFF) return 0;
    // Lua gives UTF-8 text and the field works on UTF-16, so the text is converted, while index is
    // used unchanged and must refer to the UTF-16 form.
    return f.Validate(corelib::ToUtf16(text), index, static_cast<char16_t>(ch));
}

}  // namespace

// The classes are declared base first, Selectable ahead of the controls that name it as their
// base. An enum belonging to a control is declared inside a module that carries the control's
// name.
void BindControls(luart::LuaState& state) {
    (void)ColorBlock::StaticType();
    // The listener functions above stand in for the native ones, because a Lua function needs a
    // wrapper to be called and a key to be removed.
    BindClass<"UIEvent", UiEvent, corelib::Object>(state)
        .Method<"AddListener", &AddLuaListener>()
        .Method<"RemoveListener", &RemoveLuaListener>()
        .Method<"RemoveAllListeners", &RemoveAll>()
        .Method<"GetPersistentEventCount", &PersistentCount>()
        .ReadOnly<"listenerCount", &ListenerCount>()
        .End();
    BindClass<"ColorBlock", ColorBlock, corelib::Object>(state)
        .Field<"normalColor", &ColorBlock::normalColor>()
        .Field<"highlightedColor", &ColorBlock::highlightedColor>()
        .Field<"pressedColor", &ColorBlock::pressedColor>()
        .Field<"selectedColor", &ColorBlock::selectedColor>()
        .Field<"disabledColor", &ColorBlock::disabledColor>()
        .Field<"colorMultiplier", &ColorBlock::colorMultiplier>()
        .Field<"fadeDuration", &ColorBlock::fadeDuration>()
        .Ctor<>()
        .End();
    // colors goes through GetColors and SetColors, so reading it always gives a new block. The
    // members here are also available on Button, Toggle, Slider, Dropdown and InputField, which
    // are bound with Selectable as their base.
    BindClass<"Selectable", Selectable, torvex::Behaviour>(state)
        .Var<"interactable", &Selectable::interactable, &Selectable::SetInteractable>()
        .Var<"targetGraphic", &Selectable::targetGraphic, &Selectable::SetTargetGraphic>()
        .Var<"colors", &GetColors, &SetColors>()
        .ReadOnly<"currentSelectionState", &Selectable::currentSelectionState>()
        .Method<"IsInteractable", &Selectable::IsInteractable>()
        .Method<"Select", &Selectable::Select>()
        .End();
    // The module has the name of the class, which places the enum under it: scripts write
    // Selectable.SelectionState.Pressed.
    state.BeginModule("Selectable");
    luart::Enum<torvex::SelectionState>(state, "SelectionState")
        .Value("Normal", torvex::SelectionState::Normal)
        .Value("Highlighted", torvex::SelectionState::Highlighted)
        .Value("Pressed", torvex::SelectionState::Pressed)
        .Value("Selected", torvex::SelectionState::Selected)
        .Value("Disabled", torvex::SelectionState::Disabled)
        .End();

    // Each BeginModule needs its EndModule before the next class is bound, or Button would be
    // registered inside Selectable.
    state.EndModule();
    // The event has no setter, so a script can add and remove listeners but cannot replace the
    // event object.
    BindClass<"Button", Button, Selectable>(state).ReadOnly<"onClick", &ButtonClick>().End();
    BindClass<"Toggle", Toggle, Selectable>(state)
        .Var<"isOn", &Toggle::isOn, &Toggle::SetIsOn>()
        .Var<"graphic", &Toggle::graphic, &Toggle::SetGraphic>()
        .Method<"SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify>()
        .ReadOnly<"onValueChanged", &ToggleChanged>()
        .End();
    // value and SetValueWithoutNotify are separate ways to set the slider; by its name the second
    // one is for changes that listeners should not hear about.
    BindClass<"Slider", Slider, Selectable>(state)
        .Var<"minValue", &Slider::minValue, &Slider::SetMinValue>()
        .Var<"maxValue", &Slider::maxValue, &Slider::SetMaxValue>()
        .Var<"wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers>()
        .Var<"value", &Slider::value, &Slider::SetValue>()
        .Var<"normalizedValue", &Slider::normalizedValue, &Slider::SetNormalizedValue>()
        .Var<"direction", &Slider::direction, &Slider::SetDirection>()
        .Var<"fillRect", &Slider::fillRect, &Slider::SetFillRect>()
        .Var<"handleRect", &Slider::handleRect, &Slider::SetHandleRect>()
        .Method<"SetValueWithoutNotify", &Slider::SetValueWithoutNotify>()
        .ReadOnly<"onValueChanged", &SliderChanged>()
        .End();
    state.BeginModule("Slider");
    luart::Enum<torvex::SliderDirection>(state, "Direction")
        .Value("LeftToRight", torvex::SliderDirection::LeftToRight)
        .Value("RightToLeft", torvex::SliderDirection::RightToLeft)
        .Value("BottomToTop", torvex::SliderDirection::BottomToTop)
        .Value("TopToBottom", torvex::SliderDirection::TopToBottom)
        .End();
    state.EndModule();
    // template is a reserved word in C++, so the getter is called templateRect while Lua uses the
    // short name. Options are read by 0-based index through GetOptionText and added only as a
    // table of strings.
    BindClass<"Dropdown", Dropdown, Selectable>(state)
        .Var<"value", &Dropdown::value, &Dropdown::SetValue>()
        .Var<"captionText", &Dropdown::captionText, &Dropdown::SetCaptionText>()
        .Var<"captionImage", &Dropdown::captionImage, &Dropdown::SetCaptionImage>()
        .Var<"template", &Dropdown::templateRect, &Dropdown::SetTemplate>()
        .Var<"itemText", &Dropdown::itemText, &Dropdown::SetItemText>()
        .Var<"itemImage", &Dropdown::itemImage, &Dropdown::SetItemImage>()
        .ReadOnly<"optionCount", &OptionCount>()
        .Method<"GetOptionText", &OptionText>()
        .Raw("AddOptions", DdAddOptions)
        .Method<"ClearOptions", &Dropdown::ClearOptions>()
        .Method<"SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify>()
        .Method<"RefreshShownValue", &Dropdown::RefreshShownValue>()
        .Method<"Show", &Dropdown::Show>()
        .Method<"Hide", &Dropdown::Hide>()
        .Method<"IsExpanded", &Dropdown::IsExpanded>()
        .ReadOnly<"onValueChanged", &DropdownChanged>()
        .End();
    // The Lua method IsActive is bound to isActiveAndEnabled, so it answers for the component and
    // not just for its object.
    BindClass<"ScrollRect", ScrollRect, torvex::Behaviour>(state)
        .Var<"content", &ScrollRect::content, &ScrollRect::SetContent>()
        .Var<"viewport", &ScrollRect::viewport, &ScrollRect::SetViewport>()
        .Var<"horizontal", &ScrollRect::horizontal, &ScrollRect::SetHorizontal>()
        .Var<"vertical", &ScrollRect::vertical, &ScrollRect::SetVertical>()
        .Var<"movementType", &ScrollRect::movementType, &ScrollRect::SetMovementType>()
        .Var<"elasticity", &ScrollRect::elasticity, &ScrollRect::SetElasticity>()
        .Var<"inertia", &ScrollRect::inertia, &ScrollRect::SetInertia>()
        .Var<"decelerationRate", &ScrollRect::decelerationRate, &ScrollRect::SetDecelerationRate>()
        .Var<"scrollSensitivity", &ScrollRect::scrollSensitivity, &ScrollRect::SetScrollSensitivity>()
        .Var<"velocity", &ScrollRect::velocity, &ScrollRect::SetVelocity>()
        .Var<"normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::SetNormalizedPosition>()
        .Var<"horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
             &ScrollRect::SetHorizontalNormalizedPosition>()
        .Var<"verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
             &ScrollRect::SetVerticalNormalizedPosition>()
        .Method<"StopMovement", &ScrollRect::StopMovement>()
        .Method<"IsActive", &ScrollRect::isActiveAndEnabled>()
        .ReadOnly<"onValueChanged", &ScrollChanged>()
        .End();
    state.BeginModule("ScrollRect");
    luart::Enum<torvex::ScrollMovementType>(state, "MovementType")
        .Value("Unrestricted", torvex::ScrollMovementType::Unrestricted)
        .Value("Elastic", torvex::ScrollMovementType::Elastic)
        .Value("Clamped", torvex::ScrollMovementType::Clamped)
        .End();
    state.EndModule();
    // SetValidateInput and AddValidator take Lua functions, while Validate runs the field's own
    // C++ check and returns a code as a number. A Lua validator can call it first and then apply
    // its own rule to the result.
    BindClass<"InputField", InputField, Selectable>(state)
        .Var<"text", &InputField::text, &InputField::SetText>()
        .Method<"SetTextWithoutNotify", &InputField::SetTextWithoutNotify>()
        .Var<"characterLimit", &InputField::characterLimit, &InputField::SetCharacterLimit>()
        .Var<"contentType", &InputField::contentType, &InputField::SetContentType>()
        .Var<"keyboardType", &InputField::keyboardType, &InputField::SetKeyboardType>()
        .Var<"multiLine", &InputField::multiLine, &InputField::SetMultiLine>()
        .Var<"textComponent", &InputField::textComponent, &InputField::SetTextComponent>()
        .Var<"placeholder", &InputField::placeholder, &InputField::SetPlaceholder>()
        .ReadOnly<"isFocused", &InputField::isFocused>()
        .ReadOnly<"displayText", &InputField::displayText>()
        .Method<"ActivateInputField", &InputField::ActivateInputField>()
        .Method<"DeactivateInputField", &InputField::DeactivateInputField>()
        .Methods<"SetValidateInput", &SetValidateInput, &ClearValidateInput>()
        .Method<"AddValidator", &AddValidator>()
        .Method<"RemoveValidator", &RemoveValidator>()
        .ReadOnly<"validatorCount", &InputField::validatorCount>()
        .Method<"Validate", &BuiltInValidate>()
        .ReadOnly<"onValueChanged", &FieldChanged>()
        .ReadOnly<"onEndEdit", &FieldEnded>()
        .End();
    // Both enums of the input field share this module, so scripts write InputField.ContentType.Pin
    // and InputField.KeyboardType.Default.
    state.BeginModule("InputField");
    luart::Enum<torvex::InputContentType>(state, "ContentType")
        .Value("Standard", torvex::InputContentType::Standard)
        .Value("IntegerNumber", torvex::InputContentType::IntegerNumber)
        .Value("DecimalNumber", torvex::InputContentType::DecimalNumber)
        .Value("Alphanumeric", torvex::InputContentType::Alphanumeric)
        .Value("Name", torvex::InputContentType::Name)
        .Value("EmailAddress", torvex::InputContentType::EmailAddress)
        .Value("Password", torvex::InputContentType::Password)
        .Value("Pin", torvex::InputContentType::Pin)
        .End();
    luart::Enum<torvex::InputKeyboardType>(state, "KeyboardType")
        .Value("Default", torvex::InputKeyboardType::Default)
        .Value("ASCIICapable", torvex::InputKeyboardType::ASCIICapable)
        .End();
    state.EndModule();
}

}  // namespace vask::bind
