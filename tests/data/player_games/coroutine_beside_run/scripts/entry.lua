-- A coroutine stepping every frame beside runs on pool threads that keep the main state busy,
-- a worker state calling back into the main state, and errors caught inside the coroutine.
Game = { OnCatchLuaException = function(msg) REPORTED = (REPORTED or 0) + 1 end }
function dostring(chunk, name) return assert(loadstring(chunk, name))() end
local steps, runs = 0, 0
coroutine.start(function()
    while steps < 120 do
        coroutine.step()
        steps = steps + 1
        local ok = pcall(ThreadManager.Run, 42)  -- a binding error caught in the coroutine
        assert(not ok and coroutine.running(), "the coroutine goes on as itself")
    end
    TLog("coroutine_beside_run: steps " .. steps .. ", runs " .. runs .. ", reported " .. tostring(REPORTED))
    Player.Quit(steps == 120 and REPORTED == 120 and 0 or 9)
end)
UpdateBeat:Add(function()
    ThreadManager.Run(function()
        local t = {}
        for i = 1, 2000 do t[i] = { i } end
        runs = runs + 1
    end)
end)
LuaStateThread.Run("RunOnMain('return 1')")
