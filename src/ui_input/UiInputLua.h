#pragma once
// The Lua classes of the UI input and motion library.

namespace luart {
class LuaState;
}

namespace vask {

void BindUiInput(luart::LuaState& state);
// "TimerTask" (TimersLua.cpp).
void BindTimers(luart::LuaState& state);
// The localised labels, the input filters and the version label (LocalizeLua.cpp).
void BindLocalize(luart::LuaState& state);
// "CallLuaFunction", "GuideObject", "GoToPage" and "DragBase" (UiInputGlobalLua.cpp).
void BindGlobalFunctionComponents(luart::LuaState& state);

}  // namespace vask
