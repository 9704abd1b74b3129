// The Lua classes of the global-function bindings, tutorial anchors and drag helpers:
// "CallLuaFunction" with "CallLuaFunction.Comp", "GuideObject" with "GuideObject.GuideType", and
// "GoToPage" and "DragBase" through their own Register; and LuaEventTrigger's class, which only
// LuaEventTrigger::Register declares.

#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Convert.h"
#include "platform/lua/Guard.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/Stack.h"
#include "platform/lua/ValueTypes.h"
#include "ui_input/CallLuaFunction.h"
#include "ui_input/DragBase.h"
#include "ui_input/GoToPage.h"
#include "ui_input/GuideObject.h"
#include "ui_input/LuaEventTrigger.h"
#include "ui_input/UiInputLua.h"

namespace vask {

namespace {

using Comp = CallLuaFunction::Comp;
using GuideType = GuideObject::GuideType;

// ---- CallLuaFunction ----

void ClfReset(CallLuaFunction& c) { c.Reset(); }
// Takes the name by value, as the binder converts the Lua argument into a string of its own.
std::shared_ptr<luart::LuaFunction> ClfGetFunction(CallLuaFunction& c, std::string name) {
    return c.GetLuaFunction(name);
}
// The getter and setter pairs from here on give the binder functions for plain fields. Strings are
// returned by value, so Lua works on a copy and a change needs an assignment.
Comp ClfTyp(CallLuaFunction& c) { return c.typ; }
void ClfSetTyp(CallLuaFunction& c, Comp v) { c.typ = v; }
std::string ClfOnClick(CallLuaFunction& c) { return c.onClick; }
void ClfSetOnClick(CallLuaFunction& c, std::string v) { c.onClick = std::move(v); }
std::string ClfOnValueChanged(CallLuaFunction& c) { return c.onValueChanged; }
void ClfSetOnValueChanged(CallLuaFunction& c, std::string v) { c.onValueChanged = std::move(v); }
std::string ClfOnValidateInput(CallLuaFunction& c) { return c.onValidateInput; }
void ClfSetOnValidateInput(CallLuaFunction& c, std::string v) { c.onValidateInput = std::move(v); }
std::string ClfOnEndEdit(CallLuaFunction& c) { return c.onEndEdit; }
void ClfSetOnEndEdit(CallLuaFunction& c, std::string v) { c.onEndEdit = std::move(v); }

// Shared self check of the raw handlers, which work on the bare Lua stack instead of converted
// arguments.
CallLuaFunction& ClfSelf(lua_State* L, const char* member) { return luart::CheckSelf<CallLuaFunction>(L, member); }

// clf.mParam / clf.param: any value; "mParam" writes the field, "param" disposes an old handle.
int ClfGetParam(lua_State* L) {
    // Serves both names, since they read the same field; only their setters differ.
    luart::PushValue(L, ClfSelf(L, "param").mParam);
    return 1;
}
int ClfSetMParam(lua_State* L) {
    // The assigned value is at stack index 2, after the object. It goes straight into the field
    // and bypasses SetParam.
    ClfSelf(L, "mParam").mParam = luart::ToValue(L, 2);
    return 0;
}
int ClfSetParam(lua_State* L) {
    ClfSelf(L, "param").SetParam(luart::ToValue(L, 2));
    return 0;
}

// clf:Call(name[, value]) and clf:Call(name, text, index, code) -> code. The value picks the
// shape: a boolean, a string, a number (a float), a Vec2, a native array; anything else is
// refused.
int ClfCall(lua_State* L) {
    const int n = lua_gettop(L);
    // The count includes the object itself, so 2, 3 and 5 are the accepted forms. lua_isstring is
    // also true for numbers, hence the extra type test that refuses a number as the name.
    if (n < 2 || n == 4 || n > 5 || !lua_isstring(L, 2) || lua_type(L, 2) == LUA_TNUMBER)
        luart::ThrowArgError(L, "CallLuaFunction.Call");
    CallLuaFunction& c = ClfSelf(L, "Call");
    const std::string name = luart::CheckString(L, 2).value_or("");
    if (n == 2) {
        c.Call(name);
        return 0;
    }
    if (n == 5) {
        // The types are compared exactly, so a numeric string such as "3" is refused for the index
        // or the code.
        if (lua_type(L, 3) != LUA_TSTRING || lua_type(L, 4) != LUA_TNUMBER || lua_type(L, 5) != LUA_TNUMBER)
            luart::ThrowArgError(L, "CallLuaFunction.Call");
        const std::string text = luart::CheckString(L, 3).value_or("");
        const int32_t code = c.Call(name, text, luart::TruncateToInt32(lua_tonumber(L, 4)),
                                    luart::TruncateToInt32(lua_tonumber(L, 5)));
        // The callee's result goes back to Lua as this form's one return value; the other forms
        // return nothing.
        lua_pushnumber(L, code);
        return 1;
    }
    // Switching on the exact type keeps a string such as "12" a string, where lua_isnumber would
    // accept it as a number.
    switch (lua_type(L, 3)) {
        case LUA_TBOOLEAN: c.Call(name, lua_toboolean(L, 3) != 0); return 0;
        case LUA_TSTRING: c.Call(name, luart::CheckString(L, 3).value_or("")); return 0;
        // The narrowing to float loses precision in large whole numbers: 16777217 arrives as
        // 16777216.
        case LUA_TNUMBER: c.Call(name, static_cast<float>(lua_tonumber(L, 3))); return 0;
        default: break;
    }
    // A Vec2 is matched before the general conversion, so it reaches its own overload of Call.
    if (luart::MatchArgs<torvex::Vec2>(L, 3)) {
        c.Call(name, luart::CheckValue<torvex::Vec2>(L, 3));
        return 0;
    }
    const corelib::Value v = luart::ToValue(L, 3);
    // An explicit nil counts as a third argument, so it gets this far and is refused rather than
    // treated as the form without a value.
    if (v.Kind() == corelib::ValueKind::Array) {
        c.Call(name, v.AsArray());
        return 0;
    }
    luart::ThrowArgError(L, "CallLuaFunction.Call");
}

// ---- GuideObject ----

void GuideCheckText(std::string sn, GuideType type) { GuideObject::CheckObject(sn, type); }
// Together with the text version this forms one Lua function, CheckObject, that takes a number or
// a string as its first argument.
void GuideCheckNumber(int32_t sn, GuideType type) { GuideObject::CheckObject(sn, type); }
// These accessors expose the fields to Lua under names without the leading "m".
std::string GuideSn(GuideObject& g) { return g.mSn; }
void GuideSetSn(GuideObject& g, std::string v) { g.mSn = std::move(v); }
std::string GuideFunc(GuideObject& g) { return g.mFunc; }
void GuideSetFunc(GuideObject& g, std::string v) { g.mFunc = std::move(v); }
std::string GuideCheck(GuideObject& g) { return g.mCheck; }
void GuideSetCheck(GuideObject& g, std::string v) { g.mCheck = std::move(v); }
int32_t GuideLevel(GuideObject& g) { return g.mCheckLevel; }
void GuideSetLevel(GuideObject& g, int32_t v) { g.mCheckLevel = v; }
GuideType GuideTyp(GuideObject& g) { return g.mTyp; }
void GuideSetTyp(GuideObject& g, GuideType v) { g.mTyp = v; }

// ---- LuaEventTrigger ----

// trigger:SetParams(kind, ...): the values after the kind become the entry's array; none
// without them.
int TriggerSetParams(lua_State* L) {
    const int n = lua_gettop(L);
    // The object is converted only when there are at least two arguments; otherwise the null
    // pointer leads to the same argument error as a wrong or destroyed trigger.
    auto* trigger = n >= 2 ? luart::ToObjectAs<LuaEventTrigger>(L, 1) : nullptr;
    if (!trigger || !torvex::Alive(trigger) || lua_type(L, 2) != LUA_TNUMBER)
        luart::ThrowArgError(L, "LuaEventTrigger.SetParams");
    const auto kind = static_cast<torvex::EventTriggerType>(luart::TruncateToInt32(lua_tonumber(L, 2)));
    // Stays null when nothing follows the kind, which SetParams can tell apart from an empty
    // array.
    std::shared_ptr<corelib::ValueArray> values;
    if (n > 2) {
        values = std::make_shared<corelib::ValueArray>();
        // Values begin at stack index 3. For SetParams(4, "a", 7) the count is 4 and the array
        // becomes "a", 7. A nil between them still adds an item, so the later values keep their
        // positions.
        for (int i = 3; i <= n; ++i) values->items.push_back(luart::ToValue(L, i));
    }
    trigger->SetParams(kind, std::move(values));
    return 0;
}

// The binder takes a function as template argument for a read-only value, so each constant gets
// its own instance. It returns a double, the form of a Lua number.
template <int K>
double KindNumber() {
    return K;
}

}  // namespace

// Declares the classes inside one outer module. Each BeginModule needs its EndModule, because the
// nesting decides under which table the following names are placed.
void BindGlobalFunctionComponents(luart::LuaState& state) {
    state.BeginModule(nullptr);
    luart::Class<"CallLuaFunction", CallLuaFunction, torvex::ScriptComponent>(state)
        .Method<"Reset", &ClfReset>()
        .Method<"GetLuaFunction", &ClfGetFunction>()
        .Raw("Call", &luart::Protect<&ClfCall>)
        .Var<"typ", &ClfTyp, &ClfSetTyp>()
        .RawVar("mParam", &luart::Protect<&ClfGetParam>, &luart::Protect<&ClfSetMParam>)
        .Var<"onClick", &ClfOnClick, &ClfSetOnClick>()
        .Var<"onValueChanged", &ClfOnValueChanged, &ClfSetOnValueChanged>()
        .Var<"onValidateInput", &ClfOnValidateInput, &ClfSetOnValidateInput>()
        .Var<"onEndEdit", &ClfOnEndEdit, &ClfSetOnEndEdit>()
        .RawVar("param", &luart::Protect<&ClfGetParam>, &luart::Protect<&ClfSetParam>)
        .End();
    // Opened after the class of the same name has been ended, so the enum is reached from Lua as
    // CallLuaFunction.Comp.
    state.BeginModule("CallLuaFunction");
    luart::Enum<Comp>(state, "Comp")
        .Value("None", Comp::None)
        .Value("Button", Comp::Button)
        .Value("ScrollRect", Comp::ScrollRect)
        .Value("InputField", Comp::InputField)
        .Value("Toggle", Comp::Toggle)
        .Value("Dropdown", Comp::Dropdown)
        .Value("Slider", Comp::Slider)
        .End();
    state.EndModule();
    luart::Class<"GuideObject", GuideObject, torvex::ScriptComponent>(state)
        .Fns<"CheckObject", &GuideCheckNumber, &GuideCheckText>()
        .Var<"Sn", &GuideSn, &GuideSetSn>()
        .Var<"Func", &GuideFunc, &GuideSetFunc>()
        .Var<"Check", &GuideCheck, &GuideSetCheck>()
        .Var<"CheckLevel", &GuideLevel, &GuideSetLevel>()
        .Var<"Typ", &GuideTyp, &GuideSetTyp>()
        .End();
    // The same nesting as above: the enum is reached as GuideObject.GuideType.
    state.BeginModule("GuideObject");
    luart::Enum<GuideType>(state, "GuideType")
        .Value("Guide", GuideType::Guide)
        .Value("CityBattle", GuideType::CityBattle)
        .Value("Battle", GuideType::Battle)
        .End();
    state.EndModule();
    // These two register themselves while the outer module is still open, so they join the classes
    // above.
    GoToPage::Register(state);
    DragBase::Register(state);
    state.EndModule();
}

// The enum_ constants are the numbers a script passes as the first argument of SetParams, which
// casts them to torvex::EventTriggerType. They must therefore stay equal to that enum's values; a
// renumbering there has to be repeated here.
void LuaEventTrigger::Register(luart::LuaState& state) {
    bind::BindClass<"LuaEventTrigger", LuaEventTrigger, torvex::ScriptComponent>(state)
        .Raw("SetParams", &luart::Protect<&TriggerSetParams>)
        .StaticReadOnly<"enum_PointerEnter", &KindNumber<0>>()
        .StaticReadOnly<"enum_PointerExit", &KindNumber<1>>()
        .StaticReadOnly<"enum_PointerDown", &KindNumber<2>>()
        .StaticReadOnly<"enum_PointerUp", &KindNumber<3>>()
        .StaticReadOnly<"enum_PointerClick", &KindNumber<4>>()
        .StaticReadOnly<"enum_Drag", &KindNumber<5>>()
        .StaticReadOnly<"enum_Drop", &KindNumber<6>>()
        .StaticReadOnly<"enum_Scroll", &KindNumber<7>>()
        .StaticReadOnly<"enum_UpdateSelected", &KindNumber<8>>()
        .StaticReadOnly<"enum_Select", &KindNumber<9>>()
        .StaticReadOnly<"enum_Deselect", &KindNumber<10>>()
        .StaticReadOnly<"enum_Move", &KindNumber<11>>()
        .StaticReadOnly<"enum_InitializePotentialDrag", &KindNumber<12>>()
        .StaticReadOnly<"enum_BeginDrag", &KindNumber<13>>()
        .StaticReadOnly<"enum_EndDrag", &KindNumber<14>>()
        .StaticReadOnly<"enum_Submit", &KindNumber<15>>()
        .StaticReadOnly<"enum_Cancel", &KindNumber<16>>()
        .End();
}

}  // namespace vask
