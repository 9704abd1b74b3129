#pragma once
// Path settings of the Lua side: the folder of the packaged scripts, the directory of the
// downloaded ones, and the search-path patterns the script loader is given at start-up.

#include <string>
#include <vector>

namespace vask {

class LuaConst {
public:
    // The packaged scripts: text resources "Lua/" + key.
    static constexpr const char* luaInDir = "Lua";
    // The downloaded scripts: persistent data path + "/crc/".
    static std::string luaResDir();

    // The search-path patterns ("?" where the name goes) the loader searches by plain name.
    // These are the only files outside the data directories a script is read from.
    static std::vector<std::string> SearchPaths();
    static void SetSearchPaths(std::vector<std::string> patterns);
    static void AddSearchPath(std::string pattern);
};

}  // namespace vask
