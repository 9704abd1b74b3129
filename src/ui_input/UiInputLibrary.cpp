/*
 * Announces the UI input and motion parts to the engine and to the Lua host from one function. The
 * tween library comes first, then the component classes are registered by type, and last the Lua
 * side is handed over as function addresses under text keys. The function keeps no state of its
 * own, and a component class left out of the list is not registered by it.
 */
#include "ui_input/UiInputLibrary.h"

#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/tween/Tween.h"
#include "ui_input/CallLuaFunction.h"
#include "ui_input/DragBase.h"
#include "ui_input/EaseFunctions.h"
#include "ui_input/InputFilters.h"
#include "ui_input/Localize.h"
#include "ui_input/GoToPage.h"
#include "ui_input/GuideObject.h"
#include "ui_input/LuaEventTrigger.h"
#include "ui_input/LuaButton.h"
#include "ui_input/LuaEffect.h"
#include "ui_input/LuaFuncBridge.h"
#include "ui_input/LuaWin.h"
#include "ui_input/WinButtons.h"
#include "ui_input/WrapViewHolders.h"
#include "ui_input/Motion.h"
#include "ui_input/PopItemTip.h"
#include "ui_input/PressEffect.h"
#include "ui_input/ScreenAdapt.h"
#include "ui_input/Timers.h"
#include "ui_input/UiInputLua.h"

namespace vask {

void UiInputLibrary::Register() {
    tween::Register();
    torvex::ComponentClasses::Register<EaseFunctions>();
    torvex::ComponentClasses::Register<Whirling>();
    torvex::ComponentClasses::Register<SpringValue>();
    torvex::ComponentClasses::Register<ActiveAnima>();
    torvex::ComponentClasses::Register<PressEffect>();
    torvex::ComponentClasses::Register<TimerUtility>();
    torvex::ComponentClasses::Register<PopItemTip>();
    torvex::ComponentClasses::Register<UIAdapt>();
    // The two buttons; their abstract base is found by its name "LuaButton" (the luaBtn getter).
    torvex::ComponentClasses::Register<LuaButtonCom>();
    torvex::ComponentClasses::Register<LuaButtonDrag>();
    torvex::ComponentClasses::Register<LuaWin>();
    torvex::ComponentClasses::Register<Win>();
    torvex::ComponentClasses::Register<WinButton>();
    torvex::ComponentClasses::Register<AnnoButton>();
    // LuaAnnoButton derives from AnnoButton, yet it needs its own call: the template argument
    // names one exact type, and the line for the base says nothing about derived classes.
    torvex::ComponentClasses::Register<LuaAnnoButton>();
    torvex::ComponentClasses::Register<UITextLocalize>();
    torvex::ComponentClasses::Register<LuaUITextLocalize>();
    torvex::ComponentClasses::Register<ChatFilter>();
    torvex::ComponentClasses::Register<EmojiFilter>();
    torvex::ComponentClasses::Register<VersionOrTime>();
    torvex::ComponentClasses::Register<LuaEventBridge2>();
    torvex::ComponentClasses::Register<LuaEventBridge4>();
    torvex::ComponentClasses::Register<LuaEventBridge8>();
    torvex::ComponentClasses::Register<LuaFuncBridge4>();
    torvex::ComponentClasses::Register<LuaWrapViewHolder>();
    torvex::ComponentClasses::Register<LuaRotationViewHolder>();
    // Controls bound to global Lua functions, tutorial anchors and drag helpers (LuaEventTrigger's
    // and LuaButtonExtend's Lua functions are registered by nothing here).
    torvex::ComponentClasses::Register<CallLuaFunction>();
    torvex::ComponentClasses::Register<LuaEventTrigger>();
    torvex::ComponentClasses::Register<GoToPage>();
    torvex::ComponentClasses::Register<GuideObject>();
    torvex::ComponentClasses::Register<DragBase>();
    // BindUiInput needs a LuaState and none is at hand here, so its address is handed over instead
    // of calling it.
    LuaBinders::Add("UiInput", LuaBinders::UI_INPUT, &BindUiInput);
    // The keys are plain text that the compiler cannot compare with the function beside them, so
    // renaming a function means checking its key by hand.
    LuaBindCustom::Set("LuaButton.Register", &LuaButton::Register);
    LuaBindCustom::Set("LuaEffect.Register", &LuaEffect::Register);
    LuaBindCustom::Set("LuaWin.Register", &LuaWin::Register);
    LuaBindCustom::Set("LuaFuncBridge.Register", &LuaFuncBridge::Register);
    // This entry also carries the text "UiInput", the same as the name given to LuaBinders::Add
    // above, so a change to one calls for a look at the other.
    LuaBindHooks::Fill("LuaWrapViewExtend.Register", "UiInput", &LuaWrapViewExtend::Register);
}

}  // namespace vask
