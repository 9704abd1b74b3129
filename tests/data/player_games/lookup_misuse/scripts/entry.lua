-- The component lookup functions used the ordinary way from a coroutine: finds, bad arguments,
-- destroyed objects and components, a class filter that breaks; then a normal quit.
Game = { OnCatchLuaException = function() end }
LuaCmp.Init(nil, nil, nil, function(t, cls) error("the class test broke") end)
coroutine.start(function()
    local go = SceneObject.New("holder")
    local cmp = go:AddCmp("LuaCmp")
    cmp.luaTable = { name = "T" }
    local child = SceneObject.New("child")
    child.transform:SetParent(go.transform)
    child:AddCmp(typeof("EmptyCmp"))
    coroutine.step()
    local found = rawequal(go:GetCmp("LuaCmp"), cmp) and go.cmpLua.name == "T" and
        go:GetCmpInChilds(typeof("EmptyCmp")) ~= nil
    local okBad = pcall(function() return go:GetCmp(5) end)
    local okFilter = pcall(function() return go:GetCmpLua({}) end)
    local okNil = pcall(SceneObject.Destruct, nil)
    child:GetCmp("EmptyCmp"):Destruct()
    SceneObject.Destroy(go)
    coroutine.step()
    coroutine.step()
    local afterCmp = cmp.luaCmp
    local okGone = pcall(function() return go:GetCmp("LuaCmp") end)
    local okDestruct = pcall(function() cmp:Destruct() end)
    TLog("lookup_misuse: " .. table.concat({tostring(found), tostring(okBad), tostring(okFilter), tostring(okNil),
        tostring(afterCmp), tostring(okGone), tostring(okDestruct)}, " "))
    Player.Quit(0)
end)
