/*
 * Describes the spring, whirl, jolt, tip and window button components to Lua. Small free functions
 * adapt the C++ calls to shapes the binder can take: plain numbers for enums, raw pointers for
 * references, one function for each overload. BindUiInput then lists classes, fields and enums
 * inside one outer module and calls further Bind functions for the remaining classes before it
 * closes that module. Each BeginModule here has its EndModule, and the nesting decides under which
 * name a class or enum lands.
 */
#include "ui_input/UiInputLua.h"

#include "platform/lua/Binder.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/StateContext.h"
#include "ui_input/EaseFunctions.h"
#include "ui_input/LuaHandlers.h"
#include "ui_input/Motion.h"
#include "ui_input/PopItemTip.h"
#include "ui_input/WinButtons.h"
#include "ui_input/WrapViewHolders.h"

namespace vask {

namespace {

using torvex::Ref;
using torvex::SceneObject;
using torvex::Vec3;

// A Lua handler of a spring, called with the component.
SpringValue::Handler SpringHandler(std::shared_ptr<luart::LuaFunction> fn, const char* which) {
    // The text names the handler by component and event, for example "SpringValue onUpdate" when
    // which is "onUpdate".
    return LuaHandler<SpringValue&>(std::move(fn), std::string("SpringValue ") + which);
}

// Full form with two Lua callbacks. Both are moved into their handlers, so the parameters are
// empty afterwards and must not be used again.
SpringValue* SpringBegin(SceneObject* go, float from, float to, float strength,
                         std::shared_ptr<luart::LuaFunction> onUpdate, std::shared_ptr<luart::LuaFunction> onFinished) {
    return SpringValue::Begin(go, from, to, strength, SpringHandler(std::move(onUpdate), "onUpdate"),
                              SpringHandler(std::move(onFinished), "onFinished"))
        .Get();
}
// Short form without callbacks: both handlers are passed as null. It is bound under the same Lua
// name "Begin" as the full form, and the two differ in their argument count, four against six.
SpringValue* SpringBeginPlain(SceneObject* go, float from, float to, float strength) {
    return SpringValue::Begin(go, from, to, strength, nullptr, nullptr).Get();
}

Whirling* WhirlBegin(SceneObject* go, Vec3 axis, float angularVelocity, float time, float delay) {
    return Whirling::Begin(go, axis, angularVelocity, time, delay).Get();
}
// Play has two forms in C++, so its bare address would be ambiguous; these wrappers give each form
// a function of its own.
void WhirlPlay(Whirling& w) { w.Play(); }
void WhirlPlayFor(Whirling& w, float time, float delay) { w.Play(time, delay); }
void WhirlReset(Whirling& w) { w.Reset(); }

// The style is a plain number: one outside 0..2 jolts nothing.
ActiveAnima* AnimaBeginLoop(SceneObject* go, Vec3 initVelocity, int style, float loop) {
    return ActiveAnima::Begin(go, initVelocity, static_cast<ActiveAnima::Style>(style), loop).Get();
}
ActiveAnima* AnimaBegin(SceneObject* go, Vec3 initVelocity, int style) {
    // A loop of 0 is what a script gets when it leaves the fourth argument out.
    return AnimaBeginLoop(go, initVelocity, style, 0.0f);
}

// Goes through win() first, so a script component that is held in mWin but is no IWin reads as
// none from Lua. The component itself is returned, not the IWin pointer, because Lua deals in
// component objects.
torvex::ScriptComponent* WinOf(WinButton& b) { return b.win() ? b.mWin.Get() : nullptr; }
// Takes a general Component so that SetWin does the narrowing: one that is no script component
// clears the target.
void SetWinOf(WinButton& b, torvex::Component* c) { b.SetWin(c); }
WinButton::Action ActionOf(WinButton& b) { return b.mAction; }
void SetActionOf(WinButton& b, WinButton::Action a) { b.mAction = a; }

}  // namespace

// The module opened here with a null name stays open until the last EndModule, so the classes
// added by the nested Bind calls land at the same level as those written out below.
void BindUiInput(luart::LuaState& state) {
    state.BeginModule(nullptr);
    luart::Class<"EaseFunctions", EaseFunctions, torvex::ScriptComponent>(state)
        .Fn<"GetValue", &EaseFunctions::GetValue>()
        .End();
    // The enum is placed in a module with the name of the class just closed, so it sits beside
    // GetValue under EaseFunctions.
    state.BeginModule("EaseFunctions");
    auto types = luart::Enum<tween::EaseType>(state, "EaseType");
    // Relies on the ease types being numbered without gaps from 0 to kEaseTypeCount - 1. The
    // temporary string lives until the end of the statement, so its c_str() pointer is good during
    // the Value call and not after it.
    for (int i = 0; i < tween::kEaseTypeCount; ++i)
        types.Value(std::string(tween::EaseTypeName(i)).c_str(), static_cast<tween::EaseType>(i));
    types.End();
    state.EndModule();

    luart::Class<"Whirling", Whirling, torvex::ScriptComponent>(state)
        .Fn<"Begin", &WhirlBegin>()
        .Method<"Set", &Whirling::Set>()
        .Methods<"Play", &WhirlPlay, &WhirlPlayFor>()
        .Method<"Reset", &WhirlReset>()
        .Field<"axis", &Whirling::axis>()
        .Field<"angularVelocity", &Whirling::angularVelocity>()
        .Field<"time", &Whirling::time>()
        .Field<"delay", &Whirling::delay>()
        .Field<"ignoreTimeScale", &Whirling::ignoreTimeScale>()
        .Field<"play", &Whirling::play>()
        .Field<"playTime", &Whirling::playTime>()
        .End();

    luart::Class<"SpringValue", SpringValue, torvex::ScriptComponent>(state)
        .Fns<"Begin", &SpringBeginPlain, &SpringBegin>()
        .ReadOnly<"Value", &SpringValue::Value>()
        .Field<"from", &SpringValue::from>()
        .Field<"to", &SpringValue::to>()
        .Field<"strength", &SpringValue::strength>()
        .Field<"ignoreTimeScale", &SpringValue::ignoreTimeScale>()
        .End();

    luart::Class<"ActiveAnima", ActiveAnima, torvex::ScriptComponent>(state)
        .Fns<"Begin", &AnimaBegin, &AnimaBeginLoop>()
        .Fn<"Remove", &ActiveAnima::Remove>()
        .Fn<"IsPlaying", &ActiveAnima::IsPlaying>()
        .Method<"Restore", &ActiveAnima::Restore>()
        .Field<"loop", &ActiveAnima::loop>()
        .Field<"springFactor", &ActiveAnima::springFactor>()
        .Field<"dampFactor", &ActiveAnima::dampFactor>()
        .End();

    luart::Class<"PopItemTip", PopItemTip, torvex::ScriptComponent>(state)
        .Method<"OnPointerClick", &PopItemTip::OnPointerClick>()
        .Field<"showTime", &PopItemTip::showTime>()
        .Field<"fadeTime", &PopItemTip::fadeTime>()
        .ReadOnly<"cacheTranform", &PopItemTip::cacheTranform>()
        .End();

    // The builder is kept in a variable instead of one chain because its class info is needed for
    // the fallback below. The fallback test is a dynamic_cast, so it accepts classes derived from
    // WinButton at whatever depth.
    auto winButton = luart::Class<"WinButton", WinButton, torvex::ScriptComponent>(state);
    winButton.Var<"win", &WinOf, &SetWinOf>()
        .Var<"action", &ActionOf, &SetActionOf>()
        .Field<"refreshCd", &WinButton::mRefreshCd>();
    const luart::ClassInfo* winButtonInfo = winButton.Info();
    winButton.End();
    // A game's own window buttons are pushed as WinButton.
    state.Context()->AddFallbackClass(
        [](const corelib::Object& o) { return dynamic_cast<const WinButton*>(&o) != nullptr; }, winButtonInfo);
    // Same pattern as EaseFunctions: the enum Action goes into a module named after its class.
    state.BeginModule("WinButton");
    luart::Enum<WinButton::Action>(state, "Action")
        .Value("None", WinButton::Action::None)
        .Value("Close", WinButton::Action::Close)
        .Value("Return", WinButton::Action::Return)
        .Value("Refresh", WinButton::Action::Refresh)
        .Value("Help", WinButton::Action::Help)
        .End();
    state.EndModule();
    BindGlobalFunctionComponents(state);

    BindTimers(state);
    BindLocalize(state);
    BindViewHolders(state);
    state.EndModule();
}

}  // namespace vask
