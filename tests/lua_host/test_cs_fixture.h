#pragma once
// Fixture of the CS, STR, Rect, transform and array tests: a player, a fresh started state with
// those modules registered as the hub and the host register them, and the runtime's warnings.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lua_host/LuaBaseExtend.h"
#include "lua_host/LuaReflect.h"
#include "lua_host/LuaStr.h"
#include "lua_host/LuaUtil.h"
#include "lua_host/LuaValueTypeExtend.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/lua/Log.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/ScriptLoader.h"
#include "support/LuaTestSupport.h"

namespace vask::test {

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        player = std::make_unique<torvex::Player>();
        luart::SetLogSink([this](luart::LogLevel level, const std::string& text) {
            if (level == luart::LogLevel::Warning) warnings.push_back(text);
        });
        engineLog = torvex::EngineLog::mainThreadMessage().Subscribe(
            [this](const torvex::LogEntry& e) { engineWarnings.push_back(e.message); });
        state = std::make_unique<luart::LuaState>();
        state->Start();
        L = state->L();
        state->BeginModule(nullptr);
        LuaUtil::Register(*state);
        LuaStr::Register(*state);
        LuaReflect::Register(*state);
        LuaBaseExtend::ArrayReg(*state);
        state->EndModule();
        LuaValueTypeExtend::Register(*state);
        Run("function __join(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
            "return table.concat(t, '|') end");
    }
    void TearDown() override {
        state.reset();
        if (auto loader = luart::ScriptLoader::Current()) loader->Dispose();
        luart::SetLogSink({});
        torvex::EngineLog::mainThreadMessage().Unsubscribe(engineLog);
        player.reset();
    }

    void Run(const std::string& chunk) { state->DoString(chunk, "test"); }
    // The error text of a chunk ("" when it runs).
    std::string ErrorOf(const std::string& chunk) { return testsupport::LuaErrorOf([&] { Run(chunk); }); }
    // The values an expression gives, as tostring() texts joined by "|" ("" for none).
    std::string Eval(const std::string& expr) {
        Run("__out = __join(" + expr + ")");
        return Global("__out");
    }
    // The number of values an expression gives.
    int Count(const std::string& expr) {
        Run("__n = select('#', " + expr + ")");
        return static_cast<int>(Number("__n"));
    }
    std::string Global(const char* name) { return testsupport::GlobalString(L, name); }
    double Number(const char* name) { return testsupport::GlobalNumber(L, name); }

    std::unique_ptr<torvex::Player> player;
    std::unique_ptr<luart::LuaState> state;
    lua_State* L = nullptr;
    std::vector<std::string> warnings;
    std::vector<std::string> engineWarnings;
    uint64_t engineLog = 0;
};

}  // namespace vask::test
