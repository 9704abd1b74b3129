#pragma once
// A Lua state bound as the host binds its main state (the registration hub, then the binders)
// with the registrations of the Lua host, the Lua component layer and this library, and the
// engine log recorded. Make it after the player; the registrations are emptied again when it
// goes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaHostLibrary.h"
#include "lua_components/LuaComponentsLibrary.h"
#include "platform/engine/Log.h"
#include "platform/lua/LuaState.h"
#include "ui_input/UiInputLibrary.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace vask::test {

class UiInputLua {
public:
    // With `widgets`, the UI widgets' registration too (the grid's Lua class and its hooks).
    explicit UiInputLua(bool widgets = false) {
        Reset();
        LuaHostLibrary::Register();
        LuaComponentsLibrary::Register();
        if (widgets) UiWidgetsLibrary::Register();
        UiInputLibrary::Register();
        state_ = std::make_unique<luart::LuaState>();
        LuaBindCustom::Bind(*state_);
        LuaBinders::RunAll(*state_);
        state_->Start();
        logSub_ = torvex::EngineLog::threadedMessage().Subscribe(
            [this](const torvex::LogEntry& e) { log.push_back(e.message); });
    }
    ~UiInputLua() {
        torvex::EngineLog::threadedMessage().Unsubscribe(logSub_);
        state_.reset();
        Reset();
    }
    UiInputLua(const UiInputLua&) = delete;
    UiInputLua& operator=(const UiInputLua&) = delete;

    luart::LuaState& state() { return *state_; }
    lua_State* L() { return state_->L(); }
    void Run(const std::string& chunk, const char* name = "test") { state_->DoString(chunk.c_str(), name); }

    std::vector<std::string> log;  // messages logged since it was made

private:
    static void Reset() {
        LuaBindCustom::Reset();
        LuaBinders::Reset();
        LuaBindHooks::Reset();
    }
    std::unique_ptr<luart::LuaState> state_;
    uint64_t logSub_ = 0;
};

}  // namespace vask::test
