-- The device SDK bridge: an ext table for the SDK's answers, the bridge switched on, start-up,
-- then a login. The SDK answers a few frames after each call.
local M = { done = false }

local ext = {}

function ext:OnEnabledChange(on)
    TLog("demo: sdk OnEnabledChange " .. tostring(on))
end

-- Start-up counts only when this returns "0".
function ext:OnSdkInit(ret)
    TLog("demo: sdk OnSdkInit " .. tostring(ret))
    return ret
end

function ext:OnSdkLogin(ret)
    -- The token is for the game server; the log shows only how long it is.
    local token = string.match(ret, '"token":"([^"]*)"') or ""
    TLog("demo: sdk logged in, the ext table got a token of " .. #token .. " characters")
    M.done = true
end

SDK.SetExt(ext)
SDK.isEnabled = true
SDK.SdkInit("demo")

coroutine.start(function()
    while SDK.status == 0 do
        coroutine.step()
    end
    TLog("demo: sdk status " .. SDK.status)
    if SDK.status ~= 1 then
        M.done = true
        return
    end
    local ok = SDK.Login(SDK.GetSdkId("linux"), "demo")
    TLog("demo: sdk login sent " .. tostring(ok))
    if not ok then M.done = true end
end)

return M
