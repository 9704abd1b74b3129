-- UI widgets: the bounds of the demo panel measured by UIMath, and a spring approach that
-- advances by each frame's time.
local M = {}

local frames = 0
local value = 0
local steps = {}
UpdateBeat:Add(function(dt)
    frames = frames + 1
    if frames == 1 then
        local panel = SceneObject.Find("Panel")
        if panel then
            local r = UIMath.CalculateUIRect(panel.transform)
            TLog(string.format("demo: panel bounds x %g y %g, %g x %g", r.x, r.y, r.width, r.height))
        else
            TLogError("demo: the Start scene has no panel")
        end
    end
    if frames <= 10 then
        value = UIMath.SpringLerp(value, 100, 9, dt)
        steps[#steps + 1] = string.format("%.1f", value)
        if frames == 10 then TLog("demo: spring approach to 100 over ten frames: " .. table.concat(steps, " ")) end
    end
end)

-- The comet of the effects canvas goes round a circle; its trail follows.
local comet = SceneObject.Find("Comet")
if comet then
    local turn = 0
    UpdateBeat:Add(function()
        turn = turn + 1
        local a = turn * 0.09
        comet.localX = 380 + 110 * math.cos(a)
        comet.localY = 120 + 110 * math.sin(a)
    end)
else
    TLogError("demo: the Start scene has no comet")
end

-- The screen's one-shot burst: kept here, it reads as null once it destroyed its object.
function M.watchBurst(screen)
    local burst = screen and screen.transform:Find("Burst")
    if not burst then
        TLogError("demo: the screen has no burst")
        return
    end
    burst = burst.sceneObject
    local frames = 0
    local watching = true
    UpdateBeat:Add(function()
        if not watching then return end
        frames = frames + 1
        if tostring(burst) == "null" then
            watching = false
            TLog(string.format("demo: the burst emitter destroyed itself, null at frame %d", frames))
        end
    end)
end

return M
