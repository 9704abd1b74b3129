#pragma once
// The Lua side of the localisation fallback: the lookup the Lua host attaches to L's fallback
// list while its main state runs. Until the host installs its call into the scripts (the
// callback slot OnLocal of LUA_M), the lookup answers the key itself.

#include <functional>
#include <optional>
#include <string>

namespace vask {

class LuaLocal {
public:
    // Calls the scripts' localisation callback with the key in the main state: its text, or
    // null when the state is not running, the callback is not set or its result is not a text.
    // A Lua error reaches the caller of L::Get as the Lua error exception.
    using ScriptCall = std::function<std::optional<std::string>(const std::string& key)>;

    // The Lua host fills and clears the call.
    static void SetScriptCall(ScriptCall call);
    // The lookup: the scripts' text, else the key.
    static std::string GetLocal(const std::string& key);

    // Adds GetLocal to L's fallback list (once), and removes it.
    static void Attach();
    static void Detach();
    static bool attached();
};

}  // namespace vask
