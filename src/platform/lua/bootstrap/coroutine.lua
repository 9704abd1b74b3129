-- Coroutine helpers over the native wait functions, which the host registers as globals:
-- WaitForSeconds(s, f), WaitForFixedUpdate(f), WaitForEndOfFrame(f), Yield(op, f) (next frame,
-- or when the async operation op is done) and StopCoroutine(id). Each wait starts a routine on
-- the host that calls f once, which resumes the waiting coroutine.
local create, resume, yield, running, status = coroutine.create, coroutine.resume, coroutine.yield,
    coroutine.running, coroutine.status
local traceback, error = debug.traceback, error

local waiting = setmetatable({}, { __mode = "k" })  -- coroutine -> routine id of its wait

local function check(co, ok, err)
    if not ok then error(traceback(co, tostring(err)), 0) end
end

local function resumer(co)
    return function()
        waiting[co] = nil
        if status(co) == "suspended" then check(co, resume(co)) end
    end
end

local function current(co)
    co = co or running()
    assert(co, "not inside a coroutine")
    return co
end

-- Starts f(...) as a coroutine; its first pass runs inside this call.
function coroutine.start(f, ...)
    local co = create(f)
    check(co, resume(co, ...))
    return co
end

function coroutine.wait(seconds, co)
    co = current(co)
    waiting[co] = WaitForSeconds(seconds, resumer(co))
    return yield()
end

function coroutine.step(co)
    co = current(co)
    waiting[co] = Yield(nil, resumer(co))
    return yield()
end

function coroutine.waitforfixedupdate(co)
    co = current(co)
    waiting[co] = WaitForFixedUpdate(resumer(co))
    return yield()
end

function coroutine.waitforendofframe(co)
    co = current(co)
    waiting[co] = WaitForEndOfFrame(resumer(co))
    return yield()
end

-- Waits until the async operation op is done.
function coroutine.yieldop(op, co)
    co = current(co)
    waiting[co] = Yield(op, resumer(co))
    return yield()
end

-- Stops the wait of co; it is never resumed by it.
function coroutine.stop(co)
    local id = waiting[co]
    if id then
        waiting[co] = nil
        StopCoroutine(id)
    end
end
