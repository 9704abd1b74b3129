-- Motion: a spinner, a spring counter and two tips on the Start scene's canvas that stack (40 and
-- 60 high, so 53 apart once both have risen; their group alpha fades them in). `done` turns true
-- once the counter arrived and both tips have risen.
local M = { done = false }

local spinner = SceneObject.New("Spinner")
Whirling.Begin(spinner, Vec3.New(0, 0, 1), 90, 0, 0)

local counted = false
SpringValue.Begin(SceneObject.New("Counter"), 0, 100, 20, nil, function(s)
    counted = true
    TLog(string.format("demo: the spring counter reached %g", s.Value))
end)

local canvas = SceneObject.Find("Canvas")

local function Tip(name, height, color)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    if canvas then rt:SetParent(canvas.transform, false) end
    rt.sizeDelta = Vec2.New(420, height)
    go:AddComponent(RawImage).color = color
    go:AddComponent(CanvasGroup)
    local tip = go:AddComponent("PopItemTip")
    tip.showTime = 5
    return tip
end

coroutine.start(function()
    local older = Tip("TipOlder", 40, Color.New(0.9, 0.6, 0.1, 1))
    coroutine.wait(0.3)
    local newer = Tip("TipNewer", 60, Color.New(0.2, 0.7, 0.9, 1))
    coroutine.wait(1.0)
    while not counted do coroutine.step() end
    local gap = older.cacheTranform.localPosition.y - newer.cacheTranform.localPosition.y
    TLog(string.format("demo: the newer tip rose to %g, the older stacks above it: %s", newer.cacheTranform.localPosition.y,
        tostring(gap >= 53 - 1e-3)))
    TLog(string.format("demo: the spinner turned %.0f degrees", spinner.transform.localEulerAngles.z))
    M.done = true
end)

return M
