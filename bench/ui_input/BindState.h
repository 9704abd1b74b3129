#pragma once
// Binds a bare Lua state as the host's start-up does, for benchmarks: the binder registries
// emptied, the host library and then `registers` registered, the binders run, the state started.

#include "lua_components/LuaComponentsLibrary.h"
#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaHostLibrary.h"
#include "platform/lua/LuaState.h"
#include "ui_input/UiInputLibrary.h"

namespace benchhost {

template <class... Register>
void BindAndStart(luart::LuaState& state, Register... registers) {
    vask::LuaBindCustom::Reset();
    vask::LuaBinders::Reset();
    vask::LuaBindHooks::Reset();
    vask::LuaHostLibrary::Register();
    (registers(), ...);
    vask::LuaBindCustom::Bind(state);
    vask::LuaBinders::RunAll(state);
    state.Start();
}

// The UI input library with the Lua components it builds on.
inline void BindUiInput(luart::LuaState& state) {
    BindAndStart(state, vask::LuaComponentsLibrary::Register, vask::UiInputLibrary::Register);
}

}  // namespace benchhost
