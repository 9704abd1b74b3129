#pragma once
// Starts the Lua host the way the player does, for benchmarks: an empty entry script under
// dir/scripts, the persistent folder under dir, the core and host libraries and one more, two
// frames; returns the main state.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/CoreLibrary.h"
#include "core/CoreModule.h"
#include "lua_host/HostAssets.h"
#include "lua_host/LuaConst.h"
#include "lua_host/LuaHostLibrary.h"
#include "lua_host/LuaManager.h"
#include "platform/engine/Application.h"
#include "platform/engine/Player.h"
#include "util/Encryption.h"

namespace benchhost {

inline luart::LuaState* Start(torvex::Player& player, const std::filesystem::path& dir, void (*registerLibrary)()) {
    std::filesystem::create_directories(dir / "scripts");
    const auto entry =
        *vask::util::Encryption::Compress(std::string_view("-- entry\n"), vask::util::Encryption::EN_SKIP, 1);
    std::ofstream(dir / "scripts" / "entry.lua", std::ios::binary)
        .write(reinterpret_cast<const char*>(entry.data()), static_cast<std::streamsize>(entry.size()));
    torvex::Application::SetPersistentDataPath((dir / "persistent").string());
    vask::LuaConst::SetSearchPaths({(dir / "scripts").string() + "/?.lua"});
    vask::CoreLibrary::Register();
    vask::LuaHostLibrary::Register();
    registerLibrary();
    vask::HostAssets::Reset();  // the host's own data loads, without the asset module
    vask::CoreModule<vask::LuaManager>::Init();
    player.Frame(1.0f / 60.0f);
    player.Frame(1.0f / 60.0f);
    return vask::LuaManager::mainState();
}

}  // namespace benchhost
