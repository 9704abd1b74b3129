-- Sort binders and monitors used from a coroutine: a nested canvas following its window's order,
-- a binder moved between monitors, UIDepth without its Lua function, a polygon image, bad
-- arguments and destroyed objects; then a normal quit.
Game = { OnCatchLuaException = function(message) TLog("sort_binders: caught " .. tostring(message)) end }

local function fails(fn)
    local ok = pcall(fn)
    return not ok
end

local function node(name, parent)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    if parent then rt:SetParent(parent.transform, false) end
    return go
end

coroutine.start(function()
    local root = node("Canvas")
    root:AddComponent(Canvas)
    local win = node("Window", root)
    local canvas = win:AddComponent(Canvas)
    canvas.overrideSorting = true
    canvas.sortingOrder = 10
    local monitor = win:AddComponent("UISortCanvasMonitor")
    local inner = node("Inner", win)
    local innerCanvas = inner:AddComponent(Canvas)
    innerCanvas.overrideSorting = true
    local binder = inner:AddComponent("UISortCanvasBinder")
    binder.offset = 2
    coroutine.step()
    local atStart = innerCanvas.sortingOrder
    canvas.sortingOrder = 30
    coroutine.step()
    TLog(string.format("sort_binders: start %d, after the move %d, monitor found %s", atStart,
        innerCanvas.sortingOrder, tostring(binder.monitor == monitor)))

    local other = node("Other", root)
    local otherCanvas = other:AddComponent(Canvas)
    otherCanvas.sortingOrder = 70
    local otherMonitor = other:AddComponent("UISortCanvasMonitor")
    binder.monitor = otherMonitor
    canvas.sortingOrder = 31
    coroutine.step()
    TLog(string.format("sort_binders: moved to the other monitor %d, sort %d", innerCanvas.sortingOrder, binder.sort))

    local depth = win:AddComponent("UIDepth")
    TLog("sort_binders: UIDepth class " .. tostring(UIDepth) .. ", SetOrder " .. tostring(depth.SetOrder))

    local poly = node("Poly", root):AddComponent("PolygonImage")
    TLog("sort_binders: polygon image without a collider " .. tostring(poly:IsRaycastLocationValid(Vec2.New(1, 1), nil)))

    local bad = 0
    for _, fn in ipairs({
        function() binder.offset = "two" end,
        function() binder.sort = 3 end,
        function() binder.monitor = canvas end,
        function() monitor:Register(canvas) end,
        function() binder:OnSortChange() end,
        function() UISortBinder.OnSortChange(monitor, 1) end,
        function() poly:IsRaycastLocationValid(1, 2) end,
    }) do
        if fails(fn) then bad = bad + 1 end
    end
    TLog("sort_binders: bad arguments refused " .. bad)

    -- The monitor goes first: the binder keeps working on its own.
    SceneObject.Destroy(other)
    coroutine.step()
    binder.offset = 4
    TLog(string.format("sort_binders: monitor gone, monitor %s, offset applied %d", tostring(binder.monitor),
        innerCanvas.sortingOrder))
    SceneObject.Destroy(root)
    coroutine.step()
    coroutine.step()
    local dead = 0
    for _, fn in ipairs({
        function() return binder.sort end,
        function() binder.offset = 1 end,
        function() monitor:Register(binder) end,
        function() return poly:IsRaycastLocationValid(Vec2.New(0, 0), nil) end,
    }) do
        if fails(fn) then dead = dead + 1 end
    end
    TLog("sort_binders: destroyed objects refused " .. dead)
    TLog("sort_binders: done")
    Player.Quit(0)
end)
