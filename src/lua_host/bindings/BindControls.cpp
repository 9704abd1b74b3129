// The controls as Lua sees them: ColorBlock, Selectable, Button, Toggle, Slider, Dropdown, the
// controls' event class UIEvent and the Slider.Direction and Selectable.SelectionState enums.

#include <memory>
#include <string>
#include <vector>

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Text.h"
#include "platform/lua/Convert.h"
#include "platform/lua/LuaFunction.h"

namespace vask::bind {

namespace {

using torvex::Button;
using torvex::ColorBlock;
using torvex::Dropdown;
using torvex::Selectable;
using torvex::Slider;
using torvex::Toggle;
using torvex::UiEvent;

// ---- UIEvent: a Lua function as a run-time listener; the function is its key.

void AddLuaListener(UiEvent& e, std::shared_ptr<luart::LuaFunction> fn) {
    if (!fn) throw corelib::ArgumentNullException("call");
    e.AddListener(
        [fn](const corelib::Value& v) {
            fn->BeginPCall();
            try {
                if (v.Kind() != corelib::ValueKind::None) luart::PushValue(fn->CallL(), v);
                fn->PCall();
            } catch (...) {
                fn->EndPCall();
                throw;
            }
            fn->EndPCall();
        },
        fn);
}
void RemoveLuaListener(UiEvent& e, std::shared_ptr<luart::LuaFunction> fn) {
    if (fn) e.RemoveListener(std::shared_ptr<const void>(fn));
}
void RemoveAll(UiEvent& e) { e.RemoveAllListeners(); }
int PersistentCount(UiEvent& e) { return e.GetPersistentEventCount(); }
int ListenerCount(UiEvent& e) { return e.listenerCount(); }

// ---- Selectable: the colour block is handed out as a copy and written back whole.

std::shared_ptr<ColorBlock> GetColors(Selectable& s) { return std::make_shared<ColorBlock>(s.colors()); }
void SetColors(Selectable& s, std::shared_ptr<ColorBlock> block) {
    if (!block) throw corelib::ArgumentNullException("value");
    s.SetColors(*block);
}

std::shared_ptr<UiEvent> ButtonClick(Button& b) { return b.onClickEvent(); }
std::shared_ptr<UiEvent> ToggleChanged(Toggle& t) { return t.onValueChangedEvent(); }
std::shared_ptr<UiEvent> SliderChanged(Slider& s) { return s.onValueChangedEvent(); }
std::shared_ptr<UiEvent> DropdownChanged(Dropdown& d) { return d.onValueChangedEvent(); }

// ---- Dropdown options

// AddOptions(self, {"a", "b", ...})
VASK_LUA_FN(DdAddOptions) {
    Dropdown& d = Self<Dropdown>(L, "AddOptions");
    luaL_checktype(L, 2, LUA_TTABLE);
    std::vector<std::string> texts;
    const int n = static_cast<int>(lua_objlen(L, 2));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 2, i);
        if (lua_type(L, -1) != LUA_TSTRING) luaL_error(L, "bad argument #2 to 'AddOptions' (item %d is not a string)", i);
        texts.emplace_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    d.AddOptions(texts);
    return 0;
}
int OptionCount(Dropdown& d) { return static_cast<int>(d.options().size()); }
// The text of option i (0-based); nil outside the options.
std::optional<std::string> OptionText(Dropdown& d, int i) {
    if (i < 0 || i >= static_cast<int>(d.options().size())) return std::nullopt;
    return d.options()[static_cast<size_t>(i)]->text;
}

}  // namespace

void BindControls(luart::LuaState& state) {
    (void)ColorBlock::StaticType();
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
    BindClass<"Selectable", Selectable, torvex::Behaviour>(state)
        .Var<"interactable", &Selectable::interactable, &Selectable::SetInteractable>()
        .Var<"targetGraphic", &Selectable::targetGraphic, &Selectable::SetTargetGraphic>()
        .Var<"colors", &GetColors, &SetColors>()
        .ReadOnly<"currentSelectionState", &Selectable::currentSelectionState>()
        .Method<"IsInteractable", &Selectable::IsInteractable>()
        .Method<"Select", &Selectable::Select>()
        .End();
    state.BeginModule("Selectable");
    luart::Enum<torvex::SelectionState>(state, "SelectionState")
        .Value("Normal", torvex::SelectionState::Normal)
        .Value("Highlighted", torvex::SelectionState::Highlighted)
        .Value("Pressed", torvex::SelectionState::Pressed)
        .Value("Selected", torvex::SelectionState::Selected)
        .Value("Disabled", torvex::SelectionState::Disabled)
        .End();

    state.EndModule();
    BindClass<"Button", Button, Selectable>(state).ReadOnly<"onClick", &ButtonClick>().End();
    BindClass<"Toggle", Toggle, Selectable>(state)
        .Var<"isOn", &Toggle::isOn, &Toggle::SetIsOn>()
        .Var<"graphic", &Toggle::graphic, &Toggle::SetGraphic>()
        .Method<"SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify>()
        .ReadOnly<"onValueChanged", &ToggleChanged>()
        .End();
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
}

}  // namespace vask::bind
