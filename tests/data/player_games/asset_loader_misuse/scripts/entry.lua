-- Per-component asset loading from a coroutine: a completion by name, bad arguments, a
-- completion function that fails, and a destroyed component.
Game = { OnCatchLuaException = function() end }
local function ok(f) return tostring((pcall(f))) end
coroutine.start(function()
    local go = SceneObject.New("holder")
    local cmp = go:AddCmp("LuaCmp")
    local got
    local t = {}
    function t:OnNote(asset) got = asset.name end
    function t:Broken() error("broken on purpose") end
    cmp.luaTable = t
    cmp.onAssetLoad = "OnNote"
    cmp:LoadAssetAsync("dat_note")
    for _ = 1, 100 do
        if got then break end
        coroutine.step()
    end
    local r = { tostring(got), tostring(cmp:GetAsset("dat_note") ~= nil) }
    r[#r + 1] = ok(function() cmp:LoadAsset() end)
    r[#r + 1] = ok(function() LuaCmp.LoadAssetAsync(go, "dat_note") end)
    cmp.onAssetLoad = "Broken"
    cmp:DisposeAsset("dat_note")
    r[#r + 1] = ok(function() cmp:LoadAssetAsync("dat_note") end)
    go:Destruct()
    coroutine.step()
    coroutine.step()
    r[#r + 1] = tostring(cmp:LoadAssetAsync("dat_note"))
    r[#r + 1] = ok(function() cmp.onAssetLoad = "OnNote" end)
    r[#r + 1] = tostring(cmp.assetLoader)
    TLog("asset_loader_misuse: " .. table.concat(r, " "))
    Player.Quit(0)
end)
