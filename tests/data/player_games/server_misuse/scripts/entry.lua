-- The Lua server class as a game uses it, from coroutines: bad arguments, typed objects, a
-- request refused before the start, a connection that fails, then the component destroyed.
Game = { OnCatchLuaException = function() end }

local function first(...)
    if select("#", ...) == 0 then return "none" end
    return tostring((...))
end

local function wait(cond, limit)
    for _ = 1, limit do
        if cond() then return true end
        coroutine.step()
    end
    return cond()
end

coroutine.start(function()
    local go = SceneObject.New("net")
    local server = go:AddComponent(LuaServer)

    -- Bad arguments are Lua errors; nothing is configured or bound.
    local bad = {
        pcall(server.Configure, server, "127.0.0.1"),
        pcall(LuaServer.Send, 5, "cmd"),
        pcall(function() server.luaTable = 5 end),
        pcall(function() return server.compress end),
        pcall(LuaServer.Table2So, "x"),
        pcall(LuaServer.So2Json, {}),
        pcall(server.SendCom, server, "a", "b", "c", "d", "e"),
        (pcall(function() server.status = 1 end)),
    }
    local flags = {}
    for i = 1, #bad do flags[i] = tostring(bad[i]) end
    TLog("server_misuse: bad " .. table.concat(flags, " ") .. " table " .. tostring(server.luaTable))

    -- Typed objects: made from JSON and tables, written back, compared by identity.
    local obj = LuaServer.Json2So('{"a":[1,2,3],"b":"x"}')
    local function plain(s) return (string.gsub(s, '"', "'")) end
    TLog("server_misuse: typed " .. plain(tostring(obj)) .. " " .. plain(LuaServer.So2Json(LuaServer.Table2So({n = 1.5}))) .. " " ..
         tostring(obj == obj) .. " " .. tostring(obj == LuaServer.Json2So('{"a":[1,2,3],"b":"x"}')) .. " " ..
         tostring(LuaServer.Json2So("{}")) .. " " .. LuaServer.ZqvGetDat(LuaServer.Json2So('{"dat":"text"}')))

    -- Not started: refused, no task.
    TLog("server_misuse: refused " .. first(server:Send("cmd", {}, function() end)) .. " " ..
         first(server:SendCom("f", "a")))

    -- A table, and a port nobody listens on: the attempts run out, "OnError" 1001.
    local t = { errors = {} }
    function t:OnError(code, msg) self.errors[#self.errors + 1] = code end
    function t:OnClearTask() self.cleared = (self.cleared or 0) + 1 end
    function t:Dispose() self.disposed = true end
    server.luaTable = t
    server.reconnectCount = 1
    server.connectDeltaTime = 1
    server.requestTimeout = 3
    server:Configure("127.0.0.1", 1023, "game")
    server:Startup()
    local failed = wait(function() return #t.errors > 0 end, 3000)
    TLog("server_misuse: failed " .. tostring(failed) .. " " .. tostring(t.errors[1]) .. " status " .. server.status ..
         " cleared " .. tostring((t.cleared or 0) > 0))

    -- The object goes: the close and "Dispose" run, and the component refuses every use.
    SceneObject.Destroy(go)
    coroutine.step()
    TLog("server_misuse: destroyed " .. tostring(t.disposed) .. " " .. tostring(pcall(server.Startup, server)) .. " " ..
         tostring(pcall(function() return server.status end)) .. " " .. tostring(pcall(server.Send, server, "c")) ..
         " " .. tostring(server))
    TLog("server_misuse: done")
    Player.Quit(0)
end)
