-- A game whose controls are made from Lua and used through a replayed input file (input.txt):
-- listeners added and removed in a coroutine, one that fails, bad arguments, and a button used
-- after it was destroyed.
Game = { OnCatchLuaException = function(message) TLog("controls_replay: caught " .. tostring(message)) end }

local function refused(fn)
    local ok = pcall(fn)
    return not ok
end

local root = SceneObject.New("Canvas")
root:AddComponent(RectTransform)
root:AddComponent(Canvas)
root:AddComponent(GraphicRaycaster)
SceneObject.New("EventSystem"):AddComponent(EventSystem)

local function node(name, parent, w, h, x, y)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    rt:SetParent(parent, false)
    rt.sizeDelta = Vec2.New(w, h)
    rt.anchoredPosition = Vec2.New(x or 0, y or 0)
    return go, rt
end
local function control(name, class, w, h, x, y)
    local go = node(name, root.transform, w, h, x, y)
    local img = go:AddComponent(Image)
    local c = go:AddComponent(class)
    c.targetGraphic = img
    return c
end

local btn = control("btn", Button, 100, 50, 0, 0)
local toggle = control("flag", Toggle, 40, 40, 0, 100)
local slider = control("bar", Slider, 200, 20, 0, -150)
local _, area = node("Fill Area", slider.transform, 0, 0)
area.anchorMin = Vec2.New(0, 0)
area.anchorMax = Vec2.New(1, 1)
local fill = node("Fill", area, 0, 0)
fill:AddComponent(Image).raycastTarget = false
slider.fillRect = fill.transform
slider.maxValue = 10
slider.wholeNumbers = true

coroutine.start(function()
    local clicks, failing = 0, 0
    local function count() clicks = clicks + 1 end
    btn.onClick:AddListener(function() failing = failing + 1 error("a listener that fails") end)
    btn.onClick:AddListener(count)
    local values = {}
    toggle.onValueChanged:AddListener(function(on) values[#values + 1] = tostring(on) end)
    slider.onValueChanged:AddListener(function(v) values[#values + 1] = tostring(v) end)

    -- frames 5-7: a click on the button (the failing listener is logged, the next one runs)
    while Time.frameCount < 8 do coroutine.step() end
    TLog(string.format("controls_replay: clicks %d after a failing listener ran %d", clicks, failing))

    -- the counting listener goes; the next click reaches only the failing one
    btn.onClick:RemoveListener(count)
    while Time.frameCount < 12 do coroutine.step() end
    TLog(string.format("controls_replay: clicks %d listeners %d", clicks, btn.onClick.listenerCount))

    -- bad arguments
    local bad = 0
    for _, fn in ipairs({
        function() btn.onClick:AddListener("count") end,
        function() btn.interactable = "no" end,
        function() toggle.isOn = 1 end,
        function() slider.value = "max" end,
        function() slider.fillRect = btn end,
        function() btn.colors = Color.New(1, 0, 0, 1) end,
        function() Button.onClick:AddListener(count) end,
    }) do
        if refused(fn) then bad = bad + 1 end
    end
    TLog("controls_replay: bad arguments refused " .. bad)

    -- frames 14-20: the toggle clicked, the slider pressed and dragged
    while Time.frameCount < 21 do coroutine.step() end
    TLog("controls_replay: values " .. table.concat(values, " ") .. " slider " .. tostring(slider.value) ..
        " toggle " .. tostring(toggle.isOn))

    -- the button goes; a click where it was reaches nothing and the event object still answers
    local ev = btn.onClick
    SceneObject.Destroy(btn.sceneObject)
    coroutine.step()
    TLog(string.format("controls_replay: destroyed %s %s listeners %d", tostring(refused(function()
        return btn.interactable
    end)), tostring(refused(function() btn.onClick:RemoveAllListeners() end)), ev.listenerCount))
    while Time.frameCount < 30 do coroutine.step() end
    TLog("controls_replay: done")
    Player.Quit(0)
end)
