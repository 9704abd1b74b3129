#pragma once
// Lua helpers of the window tests: `note(s)` records, `take()` gives the records so far and
// empties them, `Script({names})` makes a table whose functions note their names, and the bind
// hook binds the way scripts do, so a window hears of its bind.

namespace vask::test {

inline constexpr const char* kWindowScripts = R"lua(
got = {}
function note(s) got[#got + 1] = s end
function take() local s = table.concat(got, "|") got = {} return s end
function bindHook(t, c)
    if rawget(t, "__in") then return end
    rawset(t, "__in", true)
    c.luaTable = t
    rawset(t, "__in", nil)
end
LuaCmp.Init(bindHook, nil, nil, nil)
function Script(fns)
    local t = {}
    for _, name in ipairs(fns) do t[name] = function(self) note(name) end end
    return t
end
)lua";

}  // namespace vask::test
