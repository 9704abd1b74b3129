-- Script containers used the ordinary way from a coroutine: loads, a failing load, delayed calls,
-- bad arguments, a destroyed container with a call pending, a page without an adapter.
Game = { OnCatchLuaException = function() end }
local Scripts = { box = {} }
LuaCmp.Init(
    function(t, c)
        if t.__in then return end
        t.__in = true
        c.luaTable = t
        t.__in = nil
    end,
    nil,
    function(c, name)
        if name == "boom" then error("no such script") end
        c.luaTable = setmetatable({}, { __index = Scripts[name] })
    end,
    nil)
coroutine.start(function()
    local go = SceneObject.New("boxHolder")
    local box = go:AddComponent("LuaContainer")
    local okLoad = pcall(function() box:Load("box") end)
    local loadedName = box.scriptName
    local okBadLoad = pcall(LuaContainer.Load)
    box:Load("boom")
    local okInv = pcall(function() box:Invoke(function() end) end)
    local okDelay = pcall(function() box:Invoke(function() end, "x") end)
    local later = false
    box:Invoke(function(v) later = v end, 0.2, "yes")
    coroutine.wait(0.5)

    box:Invoke(function() TLog("container_misuse: a call of a destroyed container ran") end, 0.2)
    SceneObject.Destroy(go)
    coroutine.wait(0.5)
    local okDead = pcall(function() box:Load("box") end)
    local okDeadInv = pcall(function() box:Invoke(function() end, 0) end)

    local page = SceneObject.New("page"):AddComponent("LuaPage")
    local noAnim = page.anima == nil
    local okBadAnima = pcall(function() page.anima = 5 end)
    TLog("container_misuse: " .. table.concat({tostring(okLoad), tostring(loadedName), tostring(okBadLoad),
        tostring(okInv), tostring(okDelay), tostring(later), tostring(okDead), tostring(okDeadInv), tostring(noAnim),
        tostring(okBadAnima)}, " "))
    Player.Quit(0)
end)
