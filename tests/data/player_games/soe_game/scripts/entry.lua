-- Effect sets, the set player and the click sound used from a coroutine: the ordinary calls, a
-- set the game does not have, bad arguments and destroyed objects; then the scripts' audio
-- player "AudioMgr" the same way from a second coroutine; then a normal quit.
local fails = 0
local function check(cond, what)
    if not cond then
        fails = fails + 1
        TLogError("soe_game: failed: " .. what)
    end
end
local function refused(what, fn, ...)
    local ok = pcall(fn, ...)
    check(not ok, what .. " is refused")
end
local function refusedWith(text, what, fn, ...)
    local ok, err = pcall(fn, ...)
    check(not ok and string.find(tostring(err), text, 1, true) ~= nil, what .. " is refused with " .. text ..
        " (" .. tostring(err) .. ")")
end
Game = { OnCatchLuaException = function() end }

coroutine.start(function()
    coroutine.step()
    local set = SoeSet.New()
    check(set.Count == 0, "an empty set counts 0")
    check(set:Get(0) == nil and set:Get(-1) == nil and set:Get("hit") == nil, "an empty set finds nothing")
    check(set:get_Item(0) == nil, "get_Item")
    refused("Get with a table", set.Get, set, {})
    refused("Count written", function() set.Count = 3 end)

    local go = SceneObject.New("soe")
    go:AddComponent("AudioSource")
    local player = go:AddComponent("SoeSetPlayer")
    check(player.audio ~= nil, "the player took its source")
    player:LoadImmediate("soe_set_missing")
    check(player.soeSetName == "soe_set_missing", "the name is kept")
    check(player.soeSet == nil, "a missing set leaves none")
    player:Load("soe_set_missing_too")
    coroutine.wait(0.2)
    player:Load("")
    check(player.asset == nil, "Load('') lets go")
    player.speed = 3
    check(player.speed == 3, "speed")
    player:Play("hit")
    player:Play(0)
    player:PlayOnce("hit")
    player:PlayOnce(2)
    player:Dispose()
    refused("Play with a table", player.Play, player, {})
    refused("PlayOnce without an argument", player.PlayOnce, player)
    refused("speed = 'fast'", function() player.speed = "fast" end)
    refused("soeSet written", function() player.soeSet = set end)

    local button = SceneObject.New("button"):AddComponent("UIButtonSoe")
    button.soeName = "soe_game_click"
    check(button.soeName == "soe_game_click", "soeName")
    button.soeName = "soe_game_click"
    button.soeName = ""
    check(button.soeName == "", "an empty name is stored")
    refused("soeName = 3 as a table", function() button.soeName = {} end)

    SceneObject.Destroy(go)
    SceneObject.Destroy(button.sceneObject)
    coroutine.step()
    coroutine.step()
    refused("Play on a destroyed player", player.Play, player, 0)
    refused("soeName on a destroyed button", function() return button.soeName end)
    TLog("soe_game: sets done")
    audioMgrGame()
end)

-- The scripts' audio player: the gate, plays, music over music, the loop pool, the volume
-- scale, bad arguments, a destroyed source, and the player itself destroyed.
function audioMgrGame()
    local clip = "soe_game_click"
    local mgr = SceneObject.Find("Main"):GetComponent("AudioMgr")
    check(mgr ~= nil, "the root carries AudioMgr")
    coroutine.start(function()
        -- Closed at start-up: sounds are refused quietly, music plays.
        AudioMgr.PlayAudioEffect(clip)
        check(AudioMgr.PlayAudio(clip, false) == nil, "no free play while the gate is closed")
        check(AudioMgr.GetAudioEffectLoop(clip) == nil, "no loop source while the gate is closed")
        AudioMgr.PlayBGM(clip, true)
        coroutine.wait(0.1)
        AudioMgr.PlayBGM(clip, 0.5, false)  -- over the playing music: a fade, then this one
        coroutine.wait(0.5)
        AudioMgr.StopBGM()

        AudioMgr.Mute(true)
        AudioMgr.PlayAudioEffect(clip, 0.5)
        local played = AudioMgr.PlayAudio(clip, 0.5, true)
        check(played ~= nil, "a free play gives its source")
        coroutine.step()
        AudioMgr.PauseAudio(played)
        AudioMgr.ResumeAudio(played)
        AudioMgr.StopAudio(played)
        check(AudioMgr.PlayAudio(clip, false) == played, "the stopped source plays again")
        AudioMgr.PlayAudio("soe_game_missing", false)

        local loop = AudioMgr.GetAudioEffectLoop(clip, 0.5)
        check(loop ~= nil, "a loop source")
        AudioMgr.PlayAudio(loop)
        coroutine.wait(0.1)
        AudioMgr.StopAudioEffectLoop(loop)
        coroutine.wait(0.5)  -- faded out and back in the pool
        check(AudioMgr.GetAudioEffectLoop() == loop, "the pool lends the same source again")
        AudioMgr.PlayAudio(loop, clip, false)
        AudioMgr.PlayAudio(loop, clip, 0.25, true)
        AudioMgr.PauseAudioLoop(loop)

        mgr.volumeScale = 1.4
        check(mgr.volumeScale == 1, "the volume scale is clamped")
        mgr.volumeScale = 0.5
        check(math.abs(mgr.volumeScale - 0.5) < 1e-6, "volumeScale")

        local args = "invalid arguments to method: AudioMgr.PlayAudio"
        refusedWith(args, "PlayBGM without its loop flag", AudioMgr.PlayBGM, clip)
        refusedWith(args, "PlayBGM with a number for the flag", AudioMgr.PlayBGM, clip, 1)
        refusedWith(args, "PlayAudio without arguments", AudioMgr.PlayAudio)
        refusedWith(args, "PlayAudio with a table", AudioMgr.PlayAudio, {}, true)
        local effect = "invalid arguments to method: AudioMgr.PlayAudioEffect"
        refusedWith(effect, "PlayAudioEffect with a number", AudioMgr.PlayAudioEffect, 3)
        refusedWith(effect, "GetAudioEffectLoop with a flag", AudioMgr.GetAudioEffectLoop, clip, true)
        refusedWith("no overload for method takes '0' arguments", "StopAudio without a source", AudioMgr.StopAudio)
        refused("StopAudioEffectLoop with a name", AudioMgr.StopAudioEffectLoop, clip)
        refused("Mute with a text", AudioMgr.Mute, "yes")
        refused("volumeScale = 'loud'", function() mgr.volumeScale = "loud" end)
        refused("volumeScale of the class", function() return AudioMgr.volumeScale end)

        -- Off the main thread every function is refused.
        local offMain
        ThreadManager.Run(function()
            offMain = { pcall(AudioMgr.PlayBGM, clip, true) }
            offMain[3] = pcall(AudioMgr.Mute, true)
            offMain[4] = pcall(function() return mgr.volumeScale end)
        end)
        while not offMain do coroutine.step() end
        check(not offMain[1] and string.find(tostring(offMain[2]), "can only be called from the main thread", 1, true),
            "PlayBGM off the main thread is refused (" .. tostring(offMain[2]) .. ")")
        check(not offMain[3] and not offMain[4], "Mute and volumeScale off the main thread are refused")

        -- A source destroyed under the script.
        local gone = SceneObject.New("gone"):AddComponent("AudioSource")
        SceneObject.Destroy(gone.sceneObject)
        coroutine.step()
        coroutine.step()
        refusedWith("Object reference not set", "StopAudio of a destroyed source", AudioMgr.StopAudio, gone)
        refusedWith(args, "PlayAudio of a destroyed source", AudioMgr.PlayAudio, gone)

        -- The player itself destroyed: every function fails, none crashes.
        SceneObject.Destroy(mgr)
        coroutine.step()
        coroutine.step()
        local none = "AudioMgr has no registered instance"
        refusedWith(none, "PlayBGM without the player", AudioMgr.PlayBGM, clip, true)
        refusedWith(none, "Mute without the player", AudioMgr.Mute, true)
        refusedWith(none, "StopAudio without the player", AudioMgr.StopAudio, loop)
        refused("volumeScale of the destroyed player", function() return mgr.volumeScale end)
        TLog("soe_game: done, " .. fails .. " failed")
        Player.Quit(0)
    end)
end
