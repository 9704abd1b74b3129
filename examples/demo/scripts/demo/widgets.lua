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

return M
