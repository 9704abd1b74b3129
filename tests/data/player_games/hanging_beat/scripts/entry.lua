-- A beat that never returns in its third frame.
local frames = 0
UpdateBeat:Add(function()
    frames = frames + 1
    if frames == 3 then
        TLog("hanging_beat: looping")
        while true do end
    end
end)
