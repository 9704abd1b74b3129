#pragma once
// The libraries the player runs with, registered in layer order (lowest first), and the
// player's own binder. Adding a library is one line here and one in this folder's CMake file.

namespace vask::player {

void RegisterLibraries();

}  // namespace vask::player
