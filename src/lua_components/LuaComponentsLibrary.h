#pragma once
// The Lua component layer's registration: its rows of the registration hub, its binder and its component
// classes. The player calls it from its list of libraries, the library's tests from their
// fixtures. Calling it again changes nothing.

namespace vask {

class LuaComponentsLibrary {
public:
    static void Register();
};

}  // namespace vask
