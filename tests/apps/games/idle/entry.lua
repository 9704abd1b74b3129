-- Runs until it is told to quit; the quit slot saves a preference on the way out.
LUA_M.OnQuit = function()
    PreferenceStore.SetString("idle.quit", "saved")
    TLog("idle: OnQuit slot")
end
local running = false
UpdateBeat:Add(function()
    if not running then
        running = true
        TLog("idle: running")
    end
end)
