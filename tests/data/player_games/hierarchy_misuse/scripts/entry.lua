-- The hierarchy functions used the ordinary way from coroutines: children added, placed,
-- re-parented and destroyed across frames, bad arguments, destroyed parents and children.
Game = { OnCatchLuaException = function() end }
local function ok(f) return (pcall(f)) end
local results = {}
local function put(v) results[#results + 1] = tostring(v) end

coroutine.start(function()
    local root = SceneObject.New("root")
    local tpl = SceneObject.New("Tpl")
    tpl:AddCmp("EmptyCmp")
    for i = 1, 3 do root:AddChild(tpl, "Kid" .. i, true).localX = i end
    coroutine.step()
    put(root.transform.childCount .. ":" .. root:Child("Kid3").localX)
    -- A child destroyed by one coroutine while another still holds it.
    local held = root:Child("Kid2")
    coroutine.start(function()
        root:DesChild("Kid2")
        coroutine.step()
        coroutine.step()
        put(ok(function() return held.localPosition end))
    end)
    for _ = 1, 3 do coroutine.step() end
    put(root.transform.childCount)
    -- Bad arguments fail as Lua errors, never crash.
    put(ok(function() root:AddChild(tpl, {}) end))
    put(ok(function() root:SetLayer("no such layer") end))
    put(ok(function() root:Child(99) end))
    put(ok(function() root.localX = "far" end))
    put(ok(function() root:GetMousePos(root) end))
    -- The parent goes; its functions then see a destroyed object.
    local kid = root:Child(0)
    root:Destruct()
    coroutine.step()
    put(select("#", root:DesAllChild()))
    put(ok(function() return root:AddChild("late") end))
    put(ok(function() return kid:SetParent(root) end))
    put(tpl:AddChild(tpl) ~= nil)
    TLog("hierarchy_misuse: " .. table.concat(results, " "))
    Player.Quit(0)
end)
