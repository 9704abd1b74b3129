-- Timer tasks used from coroutines: a one-shot and a loop waited for, a handler that fails,
-- bad arguments, a run on a pool thread, the host object destroyed under a running timer and
-- made again; then a normal quit.
Game = { OnCatchLuaException = function() end }
local function say(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    TLog("timer_game: " .. table.concat(parts, " "))
end

coroutine.start(function()
    local once = TimerTask.New()
    once.Duration = 0.5
    local events = {}
    local function note(what) return function() events[#events + 1] = what end end
    local runs, last = 0, 0
    once.OnStart = once.OnStart + note("start")
    once.OnRun = once.OnRun + function(dt, time) runs = runs + 1; last = time end
    once.OnExpiry = once.OnExpiry + note("expiry")
    once.OnFinish = once.OnFinish + note("finish")
    once:Start()
    while once.IsRun and events[#events] ~= "finish" do coroutine.step() end
    say("once", table.concat(events, ","), runs > 0, last >= 0.5)

    local loop = TimerTask.New()
    loop.Duration = 0.1
    loop.Looping = true
    local periods = 0
    loop.OnExpiry = loop.OnExpiry + function()
        periods = periods + 1
        if periods == 3 then loop:Stop() end
    end
    loop.OnRun = loop.OnRun + function() error("a failing handler") end
    local finished = false
    loop.OnFinish = loop.OnFinish + function() finished = true end
    loop:Start()
    coroutine.wait(1)
    say("loop", periods, finished, loop.IsRun)

    say("bad", pcall(function() loop.OnRun = print end), pcall(function() loop.Duration = "long" end),
        pcall(TimerTask.Start, nil), pcall(TimerTask.Start, SceneObject.New("other")), pcall(loop.Start, loop, 1))

    local offMain
    ThreadManager.Run(function()
        offMain = { pcall(TimerTask.New), pcall(function() return loop.IsRun end), pcall(loop.Start, loop) }
    end)
    while not offMain do coroutine.step() end
    say("pool thread", offMain[1], offMain[2], offMain[3])

    local cut = TimerTask.New()
    cut.Duration = 5
    local cutFinished = false
    cut.OnFinish = cut.OnFinish + function() cutFinished = true end
    cut:Start()
    local host = SceneObject.Find("[TimerManager]")
    SceneObject.Destroy(host)
    coroutine.step()
    coroutine.step()
    local again = TimerTask.New()
    again.Duration = 0.1
    local againFinished = false
    again.OnFinish = again.OnFinish + function() againFinished = true end
    again:Start()
    coroutine.wait(0.5)
    local newHost = SceneObject.Find("[TimerManager]")
    -- The timer running on the destroyed host went with it, without a finish.
    say("host", newHost ~= nil and newHost ~= host, againFinished, cutFinished)
    say("done")
    Player.Quit(0)
end)
