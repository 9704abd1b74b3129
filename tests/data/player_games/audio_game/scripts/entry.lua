-- Music and effects through AudioManager from a coroutine: the ordinary calls, bad arguments
-- (refused with a Lua error or logged), and the module destroyed under the script; then a
-- normal quit.
local M = AudioManager
local fails = 0
local function check(cond, what)
    if not cond then
        fails = fails + 1
        TLogError("audio_game: failed: " .. what)
    end
end
local function refused(what, fn, ...)
    local ok, err = pcall(fn, ...)
    check(not ok, what .. " is refused")
    return tostring(err)
end
Game = { OnCatchLuaException = function() end }

coroutine.start(function()
    coroutine.step()  -- the module has started
    check(M.BgmMode.IntToEnum(3) == M.BgmMode.AlbumLoop, "IntToEnum")
    local changes = 0
    local onChange = function() changes = changes + 1 end
    M.onBgmVolumeChange = M.onBgmVolumeChange + onChange
    M.bgmVolume = 1.7
    check(M.bgmVolume == 1, "bgmVolume 1.7 is 1")
    M.bgmVolume = 0.5
    M.PlayAlbum("game", M.BgmMode.AlbumLoop)
    coroutine.wait(4)

    M.PlaySoe("soe_game_click")
    M.PlaySoe("soe_game_click", 0.5)
    M.PlaySoe("soe_game_click", 0.5, 1.5)
    M.PlaySoe(nil)
    M.soeMute = true
    check(M.soeMute, "soeMute")
    M.PlaySoe("soe_game_click")
    M.soeMute = false
    M.soeVolume = 0.8
    M.AddAlbum("more", { "bgm_game_b", "bgm_game_a" })
    M.AddAlbum("more", { "bgm_game_a" })
    M.AddAlbum("", { "bgm_game_a" })
    M.AddAlbum("blank", { "", "" })
    M.AddAlbum("none", nil)
    M.PlayBgm("bgm_game_b", "more", M.BgmMode.AlbumOnce)
    coroutine.wait(0.5)
    M.PlayBgm("bgm_game_a", M.BgmMode.SingleLoop)
    M.PlayBgm("bgm_game_a", 1)
    M.PlayBgm(nil, M.BgmMode.SingleOnce)
    M.PlayAlbum("missing", M.BgmMode.AlbumLoop)

    refused("PlaySoe with a table", M.PlaySoe, {})
    refused("PlaySoe with four arguments", M.PlaySoe, "soe_game_click", 1, 1, 1)
    refused("PlayBgm without a mode", M.PlayBgm, "bgm_game_a")
    refused("PlayBgm with a text mode", M.PlayBgm, "bgm_game_a", "loop")
    refused("AddAlbum with numbers", M.AddAlbum, "numbers", { 1, 2 })
    refused("AddAlbum with a text list", M.AddAlbum, "text", "bgm_game_a")
    refused("bgmVolume = 'loud'", function() M.bgmVolume = "loud" end)
    refused("onBgmVolumeChange = 3", function() M.onBgmVolumeChange = 3 end)
    refused("Quite without a time", M.Quite)

    M.Quite(0.5)
    coroutine.wait(1)
    M.onBgmVolumeChange = M.onBgmVolumeChange - onChange
    M.bgmVolume = 0.25
    check(changes == 1, "one volume event, got " .. changes)

    -- The module goes with its object: requests are logged or dropped, nothing breaks.
    local module = SceneObject.Find("AudioManager")
    check(module ~= nil, "the module's object")
    SceneObject.Destroy(module)
    coroutine.step()
    coroutine.step()
    M.PlayBgm("bgm_game_a", M.BgmMode.SingleOnce)
    M.PlayAlbum("game", M.BgmMode.AlbumLoop)
    M.PlaySoe("soe_game_click")
    M.StopSoe()
    M.Quite(1)
    M.Quite(0)
    M.bgmMute = true
    M.bgmVolume = 0.75
    check(M.bgmVolume == 0.75, "settings without the module")
    TLog("audio_game: done, " .. fails .. " failed")
    Player.Quit(0)
end)
