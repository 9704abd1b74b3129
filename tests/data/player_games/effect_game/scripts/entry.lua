-- The effect module used from coroutines: tweens with callbacks that fail or destroy their own
-- object, jolts and spins, bad arguments, foreign and destroyed targets; then a normal quit.
Game = { OnCatchLuaException = function() end }
local V = Vec3.New
local function say(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    TLog("effect_game: " .. table.concat(parts, " "))
end

coroutine.start(function()
    local box = SceneObject.New("box")
    local steps, done = 0, false
    EF.MoveTo(box, "value", V(3, 0, 0), "seconds", 0.3, "whenstep", function() steps = steps + 1 end,
        "whendone", function() done = true end)
    EF.ScaleTo(box.transform, "value", 2, "seconds", 0.3, "whenstep", function() error("a failing step") end)
    coroutine.wait(0.5)
    say("tweens", box.transform.position.x, box.transform.localScale.x, steps > 0, done)

    -- A callback that destroys the object it moves, and a jolt and a spin on an object destroyed
    -- while they run.
    local doomed = SceneObject.New("doomed")
    EF.MoveTo(doomed, "value", V(0, 5, 0), "seconds", 1, "whenstep", function() SceneObject.Destroy(doomed) end)
    local shaky = SceneObject.New("shaky")
    local jolt = EF.Damp(shaky, V(0, 80, 0), 1, 0.2)
    EF.Whirling(shaky, V(0, 0, 1), 90)
    EF.ShakeScale(shaky, "value", 0.5, "seconds", 2)
    coroutine.wait(0.2)
    local playing = EF.DampIsPlaying(shaky)
    SceneObject.Destroy(shaky)
    coroutine.wait(0.2)
    say("destroyed", playing, select("#", EF.DampIsPlaying(shaky)), select("#", EF.Damp(shaky, V(0, 1, 0), 1)),
        EF.GetKinetPath(doomed), pcall(EF.ClearKinet, shaky), pcall(EF.Whirling, shaky, V(0, 0, 1), 10),
        pcall(function() return jolt.loop end))
    EF.MoveTo(shaky, "value", V(1, 1, 1))
    EF.DampClear(shaky)

    local function err(fn, ...)
        local ok, e = pcall(fn, ...)
        return ok and "ok" or (string.match(tostring(e), "bad argument #%d+ to '%w+'") or tostring(e))
    end
    say("bad", err(function() EF.Damp(box, "up", 1) end), err(function() EF.Damp(box, V(0, 1, 0), {}) end),
        err(function() EF.Whirling(box, V(0, 0, 1), "fast") end),
        err(function() EF.Whirling(box, V(0, 0, 1), 1, 2, "later") end),
        err(function() EF.Whirling(TimerTask.New(), V(0, 0, 1), 10) end),
        err(function() EF.ClearKinet(TimerTask.New()) end))
    say("ignored", select("#", EF.Damp(TimerTask.New(), V(0, 1, 0), 1)), select("#", EF.Damp(box, V(0, 1, 0))),
        select("#", EF.DampIsPlaying(box, box)), EF.GetKinetPath(box), EF.GetKinetPath(),
        pcall(EF.MoveTo, box, 42, V(1, 1, 1)), pcall(EF.ColorTo, box, "value", Color.New(1, 0, 0, 1)))

    -- Nothing runs off the main thread.
    local offMain
    ThreadManager.Run(function() offMain = { pcall(EF.MoveTo, box, "value", V(0, 0, 0)) } end)
    while not offMain do coroutine.step() end
    say("pool thread", offMain[1], offMain[2])
    coroutine.wait(0.1)
    say("box still at", box.transform.position.x)
    say("done")
    Player.Quit(0)
end)
