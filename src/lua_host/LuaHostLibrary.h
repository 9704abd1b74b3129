#pragma once
// The Lua host's registration: its rows of the registration hub, the binding hooks its classes
// open, its binder (the engine's and the system's bound classes), the asset system behind the
// host's data loads, and its component classes. The player calls it from its list of
// libraries, the library's tests from their fixtures. Calling it again changes nothing.

namespace vask {

class LuaHostLibrary {
public:
    static void Register();
};

}  // namespace vask
