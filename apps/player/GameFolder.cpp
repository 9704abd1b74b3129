/*
 * Decides whether a game folder can be run and points the engine at the folders it may write.
 * CheckGameFolder returns a sentence about the first obstacle and nullopt when there is none,
 * while UseWriteFolders throws when a folder cannot be made.
 */
#include "GameFolder.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "lua_host/LuaManager.h"
#include "platform/engine/Application.h"
#include "util/Encryption.h"
#include "util/VFile.h"

namespace vask::player {

namespace fs = std::filesystem;

namespace {

// True when the file holds the container vask-pack-scripts writes.
bool IsPacked(const fs::path& script) {
    auto bytes = io::VFile::ReadFile(script.string());
    if (!bytes || bytes->empty()) return false;
    // The unpacked result is dropped; what counts is that Decompress accepts the bytes.
    return util::Encryption::Decompress(*bytes, util::Encryption::EN_SKIP).has_value();
}

void MakeFolder(const fs::path& folder, const char* what) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Success must leave a real folder at the path; anything else there is turned into an error
    // for the throw below.
    if (!ec && !fs::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) throw std::runtime_error("cannot create the " + std::string(what) + " folder '" + folder.string() + "': " + ec.message());
}

}  // namespace

std::optional<std::string> CheckGameFolder(const fs::path& game) {
    std::error_code ec;
    // The error_code overloads do not throw, so a path that cannot be examined is reported like a
    // missing one.
    if (!fs::is_directory(game, ec)) return "no game folder '" + game.string() + "'";
    const fs::path scripts = game / "scripts";
    if (!fs::is_directory(scripts, ec)) return "'" + game.string() + "' has no scripts/ folder";
    const fs::path entry = scripts / (std::string(LuaManager::LUA_Entry) + ".lua");
    if (!fs::is_regular_file(entry, ec)) return "'" + scripts.string() + "' has no entry script " + entry.filename().string();
    // Only the entry script is tested, standing for the whole folder.
    if (!IsPacked(entry))
        return "the scripts in '" + scripts.string() +
               "' are not packed: run vask-pack-scripts SRC GAME_DIR/scripts on the source folder first";
    return std::nullopt;
}

void UseWriteFolders(const Options& options) {
    if (!options.persistent.empty()) {
        const fs::path persistent = fs::absolute(options.persistent);
        MakeFolder(persistent, "persistent");
        torvex::Application::SetPersistentDataPath(persistent.string());
        // The default cache lies inside the persistent folder. It is set first so that a cache
        // option, handled below, replaces it.
        torvex::Application::SetTemporaryCachePath((persistent / "cache").string());
    }
    if (!options.cache.empty()) {
        const fs::path cache = fs::absolute(options.cache);
        MakeFolder(cache, "cache");
        torvex::Application::SetTemporaryCachePath(cache.string());
    }
    if (options.debug) {
        std::fprintf(stderr, "vask-player: persistent data and logs in %s\n",
                     torvex::Application::persistentDataPath().c_str());
        std::fprintf(stderr, "vask-player: cache in %s\n", torvex::Application::temporaryCachePath().c_str());
    }
}

}  // namespace vask::player
