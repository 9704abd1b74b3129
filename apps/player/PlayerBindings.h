#pragma once
// The demo game's own native module "Player", bound after the hand-written classes:
//
//   Player.Quit(code)                  ends the run after this frame with the exit code (0..255)
//   Player.LoadBundleText(file, name)  the text asset `name` of the packaged bundle `file`;
//                                      nil and the logged reason when the bundle does not open
//   Player.ReadTextAsync(file, fn)     reads a packaged data file on the thread pool and calls
//                                      fn(text) on the main thread (fn(nil, error) on failure)

#include <optional>

#include "platform/lua/LuaState.h"

namespace vask::player {

void BindPlayer(luart::LuaState& state);

// The code given to Player.Quit, or none.
std::optional<int> QuitRequest();
void ClearQuitRequest();

}  // namespace vask::player
