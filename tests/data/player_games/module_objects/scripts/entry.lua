-- Module-table objects used from a coroutine: two units of one script sharing its table, a
-- failing update, a unit destroyed from inside another's update, components without a table
-- or a sibling, and the components reached from Lua after their objects went.
caught = 0
Game = { OnCatchLuaException = function() caught = caught + 1 end }
local function ok(f) return tostring((pcall(f))) end
coroutine.start(function()
    local tpl = AssetManager.LoadPrefab("Unit")
    local a = EngineObject.Instantiate(tpl)
    local b = EngineObject.Instantiate(tpl)
    coroutine.step()
    coroutine.step()
    TLog(string.format("module_objects: shared runs %d awoken %d heard %s updates>=2 %s lates>=2 %s",
        unitRuns, #unit.cmps, table.concat(unit.heard, ","), tostring(unit.updates >= 2), tostring(unit.lates >= 2)))

    -- The components from Lua: pushed as script components; no members of their own.
    local cmp = a:GetCmp("LuaGameObject")
    local r = {}
    r[#r + 1] = tostring(cmp == unit.cmps[1])
    r[#r + 1] = ok(function() cmp:Call("OnStart") end)
    r[#r + 1] = tostring(a:GetCmp("IntLuaGameObjectInitData").mData)
    r[#r + 1] = ok(function() return a:GetCmp("LuaSerializeRef").gameObjects[1] end)
    unit.heard = {}
    cmp.enabled = false
    cmp.enabled = true
    r[#r + 1] = table.concat(unit.heard, ",")
    TLog("module_objects: from Lua " .. table.concat(r, " "))

    -- A failing update is reported each frame; the units keep updating once it stops.
    unit.fail = true
    coroutine.step()
    unit.fail = false
    local before = unit.updates
    coroutine.step()
    TLog(string.format("module_objects: failing update caught %s, updates go on %s", tostring(caught >= 2),
        tostring(unit.updates > before)))

    -- One unit destroys the other from inside its own update.
    local gone = b:GetCmp("LuaGameObject")
    unit.heard = {}
    unit.victim = b
    coroutine.step()
    coroutine.step()
    TLog(string.format("module_objects: destroyed %s, gone %s, %s", table.concat(unit.heard, ","),
        tostring(gone), ok(function() return gone.enabled end)))

    -- Without a table, a sibling or a global function: logged, nothing called.
    local broken = EngineObject.Instantiate(AssetManager.LoadPrefab("Broken"))
    local plain = SceneObject.New("plain"):AddCmp("LuaGameObject")
    coroutine.step()
    coroutine.step()
    EngineObject.DestroyImmediate(broken)
    plain.enabled = false
    EngineObject.DestroyImmediate(plain.sceneObject)
    r = {}
    r[#r + 1] = ok(function() return plain.enabled end)
    r[#r + 1] = ok(function() cmp.enabled = false end)
    EngineObject.DestroyImmediate(a)
    r[#r + 1] = ok(function() cmp.enabled = true end)
    r[#r + 1] = table.concat(unit.heard, ",")
    TLog("module_objects: after destroy " .. table.concat(r, " "))
    TLog("module_objects: done")
    Player.Quit(0)
end)
