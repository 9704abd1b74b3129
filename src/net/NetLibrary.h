#pragma once
// The registration of the game-server connection, downloads and device bridge library: its
// component classes, its Lua binder ("Net") and its fills of the Lua host's class-open hooks.
// The player calls it from its list of libraries, the library's tests from their fixtures.
// Calling it again changes nothing.

namespace vask {

class NetLibrary {
public:
    static void Register();
};

}  // namespace vask
