-- LuaCmp used the ordinary way from a coroutine: bad arguments, failing hooks, a table function
-- that destroys its own object, a destroyed component; then a normal quit.
Game = { OnCatchLuaException = function() end }
local T = {}
local Boom = {}
function Boom:Start()
    EngineObject.DestroyImmediate(self.go)
    self.after = "survived"
end
coroutine.start(function()
    local go = SceneObject.New("cmpHolder")
    local cmp = go:AddComponent("LuaCmp")
    cmp.luaTable = T
    coroutine.step()
    local okBad = pcall(function() cmp.luaTable = 5 end)
    local okInit = pcall(LuaCmp.Init, 1, 2, 3, 4)
    local okInit3 = pcall(LuaCmp.Init, nil, nil, nil)
    LuaCmp.Init(function() error("bind hook fails") end, function() error("dispose hook fails") end, nil, nil)
    cmp.luaTable = {}
    local kept = rawequal(cmp.luaTable, T)
    local okDispose = pcall(function() cmp.luaTable = nil end)
    local unbound = cmp.luaTable == nil
    LuaCmp.Init(nil, nil, nil, nil)

    local boomGo = SceneObject.New("boom")
    boomGo:SetActive(false)
    Boom.go = boomGo
    boomGo:AddComponent("LuaCmp").luaTable = Boom
    boomGo:SetActive(true)
    coroutine.step()
    coroutine.step()

    cmp.luaTable = T
    SceneObject.Destroy(go)
    coroutine.step()
    coroutine.step()
    local okRead = pcall(function() return cmp.luaTable end)
    local okSet = pcall(function() cmp.luaTable = T end)
    TLog("luacmp_misuse: " .. table.concat({tostring(okBad), tostring(okInit), tostring(okInit3), tostring(kept),
        tostring(okDispose), tostring(unbound), tostring(okRead), tostring(okSet)}, " ") .. " " .. tostring(Boom.after))
    Player.Quit(0)
end)
