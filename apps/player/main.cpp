// vask-player: the headless player. Boots the start scene (the "Start" scene template of the
// game's bundles when one holds it, else a root object carrying GameMain),
// serves GAME_DIR's scripts/ as the script search path, data/ as the packaged data and
// bundles/ as the packaged files, and runs fixed-step frames as fast as it can until the
// scripts quit or N frames have run. `vask-player --help` lists the options (PlayerOptions.cpp).
//
// By default the run is deterministic: real time advances by exactly each frame's step of 1/F
// (see FrameClock), so two runs of the same game give the same log; --realtime paces the frames
// to the wall clock and uses it.
//
// Exit code: the code the scripts give to Player.Quit (0 for a normal quit, also for
// torvex::Application::Quit, e.g. the device SDK's exit answer); 1 when the start-up
// (the entry script) fails; 2 for a wrong command line; 3 when --frames ran out before the game
// quit; 4 when a script did not return within --script-timeout; 5 with --fail-on-error when a
// Lua error was reported and the code would have been 0; 128 + the signal after SIGINT/SIGTERM.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FrameCaptures.h"
#include "GameFolder.h"
#include "InputReplay.h"
#include "Libraries.h"
#include "PlayerBindings.h"
#include "PlayerOptions.h"
#include "QuitSignals.h"
#include "assets/AssetManager.h"
#include "lua_host/GameMain.h"
#include "lua_host/LuaConst.h"
#include "lua_host/LuaManager.h"
#include "platform/engine/Application.h"
#include "platform/engine/FrameClock.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/SceneTemplate.h"
#include "platform/engine/audio/Audio.h"
#include "platform/engine/UrlOpener.h"

#ifndef VASK_VERSION
#define VASK_VERSION "unknown"
#endif

namespace {
constexpr int kExitBudget = 3;
constexpr int kExitScriptTimeout = 4;
constexpr int kExitLuaErrors = 5;
}  // namespace

int main(int argc, char** argv) {
    vask::player::Options options;
    try {
        options = vask::player::ParseOptions(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const vask::cli::UsageError& e) {
        std::fprintf(stderr, "vask-player: %s\nRun 'vask-player --help' for the options.\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(vask::player::UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("vask-player %s\n", VASK_VERSION);
        return 0;
    }
    const std::filesystem::path game = std::filesystem::absolute(options.game);
    if (auto problem = vask::player::CheckGameFolder(game)) {
        std::fprintf(stderr, "vask-player: %s\n", problem->c_str());
        return 2;
    }
    vask::player::InputReplay replay;
    if (!options.input.empty()) {
        try {
            replay = vask::player::InputReplay::Load(options.input);
        } catch (const vask::player::InputReplayError& e) {
            std::fprintf(stderr, "vask-player: --input %s\n", e.what());
            return 2;
        }
    }
    try {
        vask::player::InstallQuitSignals();
        torvex::FramePacer pacer(options.fps, options.realtime);  // before the player: its clock
        torvex::Player player;
        torvex::EngineLog::SetEcho(true);
        torvex::EngineLog::SetEchoLevel(options.logLevel);
        // Nothing is opened: the URL is only written to the log.
        torvex::UrlOpener::SetObserver([](const std::string& url) { torvex::Log::Info("open url: " + url); });
        vask::player::UseWriteFolders(options);
        if (!options.audioOut.empty()) torvex::AudioMixer::SetRecording(true);
        torvex::BuiltinResources::SetRoot((game / "data").string());
        torvex::Application::SetPackagedFilesPath((game / "bundles").string());
        vask::LuaConst::SetSearchPaths({(game / "scripts").string() + "/?.lua"});
        vask::player::RegisterLibraries();
        // --frames promises that the run ends.
        if (options.frames >= 0) vask::LuaManager::SetScriptTimeout(options.scriptTimeout);
        // The game's "Start" scene template when its bundles hold one, else the built-in start.
        if (auto start = torvex::SceneTemplate::FromBundleFolder(game / "bundles", "Start")) {
            torvex::SceneManager::AddScene("Start", [start] { start->Load(); });
        } else {
            torvex::SceneManager::AddScene("Start", [] {
                // The root carries the game entry and the asset manager: the root's template
                // lookup reads the catalogue the asset manager loads. Both wake together.
                auto root = torvex::SceneObject::Create("Main");
                root->SetActive(false);
                root->AddComponent<vask::GameMain>();
                root->AddComponent<vask::AssetManager>();
                root->SetActive(true);
            });
        }
        player.SetStartScene("Start");
        player.Boot();

        int code = kExitBudget;
        vask::player::FrameCaptures captures(options.captures);
        for (long long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
            if (!replay.empty()) replay.BeforeFrame(frame + 1);
            pacer.Frame(player);
            if (!replay.empty()) replay.AfterFrame(frame + 1);
            captures.AfterFrame(frame + 1);
            if (const int sig = vask::player::QuitSignal()) {
                code = 128 + sig;
                break;
            }
            if (auto quit = vask::player::QuitRequest()) {
                code = *quit;
                break;
            }
            if (torvex::Application::quitRequested()) {
                code = 0;
                break;
            }
            if (vask::LuaManager::ScriptTimedOut()) {
                std::fprintf(stderr, "vask-player: a script did not return within %g s\n", options.scriptTimeout);
                code = kExitScriptTimeout;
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
        if (code == kExitBudget)
            std::fprintf(stderr, "vask-player: stopped after %lld frames without a quit\n", options.frames);
        if (options.debug) std::fprintf(stderr, "vask-player: quitting with exit code %d\n", code);
        player.Quit();
        if (!player.preferencesSaved()) {
            std::fprintf(stderr, "vask-player: the preferences could not be saved\n");
            if (code == 0 || code == kExitBudget) code = 1;
        }
        if (!options.audioOut.empty()) {
            try {
                torvex::AudioMixer::WriteRecording(options.audioOut);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "vask-player: the audio could not be written: %s\n", e.what());
                if (code == 0 || code == kExitBudget) code = 1;
            }
        }
        if (!captures.Report() && (code == 0 || code == kExitBudget)) code = 1;
        if (code == 0 && options.failOnError && vask::LuaManager::ReportedErrors() != 0) {
            std::fprintf(stderr, "vask-player: %llu Lua errors were reported\n",
                         static_cast<unsigned long long>(vask::LuaManager::ReportedErrors()));
            code = kExitLuaErrors;
        }
        // A run that never returned still executes: end without waiting for the thread pool.
        if (vask::LuaManager::RunsLeftBehind()) {
            std::fflush(nullptr);
            std::_Exit(code);
        }
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vask-player: %s\n", e.what());
        return 1;
    }
}
