#pragma once
// The Lua host for the audio tests that call Lua: the seams reset around a test, an entry script
// written packed into the scripts folder, the host started over two frames, and expressions
// evaluated in its main state.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "audio/AudioLibrary.h"
#include "core/CoreLibrary.h"
#include "core/CoreModule.h"
#include "core/ThreadManager.h"
#include "lua_host/HostAssets.h"
#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaConst.h"
#include "lua_host/LuaHostLibrary.h"
#include "lua_host/LuaManager.h"
#include "lua_host/LuaHostTestUtil.h"
#include "lua_host/MainStateGate.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/ScriptLoader.h"

namespace audio_test {

// The Lua seams emptied, then the core, the host and the audio library registered.
inline void RegisterLuaLibraries(const std::filesystem::path& root) {
    vask::ThreadManager::ResetForTest();
    vask::LuaBindCustom::Reset();
    vask::LuaBinders::Reset();
    vask::LuaBindHooks::Reset();
    vask::CoreLibrary::Register();
    vask::LuaHostLibrary::Register();
    vask::AudioLibrary::Register();
    vask::HostAssets::Reset();
    vask::LuaConst::SetSearchPaths({(root / "scripts").string() + "/?.lua"});
}

inline void ResetLuaLibraries() {
    vask::LuaBindCustom::Reset();
    vask::LuaBinders::Reset();
    vask::LuaBindHooks::Reset();
    vask::HostAssets::Reset();
    vask::LuaConst::SetSearchPaths({});
    if (auto loader = luart::ScriptLoader::Current()) loader->Dispose();
}

// A host whose entry script is `entry`, started by two calls of `frame`.
inline void StartLuaHost(const std::filesystem::path& root, const std::string& entry,
                         const std::function<void()>& frame) {
    vask::test::WriteBytes(root / "scripts" / "entry.lua", vask::test::Pack(entry));
    vask::CoreModule<vask::LuaManager>::Init();
    frame();
    frame();
    ASSERT_TRUE(vask::LuaManager::isStart());
}

// tostring(expr) in the main state ("<nil>" when it is no text).
inline std::string EvalLua(const std::string& expr) { return vask::test::EvalIn(*vask::LuaManager::mainState(), expr); }

inline void RunLua(const std::string& code) {
    vask::MainStateGate::Guard gate;
    vask::LuaManager::mainState()->DoString(code, "test");
}

}  // namespace audio_test
