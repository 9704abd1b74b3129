-- The serialized-field holder used from a coroutine: a holder without a blob, bad arguments,
-- the grafted getters on objects with and without a holder, a destroyed holder.
Game = { OnCatchLuaException = function() end }
local function ok(f) return (pcall(f)) end
coroutine.start(function()
    local go = SceneObject.New("holder")
    local srf = go:AddCmp("LuaSrf")
    local cmp = go:AddCmp("LuaCmp")
    coroutine.step()
    local r = {}
    r[#r + 1] = select("#", srf:Decode())
    r[#r + 1] = tostring(go.luaSrf)
    r[#r + 1] = tostring(cmp.srf)
    r[#r + 1] = tostring(ok(function() return LuaSrf.Decode(go) end))
    r[#r + 1] = tostring(ok(function() return srf.Decode() end))
    r[#r + 1] = tostring(SceneObject.New("bare").luaSrf)
    srf:Destruct()
    coroutine.step()
    coroutine.step()
    r[#r + 1] = tostring(ok(function() return srf:Decode() end))
    r[#r + 1] = select("#", go:GetLuaSrf())
    TLog("srf_misuse: " .. table.concat(r, " "))
    Player.Quit(0)
end)
