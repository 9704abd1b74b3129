-- The game server: a LuaServer on the root object "Main", with the port from the loopback
-- server's port file beside the persistent data. It logs in, sends a JSON request, a table
-- request and a remote call, waits for a pushed event and a heartbeat round (the interval set to
-- 1 s), then stops. The network's timing varies, so what came back is logged at the end, by report().
local M = { done = false }

local got = {}        -- lines for the report, in a fixed order
local waiting = {}    -- what is still to come back
local serial = 0
local callbacks = {}
local hbCmd

local tbl = {}
function tbl:GetLoginData() return LuaServer.Table2So({user = "demo", device = "vask-player"}) end
function tbl:OnLogin(obj) got.login = "demo: server login answer " .. LuaServer.So2Json(obj) end
function tbl:OnError(code, msg) got.error = "demo: server error " .. code .. " " .. msg end
function tbl:OnDisconnect(reason) got.disconnect = "demo: server disconnected " .. reason end
function tbl:OnTaskAdd(cmd, func, callback)
    serial = serial + 1
    callbacks[serial] = callback
    return serial
end
function tbl:OnGameEvent(tsn, ret, cmd, text, obj)
    if tsn > 0 and callbacks[tsn] then
        local cb = callbacks[tsn]
        callbacks[tsn] = nil
        cb(ret, cmd, text)
    elseif cmd == "notice" and not got.push then
        got.push = "demo: server push " .. cmd .. " " .. tostring(text) .. " tsn " .. tsn
    elseif cmd == hbCmd and not got.heartbeat then
        got.heartbeat = "demo: server heartbeat answered, interval " .. M.server.heartBeatInterval .. " s"
    end
end
function tbl:GetHeartBeatData() return nil end
function tbl:OnTaskStart(tsn) end
function tbl:OnCheckTask() end
function tbl:OnClearTask() end
function tbl:Dispose() got.disposed = "demo: server table disposed" end

local function reply(name)
    waiting[name] = true
    return function(ret, cmd, text)
        got[name] = "demo: server reply " .. cmd .. " ret " .. ret .. " data " .. tostring(text)
        waiting[name] = nil
    end
end

-- The port file's "tcp" member; none when the demo runs without the server.
local function tcpPort()
    local path = Application.persistentDataPath .. "/gameserver.json"
    if not File.Exists(path) then return nil end
    return tonumber(string.match(File.ReadText(path) or "", '"tcp"%s*:%s*(%d+)'))
end

local port = tcpPort()
if not port then
    got.none = "demo: no game server beside the demo, the connection is left out"
    M.done = true
else
    local root = SceneObject.Find("Main")
    local server = root:AddComponent(LuaServer)
    M.server = server
    hbCmd = server.cmdHeartBeat
    server.debugTag = "[demo server]"
    server.heartBeatInterval = 1
    server.luaTable = tbl
    server:Configure("127.0.0.1", port, "demo")
    server:Startup()
    coroutine.start(function()
        while not server.isLogined and not got.error do coroutine.step() end
        if got.error then
            M.done = true
            return
        end
        server:Send("hello", '{"greet":"hi","n":1}', reply("hello"))
        server:Send("score", {points = 42, level = "two"}, reply("score"))
        server:SendCom("Game.Ping", "7", reply("call"))
        while next(waiting) or not got.push or not got.heartbeat do coroutine.step() end
        M.done = true
    end)
end

-- Logs what came back, stops the connection and lets the component go.
function M.report()
    for _, key in ipairs({"none", "error", "login", "hello", "score", "call", "push", "heartbeat"}) do
        if got[key] then TLog(got[key]) end
    end
    if M.server then
        M.server:Stop(true)
        TLog("demo: server stopped " .. tostring(M.server.isStop))
        SceneObject.Destroy(M.server)
    end
end

return M
