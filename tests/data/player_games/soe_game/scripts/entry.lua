-- Effect sets, the set player and the click sound used from a coroutine: the ordinary calls, a
-- set the game does not have, bad arguments and destroyed objects; then a normal quit.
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
    TLog("soe_game: done, " .. fails .. " failed")
    Player.Quit(0)
end)
