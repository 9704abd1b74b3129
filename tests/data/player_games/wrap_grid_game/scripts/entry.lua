-- The recycling grid used from a coroutine: a list of 500 rows from a cell template, scrolled
-- far and back, settings changed between frames, bad arguments, a grid on an object without a
-- scroll view, and the grid used after its object was destroyed; then a normal quit.
Game = { OnCatchLuaException = function() end }

local function Box(name, parent, w, h)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    if parent then rt:SetParent(parent, false) end
    rt.sizeDelta = Vec2.New(w, h)
    return go, rt
end

local function steps(n)
    for _ = 1, n do coroutine.step() end
end

coroutine.start(function()
    local canvas = SceneObject.New("Canvas")
    canvas:AddComponent(RectTransform)
    canvas:AddComponent(Canvas)
    local view, vrt = Box("List", canvas.transform, 200, 400)
    local sr = view:AddComponent(ScrollRect)
    local content, crt = Box("Content", vrt, 0, 0)
    sr.content = crt
    sr.horizontal = false
    local cell, cellRt = Box("Cell", nil, 200, 50)
    cellRt.anchorMin = Vec2.New(0.5, 1)
    cellRt.anchorMax = Vec2.New(0.5, 1)

    local grid = view:AddComponent(typeof("UIWrapGrid"))
    grid.gridHeight = 50
    grid.itemPrefab = cell
    grid.itemCacheSize = 12
    grid.addItemPerFrame = -1
    grid.realCount = 500
    steps(2)
    TLog(string.format("wrap_grid_game: start %d %d %d", grid.viewEnd, grid.itemCount, grid.minItemCount))

    crt.anchoredPosition = Vec2.New(0, 10000)
    steps(2)
    local item = grid:GetItem(grid.viewEnd - 1)
    TLog(string.format("wrap_grid_game: far %d %s %g", grid.viewEnd, tostring(item ~= nil),
        item and item:GetComponent(RectTransform).anchoredPosition.y or 0))
    crt.anchoredPosition = Vec2.New(0, 0)
    steps(3)
    TLog(string.format("wrap_grid_game: back %d %s", grid.viewEnd, grid:GetItem(0).name))

    grid.gridHeight = 100
    steps(2)
    TLog(string.format("wrap_grid_game: relaid %g %d", crt.sizeDelta.y, grid.viewEnd))

    -- snapping and row edits
    grid.alignItem = true
    grid:AlignItem(7, true)
    TLog(string.format("wrap_grid_game: aligned %d %g", grid.alignItemIndex, crt.anchoredPosition.y))
    grid:AlignItem(3)
    steps(60)
    TLog(string.format("wrap_grid_game: snapped %d %g", grid.alignItemIndex, crt.anchoredPosition.y))
    local before = grid.viewEnd
    grid:Insert(0, 2)
    grid:Remove(-3, 4)
    grid:Remove(499, 10)
    grid.realCount = 400
    steps(30)
    TLog(string.format("wrap_grid_game: edited %d %d %d %s", grid.realCount, before, grid.viewEnd,
        tostring(grid:GetItem(3) ~= nil)))

    local oks = {}
    for _, fn in ipairs({
        function() grid.realCount = "lots" end,
        function() grid.itemPrefab = 3 end,
        function() grid.holder = cell end,
        function() grid:GetItem() end,
        function() grid:Remove(1, 2, 3) end,
        function() grid.viewEnd = 1 end,
        function() grid.orginAlign = 7 end,
        function() grid:Insert("a", 1) end,
        function() grid:AlignItem(1, "now") end,
        function() grid.alignOffset = {} end,
    }) do
        oks[#oks + 1] = tostring(pcall(fn))
    end
    TLog("wrap_grid_game: arguments " .. table.concat(oks, " "))

    local plain = Box("Plain", canvas.transform, 10, 10)
    local lonely = plain:AddComponent(typeof("UIWrapGrid"))
    steps(1)
    TLog("wrap_grid_game: no scroll view " .. tostring(lonely.enabled) .. " " .. lonely.minItemCount)

    SceneObject.Destroy(view)
    steps(1)
    local gone = {}
    gone[#gone + 1] = tostring(pcall(function() return grid.viewEnd end))
    gone[#gone + 1] = tostring(pcall(function() grid:Reset() end))
    gone[#gone + 1] = tostring(pcall(function() grid.realCount = 3 end))
    TLog("wrap_grid_game: destroyed " .. table.concat(gone, " "))
    TLog("wrap_grid_game: done")
    Player.Quit(0)
end)
