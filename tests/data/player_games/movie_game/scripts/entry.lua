-- A movie player used from a coroutine: the ordinary calls, bad arguments, a Lua callback that
-- fails, a URL with nothing behind it and a destroyed player; then a normal quit.
local fails = 0
local function check(cond, what)
    if not cond then
        fails = fails + 1
        TLogError("movie_game: failed: " .. what)
    end
end
local function refused(what, fn, ...)
    local ok = pcall(fn, ...)
    check(not ok, what .. " is refused")
end
local caught = 0
Game = { OnCatchLuaException = function() caught = caught + 1 end }

Clip = { starts = 0, loops = 0 }
function Clip.OnStart(transform, param)
    Clip.starts = Clip.starts + 1
    Clip.startParam = param
end
function Clip.OnLoop(transform, frame, param)
    Clip.loops = Clip.loops + 1
    Clip.loopParam = param
    if Clip.fail then error("the loop callback fails") end
end

coroutine.start(function()
    local go = EngineObject.Instantiate(AssetManager.LoadPrefab("Clip"))
    local mp = go:GetComponent("MoviePlayer")
    check(mp ~= nil, "the movie player of the template")
    check(mp.IsPlaying, "IsPlaying before the start")
    check(mp.VideoName == "vid_game", "VideoName")
    mp.Param = { tag = "first" }
    mp.Param = function() end
    mp.Param = 42
    coroutine.wait(1.2)
    check(Clip.starts == 1, "one start, got " .. Clip.starts)
    check(Clip.startParam == 42, "the parameter set before the start")
    check(Clip.loops >= 1 and Clip.loopParam == 42, "loop points with the parameter")
    check(mp.IsLooping, "looping")
    mp.Alpha = 0.5
    check(mp.Alpha == 0.5, "Alpha")

    refused("Alpha = 'x'", function() mp.Alpha = "x" end)
    refused("IsPlaying = false", function() mp.IsPlaying = false end)
    refused("Hide without a flag", mp.Hide, mp)
    refused("Hide with a text", mp.Hide, mp, "soft")
    refused("VideoName = {}", function() mp.VideoName = {} end)
    refused("LoopCount = 'many'", function() mp.LoopCount = "many" end)

    -- A failing callback is reported; the movie goes on.
    Clip.fail = true
    local loops = Clip.loops
    coroutine.wait(0.6)
    Clip.fail = false
    check(Clip.loops > loops, "the callback ran")
    check(caught >= 1, "the failure was reported")

    mp.FadeTime = 0.25
    mp:Hide(true)
    coroutine.wait(0.5)
    check(not go.activeSelf, "hidden after the fade")
    go:SetActive(true)
    check(mp.IsPlaying and mp.LoopCount == 0, "playing again after the activation")
    mp:Hide(false)
    check(not go.activeSelf and not mp.IsPlaying, "hidden at once")

    -- A URL with no movie behind it: logged by the player, nothing starts.
    local other = SceneObject.New("Streamed")
    other:SetActive(false)
    local streamed = other:AddComponent(MoviePlayer)
    streamed.Url = "https://nowhere.example/movie.mp4"
    other:SetActive(true)
    coroutine.wait(0.2)
    check(streamed.Url == "https://nowhere.example/movie.mp4", "Url")

    SceneObject.Destroy(go)
    coroutine.step()
    coroutine.step()
    refused("IsPlaying of a destroyed player", function() return mp.IsPlaying end)
    refused("Hide of a destroyed player", mp.Hide, mp, false)
    TLog("movie_game: done, " .. fails .. " failed")
    Player.Quit(0)
end)
