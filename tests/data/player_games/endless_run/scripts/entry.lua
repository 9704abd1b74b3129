-- A run on a pool thread that never returns and holds the main state: only the frame budget
-- ends the game, and quitting must not wait for the run.
ThreadManager.Run(function()
    local n = 0
    while true do n = n + 1 end
end)
