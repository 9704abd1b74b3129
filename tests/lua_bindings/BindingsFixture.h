#pragma once
// A player and a main Lua state bound as the host binds it: the Lua host's registration, the
// registration hub, the binders, the state's start, the Rect value type and the value types' functions.
// Scripts come from tests/data/lua_bindings; a script that sets the global `pending` (a
// function) is stepped frame by frame while it returns true, then its global `finish` runs.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "core/ENV.h"
#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaHostLibrary.h"
#include "lua_host/LuaValueTypeExtend.h"
#include "lua_host/bindings/GeneratedBindings.h"
#include "platform/corelib/Clock.h"
#include "platform/device/AndroidTool.h"
#include "platform/engine/Application.h"
#include "platform/engine/Player.h"
#include "platform/engine/PreferenceStore.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/lua/LuaState.h"
#include "support/PlayerFolders.h"

namespace vask::test {

namespace fs = std::filesystem;

// Checks shared by the scripts.
inline constexpr const char* kPrelude = R"lua(
function check(cond, what)
    if not cond then error("check failed: " .. tostring(what), 2) end
end
function eq(got, want, what)
    if got ~= want then
        error(tostring(what) .. ": expected " .. tostring(want) .. ", got " .. tostring(got), 2)
    end
end
function near(got, want, what)
    if type(got) ~= "number" or math.abs(got - want) > 1e-4 then
        error(tostring(what) .. ": expected about " .. tostring(want) .. ", got " .. tostring(got), 2)
    end
end
function fails(text, fn, ...)
    local ok, err = pcall(fn, ...)
    if ok then error("expected the error '" .. text .. "'", 2) end
    if not string.find(tostring(err), text, 1, true) then
        error("expected the error '" .. text .. "', got: " .. tostring(err), 2)
    end
end
)lua";

// Empties the hub, the binders and the binding hooks.
inline void ResetLuaRegistrations() {
    LuaBindCustom::Reset();
    LuaBinders::Reset();
    LuaBindHooks::Reset();
}

class BindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = std::make_shared<corelib::FakeClock>();
        previousClock_ = corelib::Clock::Install(clock_);
        player_ = std::make_unique<torvex::Player>();
        root_ = testsupport::MakeTempRoot("vask_lua_bindings_");
        testsupport::PointPlayerFoldersAt(root_);
        torvex::PreferenceStore::Unload();
        device::AndroidTool::Install();
        ENV::Reset();
        ResetLuaRegistrations();
        RegisterLibraries();
        AssetManager::ResetStatic();  // also drops the host's release forwarder: the tests count the listeners
        Asset::requestDataNetPerm = nullptr;

        state_ = std::make_unique<luart::LuaState>();
        LuaBindCustom::Bind(*state_);
        LuaBinders::RunAll(*state_);
        state_->Start();
        LuaValueTypeExtend::Register(*state_);
        RegisterValueTypeBindings(*state_);
        state_->DoString(kPrelude, "prelude");
    }

    // The libraries whose registrations the state is bound with.
    virtual void RegisterLibraries() { LuaHostLibrary::Register(); }

    void TearDown() override {
        state_.reset();
        ResetLuaRegistrations();
        AssetManager::ResetStatic();
        Asset::requestDataNetPerm = nullptr;
        torvex::AssetBundle::UnloadAllAssetBundles(true);
        player_.reset();
        corelib::Clock::Install(previousClock_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    static std::string ReadScript(const std::string& name) {
        std::ifstream in(fs::path(VASK_TEST_DATA) / "lua_bindings" / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs the script; while its `pending()` is true (at most 100 frames) runs frames of 20 ms
    // of real time, then calls `finish()` when it is defined.
    void RunScript(const std::string& name) {
        const std::string text = ReadScript(name);
        ASSERT_FALSE(text.empty()) << name;
        state_->DoString(text, name);
        for (int frame = 0; frame < 100 && Pending(); ++frame) {
            clock_->AdvanceMilliseconds(20);
            player_->Frame(0.02f);
        }
        ASSERT_FALSE(Pending()) << name << " still pending";
        state_->DoString("if finish then finish() end", name + ":finish");
    }

    void WriteFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    bool Pending() {
        lua_State* L = state_->L();
        lua_getglobal(L, "pending");
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        if (lua_pcall(L, 0, 1, 0) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
            return false;
        }
        const bool more = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return more;
    }

    std::shared_ptr<corelib::FakeClock> clock_;
    std::shared_ptr<corelib::Clock> previousClock_;
    std::unique_ptr<torvex::Player> player_;
    std::unique_ptr<luart::LuaState> state_;
    fs::path root_;
};

}  // namespace vask::test
