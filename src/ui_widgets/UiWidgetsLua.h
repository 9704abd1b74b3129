#pragma once
// The Lua classes of the UI widgets library.

namespace luart {
class LuaState;
}

namespace vask {

void BindUiWidgets(luart::LuaState& state);
// The packable widgets' classes (UiWidgetsPackableLua.cpp), bound by BindUiWidgets.
void BindPackableWidgets(luart::LuaState& state);
// The repeat bar's and the radar chart's classes (UiWidgetsBarLua.cpp), bound by BindPackableWidgets.
void BindBarWidgets(luart::LuaState& state);
// The recycling grid's class (UiWidgetsWrapLua.cpp), bound by BindUiWidgets.
void BindWrapGrid(luart::LuaState& state);
// The sort binders' and monitors' and the polygon image's classes (UiWidgetsSortLua.cpp), bound by BindUiWidgets.
void BindSortWidgets(luart::LuaState& state);
// The chat widgets' classes (UiWidgetsChatLua.cpp), bound by BindUiWidgets.
void BindChatWidgets(luart::LuaState& state);
// The text and input helpers' classes (UiWidgetsTextLua.cpp), bound by BindUiWidgets.
void BindTextHelpers(luart::LuaState& state);

}  // namespace vask
