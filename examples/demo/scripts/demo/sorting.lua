-- Two overlapping windows on the canvas swap their canvas orders from Lua; a badge inside the
-- first, a nested canvas with a UISortCanvasBinder (offset 1), follows its window's
-- UISortCanvasMonitor one frame later, so it always draws just above its own window.
-- out/sort-212.png shows it over its window and under the second one, out/sort-232.png above both.
local function panel(name, parent, size, at, colour)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    rt:SetParent(parent.transform, false)
    rt.sizeDelta = size
    rt.anchoredPosition = at
    go:AddComponent(Image).color = colour
    return go
end

local function window(name, parent, at, colour, order)
    local go = panel(name, parent, Vec2.New(260, 160), at, colour)
    local canvas = go:AddComponent(Canvas)
    canvas.overrideSorting = true
    canvas.sortingOrder = order
    return go, canvas
end

coroutine.start(function()
    while Time.frameCount < 200 do coroutine.step() end
    local root = SceneObject.Find("Canvas")
    if not root then
        TLogError("demo: the sorting part has no canvas")
        return
    end
    local a, canvasA = window("SortWindowA", root, Vec2.New(-70, -330), Color.New(0.85, 0.35, 0.25, 1), 10)
    local b, canvasB = window("SortWindowB", root, Vec2.New(90, -390), Color.New(0.2, 0.6, 0.65, 1), 20)
    a:AddComponent("UISortCanvasMonitor")
    local badge = panel("SortBadge", a, Vec2.New(90, 60), Vec2.New(30, -30), Color.New(0.95, 0.85, 0.2, 1))
    local badgeCanvas = badge:AddComponent(Canvas)
    badgeCanvas.overrideSorting = true
    local binder = badge:AddComponent("UISortCanvasBinder")
    binder.offset = 1
    local function report()
        TLog(string.format("demo: sort windows A %d B %d, badge %d (binder sort %d)", canvasA.sortingOrder,
            canvasB.sortingOrder, badgeCanvas.sortingOrder, binder.sort))
    end
    coroutine.step()  -- the binder starts and finds the monitor on its window
    report()
    while Time.frameCount < 220 do coroutine.step() end
    canvasA.sortingOrder, canvasB.sortingOrder = canvasB.sortingOrder, canvasA.sortingOrder
    coroutine.step()  -- the monitor's poll pushes the change
    report()
    while Time.frameCount < 240 do coroutine.step() end
    SceneObject.Destroy(a)
    SceneObject.Destroy(b)
end)
