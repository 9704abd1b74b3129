-- Motion: a spinner, a spring counter and two tips that stack (plain objects: no rect, so they
-- keep 3 units apart). `done` turns true once the
-- counter arrived and both tips have risen.
local M = { done = false }

local spinner = SceneObject.New("Spinner")
Whirling.Begin(spinner, Vec3.New(0, 0, 1), 90, 0, 0)

local counted = false
SpringValue.Begin(SceneObject.New("Counter"), 0, 100, 20, nil, function(s)
    counted = true
    TLog(string.format("demo: the spring counter reached %g", s.Value))
end)

local function Tip(name)
    local go = SceneObject.New(name)
    local tip = go:AddComponent("PopItemTip")
    tip.showTime = 5
    return tip
end

coroutine.start(function()
    local older = Tip("TipOlder")
    coroutine.wait(0.3)
    local newer = Tip("TipNewer")
    coroutine.wait(1.0)
    while not counted do coroutine.step() end
    local gap = older.cacheTranform.localPosition.y - newer.cacheTranform.localPosition.y
    TLog(string.format("demo: the newer tip rose to %g, the older stacks above it: %s", newer.cacheTranform.localPosition.y,
        tostring(gap >= 3)))
    TLog(string.format("demo: the spinner turned %.0f degrees", spinner.transform.localEulerAngles.z))
    M.done = true
end)

return M
