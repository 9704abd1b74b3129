#pragma once
// The registration of the UI widgets library: its data-object and component classes and its Lua
// binder.
// Calling it again changes nothing.

namespace vask {

class UiWidgetsLibrary {
public:
    static void Register();
};

}  // namespace vask
