-- Downloads used the ordinary way from coroutines: a task and a request that fail, bad
-- arguments, a disposed request, a task started over, a run on a pool thread and a task dropped
-- mid-transfer.
Game = { OnCatchLuaException = function() end }
-- Nothing listens there: every request fails at once.
local url = "http://127.0.0.1:9/nothing.bin"
local function say(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    TLog("web_misuse: " .. table.concat(parts, " "))
end

coroutine.start(function()
    local path = Application.persistentDataPath .. "/web_misuse.bin"
    local task = WebDownTask.New(url, path)
    while not task.isDone do coroutine.step() end
    say("task", task.error, task.process, task.isTimeOut)

    say("arguments", pcall(WebDownTask.New, url), pcall(function() task.block = "big" end),
        pcall(WebRequest.GetTexture, url, "yes"), pcall(WebRequest.GetAssetBundle, url, 1, 2, 3),
        pcall(WebRequest.getTexture), pcall(WebRequest.getTexture, 42))

    local r = WebRequest.Download(url)
    r:Dispose()
    say("disposed", pcall(function() return r.texture end), pcall(function() r:Send() end), r.isDone,
        r.errNotFound, r.errRes, r.bytes, r.text)

    local failed = WebRequest.Download(url)
    while not failed.isDone do coroutine.step() end
    say("failed", failed.error ~= nil, failed.errRes, failed.errNotFound, failed.bytes, failed.audioClip)

    task:Reset()
    local restarted = not task.isDone
    while not task.isDone do coroutine.step() end
    say("reset", restarted, task.error)

    -- Downloads belong to the main thread: a run on a pool thread is refused.
    local offMain
    ThreadManager.Run(function()
        offMain = { pcall(function() return task.isDone end), pcall(WebRequest.Download, url),
                    pcall(function() return failed.error end) }
    end)
    while not offMain do coroutine.step() end
    say("pool thread", offMain[1], offMain[2], offMain[3])

    local dropped = WebDownTask.New(url, path)
    local _ = dropped.isDone, dropped.isDone
    dropped = nil
    collectgarbage()
    coroutine.wait(0.1)
    say("done")
    Player.Quit(0)
end)
