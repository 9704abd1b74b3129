#pragma once
// The registration of the game-server connection, downloads and device bridge library: its
// component classes, its Lua binders ("Net", "SDK"), its fills of the Lua host's class-open hooks
// and the device bridge's start in the game's root. The player calls it from its list of
// libraries, the library's tests from their fixtures. Calling it again changes nothing.

namespace vask {

class NetLibrary {
public:
    static void Register();
};

}  // namespace vask
