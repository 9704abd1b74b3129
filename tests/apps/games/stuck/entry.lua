-- Its quit slot never returns: only a second signal ends the player.
LUA_M.OnQuit = function()
    TLog("stuck: OnQuit slot")
    while true do end
end
local running = false
UpdateBeat:Add(function()
    if not running then
        running = true
        TLog("stuck: running")
    end
end)
