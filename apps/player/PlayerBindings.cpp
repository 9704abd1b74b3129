/*
 * Gives Lua scripts a small "Player" table for ending the run and for reading text out of the game
 * folder. BindPlayer enters the Lua-facing functions, each wrapped in luart::Protect, and both
 * readers pass the script's file name through Inside before they touch the disk. A quit is only
 * noted in a mutex-guarded value; the frame loop picks it up through QuitRequest once the frame is
 * over.
 */
#include "PlayerBindings.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "core/ThreadManager.h"
#include "lua_host/LuaManager.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Application.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/lua/Guard.h"
#include "platform/lua/Stack.h"
#include "util/VFile.h"

namespace vask::player {

namespace {

// Guards gQuit; QuitBody, QuitRequest and ClearQuitRequest hold it for their whole access.
std::mutex gQuitMutex;
std::optional<int> gQuit;

// `name` inside `folder`: a relative path that does not climb out of it.
std::string Inside(const std::string& folder, const std::string& name) {
    // The check is on the text of the path, part by part, so "a/../b.txt" is refused although it
    // would stay inside, while a name such as "..b" passes. With folder "/g/data", "ui/a.txt"
    // gives "/g/data/ui/a.txt".
    std::filesystem::path p(name);
    if (name.empty() || p.is_absolute()) throw corelib::ArgumentException("not a file of the game: " + name);
    for (const auto& part : p)
        if (part == "..") throw corelib::ArgumentException("not a file of the game: " + name);
    return (std::filesystem::path(folder) / p).string();
}

int QuitBody(lua_State* L) {
    // Without an argument the code is 0, a normal quit.
    const int code = lua_gettop(L) >= 1 ? luart::CheckInt32(L, 1) : 0;
    if (code < 0 || code > 255)
        throw corelib::ArgumentOutOfRangeException("code", "Player.Quit: exit code " + std::to_string(code) +
                                                               " is outside 0..255");
    std::lock_guard lock(gQuitMutex);
    // The first request wins: Quit(3) followed by Quit(0) in the same frame still ends the run
    // with 3. The call returns to the script, which runs on.
    if (!gQuit) gQuit = code;
    return 0;
}

int LoadBundleTextBody(lua_State* L) {
    luart::CheckArgsCount(L, 2);
    auto file = luart::CheckString(L, 1);
    auto name = luart::CheckString(L, 2);
    if (!file || !name) luart::ThrowArgError(L, "Player.LoadBundleText");
    const std::string path = Inside(torvex::Application::packagedFilesPath(), *file);
    // The engine has logged why a bundle does not open; the script gets the same text.
    auto bundle = torvex::AssetBundle::LoadFromFile(path);
    if (!bundle) {
        lua_pushnil(L);
        luart::Push(L, torvex::AssetBundle::lastError());
        return 2;
    }
    auto asset = bundle->LoadAsset<torvex::TextAsset>(*name);
    std::optional<std::string> text;
    // The text is copied out before Unload, so nothing pushed below depends on the bundle or its
    // asset. If the asset is missing, the optional stays empty and the script gets no reason with
    // it.
    if (asset) text = asset->text();
    bundle->Unload(true);
    luart::Push(L, text);
    return 1;
}

int ReadTextAsyncBody(lua_State* L) {
    luart::CheckArgsCount(L, 2);
    auto file = luart::CheckString(L, 1);
    auto fn = luart::CheckLuaFunction(L, 2);
    if (!file || !fn) luart::ThrowArgError(L, "Player.ReadTextAsync");
    const std::string path = Inside(torvex::BuiltinResources::root(), *file);
    // The read runs on the pool; the callback goes back through the main-thread queue.
    const bool taken = ThreadManager::Run(
        [path, fn](const corelib::Value&) {
            auto bytes = io::VFile::ReadFile(path);
            // Only the file read happens on the pool thread; everything that touches the Lua
            // function waits for the main thread. The ok flag travels beside the text because an
            // empty file and a failed read both carry an empty string.
            ThreadManager::RunOnMainThreadAsync(
                [fn, ok = bytes.has_value(),
                 text = bytes ? std::string(bytes->begin(), bytes->end()) : std::string()](const ThreadManager::Args&) {
                    // Releases the callback on every way out of this lambda: the early return, the
                    // normal end and an exception from Invoke.
                    struct Dispose {
                        const std::shared_ptr<luart::LuaFunction>& f;
                        ~Dispose() { LuaManager::SafeDisposeFunction(f); }
                    } dispose{fn};
                    // Frames may pass between the request and this point, so the function is
                    // checked again before it is called.
                    if (!fn->IsAlive()) return corelib::Value();
                    if (ok) fn->Invoke(text);
                    else fn->Invoke(nullptr, std::string("cannot read the file"));
                    return corelib::Value();
                },
                {});
        },
        corelib::Value());
    lua_pushboolean(L, taken ? 1 : 0);
    return 1;
}

}  // namespace

void BindPlayer(luart::LuaState& state) {
    state.BeginModule(nullptr);
    state.BeginStaticLibs("Player");
    state.RegFunction("Quit", &luart::Protect<QuitBody>);
    state.RegFunction("LoadBundleText", &luart::Protect<LoadBundleTextBody>);
    state.RegFunction("ReadTextAsync", &luart::Protect<ReadTextAsyncBody>);
    state.EndStaticLibs();
    state.EndModule();
}

// Reading does not clear the request; it stays until ClearQuitRequest, and until then a later
// Player.Quit has no effect.
std::optional<int> QuitRequest() {
    std::lock_guard lock(gQuitMutex);
    return gQuit;
}

void ClearQuitRequest() {
    std::lock_guard lock(gQuitMutex);
    gQuit.reset();
}

}  // namespace vask::player
