// vask-player: the headless player. Boots the start scene (a root object carrying GameMain),
// serves GAME_DIR's scripts/ as the script search path, data/ as the packaged data and
// bundles/ as the packaged files, and runs fixed-step frames as fast as it can until the
// scripts quit or N frames have run.
//
//   vask-player [--frames N] [--fps F] [--persistent DIR] GAME_DIR
//
// Exit code: the code the scripts give to Player.Quit; 0 after N frames; non-zero when the
// start-up (the entry script) fails or the arguments are wrong.

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PlayerBindings.h"
#include "assets/AssetManager.h"
#include "lua_host/GameMain.h"
#include "lua_host/HostAssets.h"
#include "lua_host/LuaConst.h"
#include "lua_host/LuaManager.h"
#include "platform/device/AndroidTool.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/BuiltinResources.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vask-player [--frames N] [--fps F] [--persistent DIR] GAME_DIR\n");
    return 2;
}

template <class T>
std::optional<T> ParseNumber(std::string_view s) {
    T v{};
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

struct Options {
    long long frames = -1;  // no limit
    double fps = 60.0;
    std::string persistent;
    std::string game;
};

std::optional<Options> Parse(const std::vector<std::string_view>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--frames" && hasValue) {
            auto n = ParseNumber<long long>(args[++i]);
            if (!n || *n < 0) return std::nullopt;
            o.frames = *n;
        } else if (a == "--fps" && hasValue) {
            auto f = ParseNumber<double>(args[++i]);
            if (!f || !(*f > 0)) return std::nullopt;
            o.fps = *f;
        } else if (a == "--persistent" && hasValue) {
            o.persistent = std::string(args[++i]);
        } else if (!a.empty() && a[0] != '-' && o.game.empty()) {
            o.game = std::string(a);
        } else {
            return std::nullopt;
        }
    }
    if (o.game.empty()) return std::nullopt;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = Parse(std::vector<std::string_view>(argv + 1, argv + argc));
    if (!options) return Usage();
    const std::filesystem::path game = std::filesystem::absolute(options->game);
    if (!std::filesystem::is_directory(game / "scripts")) {
        std::fprintf(stderr, "vask-player: %s has no scripts/ folder\n", game.string().c_str());
        return 2;
    }
    try {
        torvex::Player player;
        torvex::EngineLog::SetEcho(true);
        if (!options->persistent.empty())
            torvex::Application::SetPersistentDataPath(std::filesystem::absolute(options->persistent).string());
        torvex::BuiltinResources::SetRoot((game / "data").string());
        torvex::Application::SetPackagedFilesPath((game / "bundles").string());
        vask::LuaConst::SetSearchPaths({(game / "scripts").string() + "/?.lua"});
        vask::LuaManager::SetGeneratedBindings(&vask::player::BindPlayer, nullptr);

        vask::AssetManager::Register();
        vask::HostAssets::UseAssetManager();
        device::AndroidTool::Install();
        torvex::SceneManager::AddScene("Start", [] {
            // The root carries the game entry and the asset manager: the root's template lookup
            // reads the catalogue the asset manager loads. Both wake together on activation.
            auto root = torvex::SceneObject::Create("Main");
            root->SetActive(false);
            root->AddComponent<vask::GameMain>();
            root->AddComponent<vask::AssetManager>();
            root->SetActive(true);
        });
        player.SetStartScene("Start");
        player.Boot();

        const float step = static_cast<float>(1.0 / options->fps);
        int code = 0;
        for (long long frame = 0; options->frames < 0 || frame < options->frames; ++frame) {
            player.Frame(step);
            if (auto quit = vask::player::QuitRequest()) {
                code = *quit;
                break;
            }
            auto host = vask::LuaManager::Instance();
            if (host && host->startUpFailed()) {
                std::fprintf(stderr, "vask-player: the entry script failed\n");
                code = 1;
                break;
            }
            if (!host) {
                std::fprintf(stderr, "vask-player: the Lua host is gone\n");
                code = 1;
                break;
            }
        }
        player.Quit();
        if (!player.preferencesSaved()) {
            std::fprintf(stderr, "vask-player: the preferences could not be saved\n");
            if (code == 0) code = 1;
        }
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vask-player: %s\n", e.what());
        return 1;
    }
}
