#pragma once
// The binders of the main state: after the registration hub, each library's binder runs once,
// by rank (one rank per library, lower libraries first), equal ranks in the order first added.
// A failing binder is logged and the next one runs.
//
// A library adds its binder in its registration function, e.g. the Lua host's own:
//   LuaBinders::Add("LuaHost", LuaBinders::LUA_HOST, &RegisterGeneratedBindings);

#include <functional>
#include <string>
#include <vector>

#include "platform/lua/LuaState.h"

namespace vask {

class LuaBinders {
public:
    using Binder = std::function<void(luart::LuaState&)>;

    // Ranks, one per library in layer order; a game's own binder comes last.
    static constexpr int LUA_HOST = 300;
    static constexpr int LUA_COMPONENTS = 400;
    static constexpr int UI_WIDGETS = 500;
    static constexpr int UI_INPUT = 600;
    static constexpr int NET = 700;
    static constexpr int AUDIO = 800;
    static constexpr int BATTLE = 900;
    static constexpr int GAME = 1000;

    // Puts `binder` under `name` at `rank`, replacing a binder of that name.
    static void Add(const std::string& name, int rank, Binder binder);
    // Binder names in run order.
    static std::vector<std::string> Names();
    // Runs every binder in order; a failure is logged and the rest still run.
    static void RunAll(luart::LuaState& state);
    // No binders.
    static void Reset();
};

}  // namespace vask
