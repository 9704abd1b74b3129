-- Shared by every "Pair" object. The game sets `pair.act` to make the next update tear down
-- something while the call runs. The functions keep their own table, so the global can go.
local P = pair or { heard = {}, updates = 0, lates = 0 }
pair = P
local function hear(what) P.heard[#P.heard + 1] = what end
function P.OnAwake(cmp) P.cmp = cmp hear("awake") end
function P.OnEnable() hear("enable") end
function P.OnStart() hear("start") end
function P.OnUpdate()
    P.updates = P.updates + 1
    local act = P.act
    P.act = nil
    if act then act() end
end
function P.OnLateUpdate() P.lates = P.lates + 1 end
-- Hears the occasion, then runs the game's one-time action for it.
local function occasion(what, key)
    return function()
        hear(what)
        local act = P[key]
        P[key] = nil
        if act then act() end
    end
end
P.OnDisable = occasion("disable", "onDisable")
P.OnDestroy = occasion("destroy", "onDestroy")
function P.OnDispose() hear("dispose") end
return P
