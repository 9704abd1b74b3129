#pragma once
// The game folder the player runs and the folders it writes.

#include <filesystem>
#include <optional>
#include <string>

#include "PlayerOptions.h"

namespace vask::player {

// What keeps `game` from running, in a sentence for the user: no such folder, no scripts/,
// no entry script, or scripts that were not packed by vask-pack-scripts.
std::optional<std::string> CheckGameFolder(const std::filesystem::path& game);

// Points the application's persistent data (and with it the logs) and cache folders at the
// options' folders, making them; throws std::runtime_error naming a folder that cannot be made.
void UseWriteFolders(const Options& options);

}  // namespace vask::player
