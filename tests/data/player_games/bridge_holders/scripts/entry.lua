-- A game that wires a function bridge and a recycling grid's holder to its table from a
-- coroutine: slots set before and after the component, the event methods reached by name, a
-- failing method, the grid's rows filled from Lua, a non-boolean answer, bad arguments, and
-- both used after they were destroyed.
Game = { OnCatchLuaException = function(message) TLog("bridge_holders: caught " .. tostring(message):match("^[^\n]*")) end }

local function errorOf(fn)
    local ok, err = pcall(fn)
    if ok then return "ok" end
    return (tostring(err):match("^[^\n]*"):gsub("^.-:%d+: ", ""))
end
local function steps(n)
    for _ = 1, n do coroutine.step() end
end

local screen = { calls = {}, rows = 0 }
function screen:Clicked(...)
    local out = {}
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        out[#out + 1] = type(v) == "table" and tostring(v.tag) or (type(v) == "userdata" and "bridge" or tostring(v))
    end
    self.calls[#self.calls + 1] = "Clicked(" .. table.concat(out, ",") .. ")"
end
function screen:Broken() error("a broken handler") end
function screen:OnRow(item, index)
    item.name = "row " .. index
    self.rows = self.rows + 1
    return true
end
function screen:Odd() return "more" end

local cmp = SceneObject.New("screen"):AddComponent("LuaCmp")
cmp.luaTable = screen

coroutine.start(function()
    -- the bridge
    local bridge = SceneObject.New("bridge"):AddComponent("LuaEventBridge4")
    bridge:SetFunction(1, "Clicked")  -- no component yet: ignored
    bridge.luaCmp = cmp
    bridge:SetFunction(1, "Clicked")
    bridge:SetFunction(5, "Clicked")  -- beyond four slots: ignored
    bridge:SetFunction(0, "Broken")
    bridge:Invoke("LuaEventTwo", 0)
    steps(2)
    bridge.transferSelf = true
    bridge.param = { tag = "P" }
    bridge:Invoke("LuaEventTwo", 0)
    bridge:Invoke("LuaEventThree", 0)  -- an empty slot
    bridge:Invoke("LuaEventOne", 0)    -- the broken one
    steps(2)
    TLog("bridge_holders: bridge " .. table.concat(screen.calls, " ") .. " " .. tostring(bridge.transferSelf) ..
        " " .. bridge.param.tag .. " " .. tostring(bridge.luaCmp == cmp))
    bridge:Clear()
    bridge:Invoke("LuaEventTwo", 0)
    steps(2)
    TLog("bridge_holders: cleared " .. #screen.calls)

    -- the grid's rows come from the table through its holder variables
    local canvas = SceneObject.New("Canvas")
    canvas:AddComponent(RectTransform)
    canvas:AddComponent(Canvas)
    local view = SceneObject.New("List")
    local vrt = view:AddComponent(RectTransform)
    vrt:SetParent(canvas.transform, false)
    vrt.sizeDelta = Vec2.New(200, 400)
    local sr = view:AddComponent(ScrollRect)
    local content = SceneObject.New("Content")
    local crt = content:AddComponent(RectTransform)
    crt:SetParent(vrt, false)
    sr.content = crt
    sr.horizontal = false
    local cell = SceneObject.New("Cell")
    local cellRt = cell:AddComponent(RectTransform)
    cellRt.sizeDelta = Vec2.New(200, 50)
    cellRt.anchorMin = Vec2.New(0.5, 1)
    cellRt.anchorMax = Vec2.New(0.5, 1)
    local grid = view:AddComponent(typeof("UIWrapGrid"))
    grid.gridHeight = 50
    grid.itemPrefab = cell
    grid.itemCacheSize = 12
    grid.addItemPerFrame = -1
    local before = tostring(grid.luaCmp) .. " " .. tostring(grid.onItemInit)
    grid.luaCmp = cmp
    grid.onItemInit = "OnRow"
    grid.onRequestCount = "Odd"
    grid.realCount = 40
    steps(3)
    local n = 0
    for _ in pairs(grid.items) do n = n + 1 end
    TLog(string.format("bridge_holders: grid %s -> %s %d rows filled %s, holder %s", before, grid.onItemInit, n,
        tostring(screen.rows >= n), tostring(view:GetComponent("LuaWrapViewHolder") ~= nil)))
    crt.anchoredPosition = Vec2.New(0, 2000)  -- to the end: the table is asked for more rows
    steps(4)

    local bad = {}
    for _, fn in ipairs({
        function() bridge:SetFunction("one", "Clicked") end,
        function() bridge:SetFunction(1) end,
        function() bridge.transferSelf = 3 end,
        function() bridge.luaCmp = bridge end,
        function() bridge:Clear(1) end,
        function() grid.transferView = "yes" end,
        function() grid.items = {} end,
    }) do
        bad[#bad + 1] = errorOf(fn)
    end
    TLog("bridge_holders: bad " .. table.concat(bad, "|"))

    SceneObject.Destroy(view)
    SceneObject.Destroy(bridge)
    steps(1)
    TLog("bridge_holders: destroyed " .. errorOf(function() return grid.luaCmp end) .. "|" ..
        errorOf(function() return grid.items end) .. "|" .. errorOf(function() grid.onItemInit = "x" end) .. "|" ..
        errorOf(function() bridge:Clear() end) .. "|" .. errorOf(function() return bridge.param end))
    TLog("bridge_holders: done")
    Player.Quit(0)
end)
