-- The device SDK bridge as a game uses it, from coroutines: misuse first, start-up and a login,
-- an exit view the game declines, then the module's object destroyed and made again.
Game = { OnCatchLuaException = function() end }

local got = {}
local ext = {}
function ext:OnSdkInit(ret) return ret end
function ext:OnSdkLogin(ret) got.login = ret end
function ext:OnSdkExit(ret)
    TLog("sdk_bridge: exit answer " .. tostring(ret))
    return ret
end
function ext:OnEnabledChange(on) got.enabled = (got.enabled or "") .. tostring(on) .. " " end

local function wait(cond)
    while not cond() do coroutine.step() end
end

coroutine.start(function()
    -- Bad arguments are Lua errors; nothing is set or called.
    local bad = {
        pcall(SDK.SetExt, 5),
        pcall(SDK.SetExt),
        pcall(SDK.SetExt, ext, ext),
        pcall(SDK.Login, "one", "x"),
        pcall(SDK.Invoke, 1),
        pcall(function() SDK.status = 1 end),
    }
    TLog("sdk_bridge: bad " .. tostring(bad[1]) .. " " .. tostring(bad[2]) .. " " .. tostring(bad[3]) .. " " ..
         tostring(bad[4]) .. " " .. tostring(bad[5]) .. " " .. tostring(bad[6]) .. " ext " .. tostring(SDK.GetExt()))
    TLog("sdk_bridge: off login " .. tostring(SDK.Login(1, "x")) .. " pay " .. tostring(SDK.Pay(1, "x")))

    SDK.SetExt(ext)
    SDK.isEnabled = true
    SDK.SdkInit("game")
    wait(function() return SDK.status ~= 0 end)
    TLog("sdk_bridge: status " .. SDK.status)
    local first, second = SDK.Login(1, "x"), SDK.Login(1, "x")
    wait(function() return got.login end)
    TLog("sdk_bridge: login " .. tostring(first) .. " " .. tostring(second) .. ", " .. #got.login .. " chars")

    -- The exit view answers "0"; the table declines with nil, so the game goes on.
    got.exit = false
    ext.OnSdkExit = function(self, ret)
        got.exit = ret
        return nil
    end
    TLog("sdk_bridge: exit view " .. tostring(SDK.ShowExitView(1, "")))
    wait(function() return got.exit end)
    TLog("sdk_bridge: declined the exit " .. got.exit)

    -- The module's object goes: the bridge is off; a later start makes a new one, switched off.
    local module = SDK.Instance
    SceneObject.Destroy(module.sceneObject)
    coroutine.step()
    local okGone = pcall(function() return module.enabled end)
    TLog("sdk_bridge: gone " .. tostring(SDK.isEnabled) .. " " .. tostring(SDK.Instance) .. " " .. tostring(okGone) ..
         " " .. tostring(SDK.Login(1, "x")))
    CoreModule_SDK.Init()
    TLog("sdk_bridge: again " .. tostring(SDK.Instance ~= nil) .. " " .. tostring(SDK.isEnabled))
    SDK.isEnabled = true
    TLog("sdk_bridge: switched " .. got.enabled)

    coroutine.wait(0.1)
    Player.Quit(0)
end)
