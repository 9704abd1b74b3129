-- A resumable download from the loopback game server's HTTP side: a first task is abandoned
-- after three blocks, a second task for the same file resumes from the file's length.
local M = {}

local finished = false
function M.done() return finished end

local function fileLength(path)
    local f = io.open(path, "rb")
    if not f then return 0 end
    local n = f:seek("end")
    f:close()
    return n
end

-- The HTTP port from the game server's port file, beside the persistent data; none without one.
local function httpPort()
    local f = io.open(Application.persistentDataPath .. "/gameserver.json", "rb")
    if not f then return nil end
    local text = f:read("*a")
    f:close()
    return tonumber(string.match(text, '"http"%s*:%s*(%d+)'))
end

-- Polls the task once a frame, logging each further tenth of its progress, until it is done or
-- `stop` says so.
local function follow(name, task, stop)
    local shown = -1
    while not task.isDone do
        local tenth = math.floor(task.process * 10)
        if tenth > shown then
            shown = tenth
            TLog(string.format("demo: %s task at %d%%", name, tenth * 10))
        end
        if stop and stop() then return false end
        coroutine.step()
    end
    return true
end

function M.start()
    local port = httpPort()
    if not port then
        TLog("demo: no HTTP server beside the demo, the download is left out")
        finished = true
        return
    end
    local url = "http://127.0.0.1:" .. port .. "/download.bin"
    local path = Application.persistentDataPath .. "/download.bin"
    coroutine.start(function()
        local first = WebDownTask.New(url, path)
        TLog("demo: downloading " .. url .. " in blocks of " .. first.block .. " bytes")
        follow("first", first, function() return fileLength(path) >= 3 * first.block end)
        if first.error then
            TLog("demo: first task failed with " .. fileLength(path) .. " bytes on disk")
        else
            TLog("demo: first task abandoned with " .. fileLength(path) .. " bytes on disk")
        end
        first = nil
        collectgarbage()
        -- The second task comes a while later (after the music part has logged its volumes).
        coroutine.wait(8)

        local second = WebDownTask.New(url, path)
        follow("second", second)
        local f = io.open(path, "rb")
        local same = f:read("*a") == string.rep("0123456789abcdef", 65536)
        f:close()
        TLog(string.format("demo: second task done, error %s, %d of %.0f KiB on disk, the same as served: %s",
                           tostring(second.error), fileLength(path), second.sizekb, tostring(same)))
        finished = true
    end)
end

return M
