-- The leave-focus listeners used from a coroutine: listeners set and replaced, bad arguments,
-- an event attached to a component that goes away, destroyed listeners.
Game = { OnCatchLuaException = function() end }
local function ok(f) return tostring((pcall(f))) end
coroutine.start(function()
    local panel = SceneObject.New("panel")
    local f = panel:AddCmp("LuaCmpFloat")
    f.luaTable = { Close = function() end }
    local ev = SceneObject.New("ev"):AddCmp("LuaFloatEvent")
    local fn = function() end
    coroutine.step()
    local r = {}
    r[#r + 1] = ok(function() f:SetListener(fn); f:SetListener(fn); f:SetListener("Close") end)
    r[#r + 1] = ok(function() f:SetListener() end)
    r[#r + 1] = ok(function() LuaCmpFloat.SetListener(nil, "x") end)
    r[#r + 1] = ok(function() ev.luaCmp = f; ev:SetListener(fn); ev.transfer = panel end)
    r[#r + 1] = ok(function() ev.luaCmp = panel end)
    panel:Destruct()
    coroutine.step()
    coroutine.step()
    r[#r + 1] = ok(function() f:SetListener("Close") end)
    r[#r + 1] = tostring(ev.transfer)
    r[#r + 1] = ok(function() ev.luaCmp = nil end)
    ev:Destruct()
    coroutine.step()
    r[#r + 1] = ok(function() ev:SetListener(fn) end)
    TLog("float_misuse: " .. table.concat(r, " "))
    Player.Quit(0)
end)
