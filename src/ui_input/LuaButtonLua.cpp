// The Lua class "LuaButton": the seven handler setters, the seven firings, ClearEvent and the
// ten variables, each with the error texts scripts already match on.

#include <string>

#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Convert.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/StateContext.h"
#include "platform/lua/Stack.h"
#include "platform/lua/ValueTypes.h"
#include "ui_input/LuaButton.h"

namespace vask {

namespace {

using Kind = LuaButton::EventKind;

// The member name is passed on for the error text when argument 1 is no valid button.
LuaButton& Btn(lua_State* L, const char* member) { return luart::CheckSelf<LuaButton>(L, member); }

// Argument 1 as a button; anything else (nil included) raises the member's own text.
LuaButton& BtnOr(lua_State* L, const char* text) {
    // A destroyed button raises the same error as a value of the wrong type, so callers get a live
    // object or do not continue.
    auto* b = luart::ToObjectAs<LuaButton>(L, 1);
    if (!b || !torvex::Alive(b)) luart::ThrowArgError(L, text);
    return *b;
}

// Joins prefix and kind without a separator: "LuaButton.Set" and Click give "LuaButton.SetClick".
std::string KindText(const char* prefix, Kind kind) { return std::string(prefix) + LuaButton::KindName(kind); }

// SetClick(handler[, param]) and the other six: a function, or a method name (nil: none).
template <Kind K>
int SetEvent(lua_State* L) {
    // The count includes the button itself, so button:SetClick(f) arrives with 2 and
    // button:SetClick(f, p) with 3.
    const int n = lua_gettop(L);
    if (n < 2) luart::ThrowArgError(L, KindText("LuaButton.Set", K));
    LuaButton& b = Btn(L, KindText("Set", K).c_str());
    // The slot is asked for before the handler is converted, so an unsupported kind throws before
    // a function handle is taken.
    const int idx = b.GetEventIndex(K);
    if (lua_isfunction(L, 2)) b.SetFunc(idx, luart::ToLuaFunction(L, 2));
    else b.SetFunc(idx, luart::CheckString(L, 2).value_or(""));
    // Goes by the argument count and not by the value: leaving the parameter out keeps the
    // previous one, while an explicit nil replaces it.
    if (n >= 3) b.SetParam(luart::ToValue(L, 3));
    return 0;
}

// Click() and the other handlers without an event value.
template <Kind K>
int Fire(lua_State* L) {
    // Takes the same path as a real event from CallFunc on, but without the enabled test of the
    // event overrides, so a script can fire a disabled button.
    if (lua_gettop(L) < 1) luart::ThrowArgError(L, KindText("LuaButton.", K));
    LuaButton& b = Btn(L, LuaButton::KindName(K));
    b.CallFunc(b.GetEventIndex(K));
    return 0;
}
// Press(bool), Select(bool).
template <Kind K>
int FireBool(lua_State* L) {
    // Two arguments are the least, the button and the boolean. Press(false) reaches the same
    // handler as a pointer release.
    if (lua_gettop(L) < 2) luart::ThrowArgError(L, KindText("LuaButton.", K));
    LuaButton& b = Btn(L, LuaButton::KindName(K));
    const bool value = luart::CheckBoolean(L, 2);
    b.CallFunc(b.GetEventIndex(K), value);
    return 0;
}
// Drag(Vec2).
int FireDrag(lua_State* L) {
    if (lua_gettop(L) < 2) luart::ThrowArgError(L, KindText("LuaButton.", Kind::Drag));
    LuaButton& b = Btn(L, "Drag");
    // Converted before the slot is asked for, so a bad vector is reported ahead of an unsupported
    // kind.
    const auto value = luart::CheckValue<torvex::Vec2>(L, 2);
    b.CallFunc(b.GetEventIndex(Kind::Drag), value);
    return 0;
}

int ClearEventFn(lua_State* L) {
    // The count must match exactly here, whereas the firing functions accept extra arguments and
    // ignore them.
    if (lua_gettop(L) != 1) luart::ThrowArgError(L, "Button.ClearEvent");
    BtnOr(L, "Button.ClearEvent").ClearEvent();
    return 0;
}

// Guards the variables' accessors: a getter must see exactly the button, a setter the button and
// one value.
void Count(lua_State* L, int count, const char* text) {
    if (lua_gettop(L) != count) luart::ThrowArgError(L, text);
}

// ---- variables: getters take (button), setters (button, value) ----

int GetLuaCmpVar(lua_State* L) {
    Count(L, 1, "Button.get_luaCmp");
    luart::Push(L, BtnOr(L, "Button.get_luaCmp").mLuaCmp.Get());
    return 1;
}
int SetLuaCmpVar(lua_State* L) {
    Count(L, 2, "Button.set_luaCmp");
    LuaButton& b = BtnOr(L, "Button.set_luaCmp");
    // Checked before the conversion, because a null from ToObjectAs would make SetLuaCmp detach
    // the current component.
    if (!luart::IsObject<LuaCmp>(L, 2)) luart::ThrowArgError(L, "Button.set_luaCmp");
    b.SetLuaCmp(luart::ToObjectAs<LuaCmp>(L, 2));
    return 0;
}

int GetTransferSelf(lua_State* L) {
    Count(L, 1, "Button.get_transferSelf");
    // True for a live transfer object of any kind, whether it is the button or another object.
    lua_pushboolean(L, Btn(L, "transferSelf").transfer() ? 1 : 0);
    return 1;
}
int SetTransferSelf(lua_State* L) {
    Count(L, 2, "Button.set_transferSelf");
    LuaButton& b = Btn(L, "transferSelf");
    // True makes the button its own transfer object even if another one was set, unlike transfer =
    // true, which keeps a live one. False clears any transfer object.
    b.SetTransfer(luart::CheckBoolean(L, 2) ? &b : nullptr);
    return 0;
}

int GetTransferVar(lua_State* L) {
    Count(L, 1, "Button.get_transfer");
    luart::PushObject(L, Btn(L, "transfer").transfer());
    return 1;
}
// An engine object; true keeps a live transfer object, else takes the button; false: none.
int SetTransferVar(lua_State* L) {
    Count(L, 2, "Button.set_transfer");
    LuaButton& b = Btn(L, "transfer");
    // Booleans are handled before the object conversion. A destroyed transfer object reads as
    // null, so true replaces it with the button.
    if (lua_isboolean(L, 2)) {
        if (!lua_toboolean(L, 2)) b.SetTransfer(nullptr);
        else if (!b.transfer()) b.SetTransfer(&b);
        return 0;
    }
    // Nil is not a boolean and ends up here, where it raises the error; false is the way to clear
    // the transfer object.
    auto* o = luart::ToObjectAs<torvex::Object>(L, 2);
    if (!o) luart::ThrowArgError(L, "Button.set_transfer");
    b.SetTransfer(o);
    return 0;
}

int GetParamVar(lua_State* L) {
    Count(L, 1, "Button.GetParam");
    luart::PushValue(L, BtnOr(L, "Button.GetParam").param());
    return 1;
}
int SetParamVar(lua_State* L) {
    Count(L, 2, "Button.SetParam");
    // Any Lua handle in the value now belongs to the button, which releases it at the next
    // SetParam or ClearEvent.
    BtnOr(L, "Button.SetParam").SetParam(luart::ToValue(L, 2));
    return 0;
}

// The UI variables: the getter's and the setter's texts, the member name of the nil text.
template <luart::Name Text, luart::Name Member, auto G>
int UiGet(lua_State* L) {
    Count(L, 1, Text.text);
    // The member pointer names the base method, but the call is virtual: a LuaButtonUI answers
    // with its widget's value and the base with nil.
    return (Btn(L, Member.text).*G)(L);
}
// V is the type that CheckArg converts argument 2 to before the setter S runs, again as a virtual
// call.
template <luart::Name Text, luart::Name Member, auto S, class V>
int UiSet(lua_State* L) {
    Count(L, 2, Text.text);
    LuaButton& b = Btn(L, Member.text);
    (b.*S)(luart::CheckArg<V>(L, 2));
    return 0;
}

// A boolean only, else the setter's text.
int SetIsEnabledVar(lua_State* L) {
    Count(L, 2, "Button.isEnabled");
    LuaButton& b = BtnOr(L, "Button.isEnabled");
    if (!lua_isboolean(L, 2)) luart::ThrowArgError(L, "Button.isEnabled");
    b.SetIsEnabled(lua_toboolean(L, 2) != 0);
    return 0;
}

// F is a template argument, so each wrapped function becomes a plain lua_CFunction that needs no
// data of its own.
template <int (*F)(lua_State*)>
constexpr lua_CFunction P = &luart::Protect<F>;

}  // namespace

void LuaButton::Register(luart::LuaState& state) {
    // All seven kinds are registered on this one class, whatever the concrete button supports.
    // SetDrag on a LuaButtonCom therefore exists in Lua and is refused by GetEventIndex when it
    // runs.
    auto cls = bind::BindClass<"LuaButton", LuaButton, torvex::ScriptComponent>(state);
    cls.Raw("__eq", luart::ObjectEquals)
        .Raw("__tostring", luart::ObjectToString)
        .Raw("SetClick", P<&SetEvent<Kind::Click>>)
        .Raw("SetDoubleClick", P<&SetEvent<Kind::DoubleClick>>)
        .Raw("SetPress", P<&SetEvent<Kind::Press>>)
        .Raw("SetSelect", P<&SetEvent<Kind::Select>>)
        .Raw("SetBeginDrag", P<&SetEvent<Kind::BeginDrag>>)
        .Raw("SetDrag", P<&SetEvent<Kind::Drag>>)
        .Raw("SetEndDrag", P<&SetEvent<Kind::EndDrag>>)
        .Raw("Click", P<&Fire<Kind::Click>>)
        .Raw("DoubleClick", P<&Fire<Kind::DoubleClick>>)
        .Raw("Press", P<&FireBool<Kind::Press>>)
        .Raw("Select", P<&FireBool<Kind::Select>>)
        .Raw("BeginDrag", P<&Fire<Kind::BeginDrag>>)
        .Raw("Drag", P<&FireDrag>)
        .Raw("EndDrag", P<&Fire<Kind::EndDrag>>)
        .Raw("ClearEvent", P<&ClearEventFn>)
        .RawVar("luaCmp", P<&GetLuaCmpVar>, P<&SetLuaCmpVar>)
        .RawVar("transferSelf", P<&GetTransferSelf>, P<&SetTransferSelf>)
        .RawVar("transfer", P<&GetTransferVar>, P<&SetTransferVar>)
        .RawVar("param", P<&GetParamVar>, P<&SetParamVar>)
        .RawVar("isEnabled", P<&UiGet<"Button.GetIsEnabled", "isEnabled", &LuaButton::GetIsEnabled>>,
                P<&SetIsEnabledVar>)
        .RawVar("uiBtn", P<&UiGet<"Button.get_uiBtn", "uiBtn", &LuaButton::GetButton>>,
                P<&UiSet<"Button.set_uiBtn", "uiBtn", &LuaButton::SetButton, torvex::Component*>>)
        .RawVar("color", P<&UiGet<"Button.get_color", "color", &LuaButton::GetColor>>,
                P<&UiSet<"Button.set_color", "color", &LuaButton::SetColor, torvex::Color>>)
        .RawVar("label", P<&UiGet<"Button.get_label", "label", &LuaButton::GetLabel>>,
                P<&UiSet<"Button.set_label", "label", &LuaButton::SetLabel, torvex::Component*>>)
        .RawVar("text", P<&UiGet<"Button.get_text", "text", &LuaButton::GetText>>,
                P<&UiSet<"Button.set_text", "text", &LuaButton::SetText, std::optional<std::string>>>)
        .RawVar("textColor", P<&UiGet<"Button.get_textColor", "textColor", &LuaButton::GetTextColor>>,
                P<&UiSet<"Button.set_textColor", "textColor", &LuaButton::SetTextColor, torvex::Color>>);
    // Taken before the declaration is ended, for use by the fallback below.
    const luart::ClassInfo* info = cls.Info();
    cls.End();
    // The concrete buttons have no Lua class of their own: they are pushed as LuaButton.
    state.Context()->AddFallbackClass([](const corelib::Object& o) { return dynamic_cast<const LuaButton*>(&o) != nullptr; },
                                      info);
}

}  // namespace vask
