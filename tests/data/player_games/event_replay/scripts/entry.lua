-- A game driven by a replayed input file (input.txt beside this folder): an event system and a
-- canvas made from Lua, the pointer data read in a coroutine after each replayed step, bad
-- arguments, and the event system and a pressed object used after they were destroyed.
Game = { OnCatchLuaException = function(message) TLog("event_replay: caught " .. tostring(message)) end }

local function refused(fn)
    local ok = pcall(fn)
    return not ok
end

local function name(o) return o and o.name or "nil" end

coroutine.start(function()
    local root = SceneObject.New("Canvas")
    root:AddComponent(RectTransform)
    root:AddComponent(Canvas)
    root:AddComponent(GraphicRaycaster)
    local function image(n, w, h)
        local go = SceneObject.New(n)
        local rt = go:AddComponent(RectTransform)
        rt:SetParent(root.transform, false)
        rt.sizeDelta = Vec2.New(w, h)
        go:AddComponent(Image)
        return go
    end
    image("back", 800, 600)
    local btn = image("btn", 100, 50)
    local esObject = SceneObject.New("EventSystem")
    local es = esObject:AddComponent(EventSystem)
    es.pixelDragThreshold = 5

    -- frame 6: the left button went down over btn (no handler takes it)
    while Time.frameCount < 6 do coroutine.step() end
    local left = es:GetPointerData(-1)
    TLog(string.format("event_replay: pressed over %s raw %s hit %s count %d press %s", name(left.currentHitObject),
        name(left.rawPointerPress), name(left.pressHitObject), left.clickCount, name(left.pointerPress)))

    -- frame 10: the right button carries its own data
    while Time.frameCount < 10 do coroutine.step() end
    local right = es:GetPointerData(-2)
    TLog(string.format("event_replay: right %s %s", tostring(right.button == PointerButton.Right),
        name(right.rawPointerPress)))

    -- bad arguments are Lua errors
    local bad = 0
    for _, fn in ipairs({
        function() es:GetPointerData("left") end,
        function() es.pixelDragThreshold = {} end,
        function() es:SetSelectedGameObject(3) end,
        function() EventSystem.current = es end,
        function() left.position = "here" end,
        function() left.clickCount = "two" end,
    }) do
        if refused(fn) then bad = bad + 1 end
    end
    TLog("event_replay: bad arguments refused " .. bad)

    -- frame 13: the pressed object goes; the data that named it reads nil
    SceneObject.Destroy(btn)
    while Time.frameCount < 14 do coroutine.step() end
    TLog(string.format("event_replay: after destroy raw %s hit %s", name(right.rawPointerPress),
        name(right.pressHitObject)))

    -- frame 18: a drag over the background (no drag handler: never dragging)
    while Time.frameCount < 18 do coroutine.step() end
    TLog(string.format("event_replay: dragging %s drag %s", tostring(left.dragging), name(left.pointerDrag)))

    -- the event system goes: its members refuse, current is nil, later input is harmless
    SceneObject.Destroy(esObject)
    coroutine.step()
    TLog(string.format("event_replay: event system gone %s current %s", tostring(refused(function()
        return es.pixelDragThreshold
    end)), tostring(EventSystem.current)))
    while Time.frameCount < 30 do coroutine.step() end
    TLog("event_replay: done")
    Player.Quit(0)
end)
