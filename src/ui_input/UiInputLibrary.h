#pragma once
// The registration of the UI input and motion library: its component classes, the tween
// library it drives, and its Lua binder. Calling it again changes nothing.

namespace vask {

class UiInputLibrary {
public:
    static void Register();
};

}  // namespace vask
