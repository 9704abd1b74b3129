-- The SDK's exit view: the ext table returns the answer "0", and that quits the game normally.
Game = { OnCatchLuaException = function() end }
local ext = {}
function ext:OnSdkInit(ret) return ret end
function ext:OnSdkExit(ret)
    TLog("sdk_exit: answer " .. ret)
    return ret
end
SDK.SetExt(ext)
SDK.isEnabled = true
SDK.SdkInit("exit")
coroutine.start(function()
    while SDK.status == 0 do coroutine.step() end
    TLog("sdk_exit: status " .. SDK.status .. ", exit view " .. tostring(SDK.ShowExitView(1, "")))
end)
