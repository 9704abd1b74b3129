#pragma once
// Shared fixture of the Lua host tests: a player, a scratch game folder (search path, data
// directory, built-in resources), packed scripts and a host started on demand.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/CoreLibrary.h"
#include "core/CoreModule.h"
#include "core/CoreTestUtil.h"
#include "core/LuaLocal.h"
#include "lua_host/MainStateGate.h"
#include "core/ModuleStart.h"
#include "core/ScreenEvent.h"
#include "core/ThreadManager.h"
#include "lua_host/HostAssets.h"
#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaConst.h"
#include "lua_host/LuaFileLoader.h"
#include "lua_host/LuaHostLibrary.h"
#include "lua_host/LuaManager.h"
#include "platform/engine/Application.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/lua/ScriptLoader.h"
#include "util/Encryption.h"

namespace vask::test {

inline std::filesystem::path ScratchDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("vask_lua_host_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + tag);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> Pack(const std::string& text) {
    return *util::Encryption::Compress(std::string_view(text), util::Encryption::EN_SKIP, 1);
}

// tostring(expr) in the main state ("<nil>" when it is no text).
inline std::string EvalIn(luart::LuaState& state, const std::string& expr) {
    // The raw reads below run under the gate too: a pool-thread run may be inside the state.
    MainStateGate::Guard gate;
    lua_State* L = state.L();
    const int top = lua_gettop(L);
    state.DoString("__r = tostring(" + expr + ")", "test");
    lua_getglobal(L, "__r");
    std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<nil>";
    lua_settop(L, top);
    return out;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadManager::ResetForTest();
        ModuleStart::Reset();
        LuaBindCustom::Reset();
        LuaBinders::Reset();
        LuaBindHooks::Reset();
        HostAssets::Reset();
        CoreLibrary::Register();
        LuaHostLibrary::Register();
        HostAssets::Reset();  // the host's own data loads: these tests run without the asset module
        LuaLocal::Detach();
        ScreenEvent::ResetForTest();
        root = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        torvex::Application::SetPersistentDataPath((root / "persistent").string());
        torvex::BuiltinResources::SetRoot((root / "res").string());
        LuaConst::SetSearchPaths({(root / "scripts").string() + "/?.lua"});
        log.emplace();
    }
    void TearDown() override {
        log.reset();
        LuaBindCustom::Reset();
        LuaBinders::Reset();
        LuaBindHooks::Reset();
        HostAssets::Reset();
        LuaConst::SetSearchPaths({});
        if (auto loader = luart::ScriptLoader::Current()) loader->Dispose();
        std::filesystem::remove_all(root);
    }

    // A packed script on the search path.
    void Script(const std::string& name, const std::string& text) { WriteBytes(root / "scripts" / name, Pack(text)); }
    // A packed script among the downloaded data files (by key).
    void Downloaded(const std::string& name, const std::string& text, const std::string& sub = "") {
        WriteBytes(root / "persistent" / "crc" / (sub + LuaFileLoader::ScriptKey(name)), Pack(text));
    }
    // A packed script among the packaged data (text resource "Lua/<key>").
    void Packaged(const std::string& name, const std::string& text) {
        WriteBytes(root / "res" / "Lua" / (LuaFileLoader::ScriptKey(name) + ".bytes"), Pack(text));
    }

    // Creates the host module; it starts in the second frame.
    LuaManager* CreateHost() {
        CoreModule<LuaManager>::Init();
        return LuaManager::Instance().Get();
    }
    // Starts a host whose entry script runs `entry` and checks that start-up finished.
    LuaManager* StartHost(const std::string& entry) {
        Script("entry.lua", "-- entry\n" + entry);
        LuaManager* host = CreateHost();
        Frame();
        Frame();
        EXPECT_EQ(log->CountContaining("cannot open entry"), 0u);
        return host;
    }
    void Frame(float dt = 1.0f / 60.0f) { player.Frame(dt); }

    luart::LuaState& S() { return *LuaManager::mainState(); }
    void Run(const std::string& chunk) { S().DoString(chunk, "test"); }
    std::string Eval(const std::string& expr) { return EvalIn(S(), expr); }

    std::filesystem::path root;
    torvex::Player player;
    std::optional<LogCapture> log;
};

}  // namespace vask::test
