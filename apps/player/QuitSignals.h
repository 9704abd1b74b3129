#pragma once
// SIGINT and SIGTERM ask the player to quit: the first one is noted for the frame loop, which
// quits the game in order; a second one ends the process at once with 128 + its number.

namespace vask::player {

void InstallQuitSignals();
// The signal that asked to quit, or 0.
int QuitSignal() noexcept;

}  // namespace vask::player
