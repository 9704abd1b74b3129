-- A review of the recycling grid, the module-table objects, the leave-focus listeners and the
-- scripts' audio player used from coroutines, then abused: huge, negative and wrong arguments,
-- objects destroyed while their own calls run, listeners changed from inside themselves,
-- music switched during fades, and objects reached after Lua dropped them and a full
-- collection ran. Each section logs one line of results; the run must end in a normal quit.
caught = 0
Game = { OnCatchLuaException = function() caught = caught + 1 end }
local function ok(f, ...) return tostring((pcall(f, ...))) end
local function say(what, r) TLog("review_game: " .. what .. " " .. table.concat(r, " ")) end
local function steps(n) for _ = 1, n do coroutine.step() end end
local function waitFrame(n) while Time.frameCount < n do coroutine.step() end end
local function gc() collectgarbage("collect") collectgarbage("collect") end

local root = SceneObject.New("Canvas")
root:AddComponent(RectTransform)
root:AddComponent(Canvas)
root:AddComponent(GraphicRaycaster)
SceneObject.New("EventSystem"):AddComponent(EventSystem)
local function box(name, parent, x, y, w, h, image)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    if parent then rt:SetParent(parent.transform, false) end
    rt.sizeDelta = Vec2.New(w, h)
    rt.localPosition = Vec3.New(x, y, 0)
    if image then go:AddComponent(Image) end
    return go, rt
end

-- ---- leave-focus listeners, driven by the presses of input.txt -----------------------------
local floatDone = false
coroutine.start(function()
    local backdrop = box("Backdrop", root, 0, 0, 800, 600, true):AddComponent("LuaButtonCom")
    backdrop:SetPress(function() end)
    local heard = {}
    local function hear(w) heard[#heard + 1] = w end
    -- Destroys its own panel from inside its listener.
    local selfKill = box("SelfKill", root, 300, 200, 50, 50, true)
    local fSelf = selfKill:AddCmp("LuaCmpFloat")
    fSelf:SetListener(function() hear("self") EngineObject.DestroyImmediate(selfKill) end)
    -- Replaces itself, then its replacement names a table function (the running one released).
    local swap = box("Swap", root, 300, -200, 50, 50, true)
    local fSwap = swap:AddCmp("LuaCmpFloat")
    fSwap.luaTable = { Close = function() hear("close") end }
    local second = function() hear("second") fSwap:SetListener("Close") end
    fSwap:SetListener(function() hear("first") fSwap:SetListener(second) end)
    -- One listener destroys a second panel during the same press.
    local victim = box("Victim", root, 350, 0, 40, 40, true)
    local fVictim = victim:AddCmp("LuaCmpFloat")
    fVictim:SetListener(function() hear("victim") end)
    local killer = box("Killer", root, 250, 100, 40, 40, true)
    -- and, on the second press, a panel after it that Lua holds nothing of.
    local presses = 0
    killer:AddCmp("LuaCmpFloat"):SetListener(function()
        hear("killer")
        presses = presses + 1
        if victim then EngineObject.DestroyImmediate(victim) victim = nil end
        if presses == 2 then EngineObject.DestroyImmediate(SceneObject.Find("Later")) end
    end)
    do
        box("Later", root, 350, -50, 30, 30, true):AddCmp("LuaCmpFloat"):SetListener(function() hear("later") end)
    end
    -- An event whose transfer object goes during a press.
    local ev = box("Event", root, 200, 0, 100, 100, true):AddCmp("LuaFloatEvent")
    local holder = SceneObject.New("holder"):AddCmp("LuaCmp")
    holder.luaTable = {}
    ev.luaCmp = holder
    local transfer = SceneObject.New("transfer")
    ev.transfer = transfer
    -- Its start binds the component and drops a function set before it: set it after.
    coroutine.step()
    ev:SetListener(function(t, tr)
        hear("event " .. type(t) .. " " .. tostring(tr ~= nil))
        if transfer then EngineObject.DestroyImmediate(transfer) transfer = nil end
    end)
    -- Lua drops its last reference to a listener panel and a full collection runs.
    do
        local lone = box("Lone", root, 300, 50, 30, 30, true)
        lone:AddCmp("LuaCmpFloat"):SetListener(function() hear("lone") end)
    end
    -- A failing listener (last: a failure ends the press for the listeners after it).
    local failing = box("Failing", root, 250, -100, 40, 40, true)
    failing:AddCmp("LuaCmpFloat"):SetListener(function() hear("fail") error("a failing listener") end)
    gc()
    waitFrame(25)
    say("float first", heard)
    heard = {}
    waitFrame(45)
    say("float second", heard)
    heard = {}
    waitFrame(65)
    say("float inside", heard)
    heard = {}
    waitFrame(85)
    say("float last", heard)
    local r = { ok(function() fSelf:SetListener(function() end) end), ok(function() return fVictim.enabled end),
        ok(fSwap.SetListener, fSwap, 3, 4), ok(fSwap.SetListener, fSwap, nil), ok(function() ev.transfer = nil end),
        ok(function() ev.luaCmp = 5 end) }
    say("float after", r)
    floatDone = true
end)

-- ---- the recycling grid --------------------------------------------------------------------
local gridDone = false
local function makeGrid(name, rows)
    local view, vrt = box(name, root, -200, 0, 200, 400)
    local sr = view:AddComponent(ScrollRect)
    local content, crt = box("Content", view, 0, 0, 0, 0)
    sr.content = crt
    sr.horizontal = false
    local cell, cellRt = box("Cell", nil, 200, 50, 200, 50)
    cellRt.anchorMin = Vec2.New(0.5, 1)
    cellRt.anchorMax = Vec2.New(0.5, 1)
    local grid = view:AddComponent(typeof("UIWrapGrid"))
    grid.gridHeight = 50
    grid.itemPrefab = cell
    grid.itemCacheSize = 12
    grid.addItemPerFrame = -1
    grid.realCount = rows
    return grid, view, crt, cell
end
local function shown(crt)
    local n = 0
    for i = 0, crt.childCount - 1 do
        if crt:GetChild(i).sceneObject.activeSelf then n = n + 1 end
    end
    return n
end
coroutine.start(function()
    local grid, view, crt, cell = makeGrid("Grid", 100)
    steps(2)
    local r = { grid.viewEnd, grid.itemCount }
    -- Huge, negative and wrong numbers.
    r[#r + 1] = ok(function() grid:Insert(0, 2147483647) end)
    r[#r + 1] = grid.realCount
    r[#r + 1] = ok(function() grid:Insert(0, 5) end)
    r[#r + 1] = grid.realCount
    crt.anchoredPosition = Vec2.New(0, 5000)
    steps(3)
    r[#r + 1] = grid.viewEnd
    r[#r + 1] = ok(function() grid:Remove(-1000000000, 1000000000) end)
    r[#r + 1] = ok(function() grid:AlignItem(2147483647, true) end)
    r[#r + 1] = ok(function() grid:AlignItem(-100, true) end)
    r[#r + 1] = ok(function() grid.realCount = -5 end)
    r[#r + 1] = grid.realCount
    r[#r + 1] = ok(function() grid.realCount = 1e12 end)
    r[#r + 1] = grid.realCount
    r[#r + 1] = ok(function() grid.realCount = 0 / 0 end)
    r[#r + 1] = grid.realCount
    r[#r + 1] = ok(function() grid.gridHeight = 0 / 0 end)
    steps(2)
    r[#r + 1] = ok(function() grid.gridHeight = math.huge end)
    steps(2)
    r[#r + 1] = ok(function() grid.gridHeight = 0 end)
    steps(2)
    r[#r + 1] = ok(function() grid.gridHeight = -50 end)
    r[#r + 1] = ok(function() grid.gridCountPerLine = -4 end)
    r[#r + 1] = ok(function() grid.itemCacheSize = -3 end)
    steps(2)
    r[#r + 1] = ok(function() grid.itemCacheSize = 0 end)
    steps(2)
    grid.gridHeight = 50
    grid.itemCacheSize = 12
    grid.realCount = 100
    crt.anchoredPosition = Vec2.New(0, 0)
    steps(3)
    r[#r + 1] = grid.viewEnd
    r[#r + 1] = shown(crt)
    say("grid numbers", r)

    -- Wrong kinds and counts.
    r = {}
    for _, fn in ipairs({
        function() grid:Insert() end,
        function() grid:Insert(1, 2, 3) end,
        function() grid:Remove(nil) end,
        function() grid:AlignItem() end,
        function() grid:GetItem("x") end,
        function() grid.itemPrefab = grid end,
        function() grid.holder = 5 end,
        function() grid.holder = nil end,
        function() UIWrapGrid.Reset(nil) end,
        function() UIWrapGrid.Reset(view) end,
        function() grid:OnBeginDrag(nil) end,
        function() grid.orginAlign = UIWrapGrid.Align.Tail end,
    }) do r[#r + 1] = ok(fn) end
    say("grid kinds", r)

    -- Torn down under the grid: the template, the content, the scroll view; then Dispose.
    r = {}
    local item = grid:GetItem(0)
    EngineObject.DestroyImmediate(cell)
    grid.realCount = 300
    crt.anchoredPosition = Vec2.New(0, 3000)
    steps(3)
    r[#r + 1] = ok(function() return grid.viewEnd end)
    EngineObject.DestroyImmediate(crt.sceneObject)
    steps(2)
    r[#r + 1] = ok(function() grid:Reset() end)
    steps(2)
    r[#r + 1] = ok(function() return item.name end)
    EngineObject.DestroyImmediate(view:GetComponent(ScrollRect))
    r[#r + 1] = ok(function() grid:Reset() end)
    steps(2)
    r[#r + 1] = tostring(grid.enabled)
    grid:Dispose()
    r[#r + 1] = ok(function() grid:InitAllItem() grid:Insert(0, 3) grid:Remove(0, 1) grid:AlignItem(1, true) end)
    steps(2)
    say("grid torn", r)

    -- A grid Lua no longer references, after a full collection; then one destroyed while a
    -- script still holds it.
    r = {}
    do makeGrid("Dropped", 50) end
    gc()
    steps(3)
    local found = SceneObject.Find("Dropped")
    local g2 = found and found:GetComponent(typeof("UIWrapGrid"))
    r[#r + 1] = tostring(g2 ~= nil)
    r[#r + 1] = g2 and g2.viewEnd or -1
    g2 = nil
    found = nil
    gc()
    EngineObject.DestroyImmediate(SceneObject.Find("Dropped"))
    gc()
    steps(2)
    r[#r + 1] = ok(function() return grid.viewEnd end)
    EngineObject.DestroyImmediate(view)
    r[#r + 1] = ok(function() return grid.viewEnd end)
    r[#r + 1] = ok(function() grid:Insert(0, 1) end)
    say("grid dropped", r)
    gridDone = true
end)

-- ---- module-table objects ------------------------------------------------------------------
local modulesDone = false
coroutine.start(function()
    while not gridDone do coroutine.step() end
    local r = {}
    local a = EngineObject.Instantiate(AssetManager.LoadPrefab("Pair"))
    local b = EngineObject.Instantiate(AssetManager.LoadPrefab("Pair"))
    steps(2)
    r[#r + 1] = table.concat(pair.heard, ",")
    pair.heard = {}
    -- An update that destroys its own object's hook, then its own module object, then the
    -- other object whole.
    pair.act = function() EngineObject.DestroyImmediate(a:GetCmp("LuaObjectUpdate")) end
    steps(2)
    pair.act = function() EngineObject.DestroyImmediate(b:GetCmp("LuaGameObject")) end
    steps(2)
    r[#r + 1] = table.concat(pair.heard, ",")
    -- b's hook has no module object left (an error each frame): b goes.
    EngineObject.DestroyImmediate(b)
    -- An update that disables and re-enables its own module object, then deactivates it; then
    -- one that destroys another object whole.
    local c = EngineObject.Instantiate(AssetManager.LoadPrefab("Pair"))
    steps(2)
    pair.heard = {}
    pair.act = function()
        local cmp = c:GetCmp("LuaGameObject")
        cmp.enabled = false
        cmp.enabled = true
        c:SetActive(false)
    end
    steps(2)
    r[#r + 1] = table.concat(pair.heard, ",")
    pair.heard = {}
    c:SetActive(true)
    steps(1)
    pair.heard = {}
    pair.act = function() EngineObject.DestroyImmediate(a) end
    steps(2)
    r[#r + 1] = table.concat(pair.heard, ",")
    -- The module table replaced and collected: the objects keep their bound table.
    local before = pair.updates
    local keep = pair
    pair = nil
    gc()
    steps(2)
    r[#r + 1] = tostring(keep.updates > before)
    pair = keep
    -- Destroyed while being bound; a script that fails to load; a hook calling a missing
    -- global.
    EngineObject.Instantiate(AssetManager.LoadPrefab("Waker"))
    steps(2)
    r[#r + 1] = table.concat(waker.heard, ",")
    local before = caught
    local bad = EngineObject.Instantiate(AssetManager.LoadPrefab("Bad"))
    steps(3)
    r[#r + 1] = tostring(caught > before)
    EngineObject.DestroyImmediate(bad)
    -- Torn down from inside the destroy occasions: re-enabled while it is being destroyed,
    -- and two objects each destroying the other.
    local d = EngineObject.Instantiate(AssetManager.LoadPrefab("Pair"))
    local e = EngineObject.Instantiate(AssetManager.LoadPrefab("Pair"))
    steps(2)
    pair.heard = {}
    pair.onDisable = function() d:GetCmp("LuaGameObject").enabled = true end
    EngineObject.DestroyImmediate(d)
    r[#r + 1] = table.concat(pair.heard, ",")
    pair.heard = {}
    local f = EngineObject.Instantiate(AssetManager.LoadPrefab("Pair"))
    steps(2)
    pair.heard = {}
    pair.onDestroy = function()
        pair.onDestroy = function() EngineObject.DestroyImmediate(e) end
        EngineObject.DestroyImmediate(f)
    end
    EngineObject.DestroyImmediate(e)
    steps(2)
    r[#r + 1] = table.concat(pair.heard, ",")
    -- Reached after destruction and a collection.
    local cmp = c:GetCmp("LuaGameObject")
    EngineObject.DestroyImmediate(c)
    gc()
    r[#r + 1] = ok(function() return cmp.enabled end)
    r[#r + 1] = ok(function() cmp.enabled = true end)
    say("modules", r)
    modulesDone = true
end)

-- ---- the scripts' audio player -------------------------------------------------------------
coroutine.start(function()
    while not modulesDone or not floatDone do coroutine.step() end
    local clip = "soe_review_click"
    local r = {}
    AudioMgr.Mute(true)
    -- Volumes that are no numbers or far out of range.
    r[#r + 1] = ok(AudioMgr.PlayBGM, clip, 0 / 0, true)
    r[#r + 1] = ok(AudioMgr.PlayBGM, clip, 1e30, true)
    r[#r + 1] = ok(AudioMgr.PlayBGM, clip, -5, true)
    r[#r + 1] = ok(AudioMgr.PlayAudio, clip, 0 / 0, false)
    r[#r + 1] = ok(AudioMgr.PlayAudioEffect, clip, math.huge)
    r[#r + 1] = ok(AudioMgr.GetAudioEffectLoop, clip, -math.huge)
    -- Music switched inside its fades, every frame, with a stop in between.
    AudioMgr.PlayBGM(clip, 1, true)
    for i = 1, 10 do
        AudioMgr.PlayBGM(clip, 0.5, i % 2 == 0)
        if i == 5 then AudioMgr.StopBGM() end
        coroutine.step()
    end
    coroutine.wait(0.6)
    local mgr = SceneObject.Find("Main"):GetComponent("AudioMgr")
    -- A switch while time stands still waits; then it finishes.
    Time.timeScale = 0
    AudioMgr.PlayBGM(clip, 0.8, false)
    steps(5)
    Time.timeScale = 1
    coroutine.wait(0.6)
    -- Loops: stopped twice, destroyed while fading, released after Lua dropped them.
    local loop = AudioMgr.GetAudioEffectLoop(clip, 1)
    AudioMgr.PlayAudio(loop)
    AudioMgr.StopAudioEffectLoop(loop)
    AudioMgr.StopAudioEffectLoop(loop)
    steps(2)
    EngineObject.DestroyImmediate(loop)
    coroutine.wait(0.4)
    r[#r + 1] = ok(AudioMgr.StopAudioEffectLoop, loop)
    r[#r + 1] = tostring(AudioMgr.GetAudioEffectLoop() ~= nil)
    for _ = 1, 20 do AudioMgr.PlayAudio(clip, false) end
    gc()
    coroutine.wait(0.5)
    local played = AudioMgr.PlayAudio(clip, false)
    r[#r + 1] = tostring(played ~= nil)
    r[#r + 1] = ok(function() mgr.volumeScale = 0 / 0 end)
    r[#r + 1] = mgr.volumeScale
    r[#r + 1] = ok(function() mgr.volumeScale = -3 end)
    r[#r + 1] = mgr.volumeScale
    r[#r + 1] = ok(AudioMgr.Mute)
    r[#r + 1] = ok(AudioMgr.PlayBGM, nil, true)
    r[#r + 1] = ok(AudioMgr.PlayAudio, played, nil, false)
    say("audio", r)
    TLog("review_game: caught " .. tostring(caught > 0))
    TLog("review_game: done")
    Player.Quit(0)
end)
