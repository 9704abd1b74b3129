-- A floating window driven from a coroutine and by replayed input (input.txt beside this
-- folder): its published settings, drawing order and alpha, presses inside and outside it, a
-- refresh button with a cool-down, bad arguments, and the window destroyed under its buttons.
Game = { OnCatchLuaException = function() end }
local function say(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    TLog("window_game: " .. table.concat(parts, " "))
end

local root = SceneObject.New("Canvas")
root:AddComponent(RectTransform)
root:AddComponent(Canvas)
root:AddComponent(GraphicRaycaster)
SceneObject.New("EventSystem"):AddComponent(EventSystem)
local function box(name, parent, x, y, w, h)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    rt:SetParent(parent.transform, false)
    rt.sizeDelta = Vec2.New(w, h)
    rt.localPosition = Vec3.New(x, y, 0)
    go:AddComponent(Image)
    return go
end
-- Presses reach the global press only when something takes them: buttons that log.
local backdrop = box("Backdrop", root, 0, 0, 800, 600):AddComponent("LuaButtonCom")
backdrop:SetPress(function(down) if down then say("press backdrop") end end)
local popup = box("Popup", root, 0, 0, 300, 200)
local inner = box("Inner", popup, -80, 40, 100, 50):AddComponent("LuaButtonCom")
inner:SetPress(function(down) if down then say("press inner") end end)
local win = popup:AddComponent("LuaWin")
local refresh = box("Refresh", popup, 80, -50, 80, 40):AddComponent("WinButton")
local close = box("Close", root, -300, -250, 80, 40):AddComponent("WinButton")

local exits, refreshes = 0, 0
local screen = {}
function screen:Exit() exits = exits + 1 say("Exit", exits) end
function screen:Refresh() refreshes = refreshes + 1 say("Refresh", refreshes) end
LuaCmp.Init(function(t, c)
    if rawget(t, "__in") then return end
    rawset(t, "__in", true)
    c.luaTable = t
    rawset(t, "__in", nil)
end, nil, nil, nil)

win.isFloat = true  -- listening, but nothing is bound yet
refresh.win = win
refresh.action = WinButton.Action.Refresh
refresh.refreshCd = 2
close.win = win
close.action = WinButton.Action.Close

local function err(fn)
    local ok, e = pcall(fn)
    if ok then return "ok" end
    e = tostring(e)
    return string.match(e, "bad argument #%d") or string.match(e, "attempt to index %w+ on a nil value") or
        string.match(e, "no overload[^\n]*") or string.match(e, "[%w ]+ expected") or e
end
local function waitFrame(n) while Time.frameCount < n do coroutine.step() end end

coroutine.start(function()
    waitFrame(20)
    win.luaTable = screen
    say("published", screen.mAutoHide, screen.mIsFloat, screen.mFloatLower, screen.mMutex, screen.mSort,
        screen.mLifeTime, screen.mSizeStyle, tostring(screen.mRect), screen.mAnima)
    say("depth without a canvas", win.depth)
    popup:AddComponent(Canvas)
    win.depth = 3
    win.alpha = 0.5
    say("depth", win.depth, "alpha", win.alpha, "panel", win.panel ~= nil, win.panel.overrideSorting)

    waitFrame(60)
    say("bad", err(function() win.depth = "deep" end), err(function() win.bounds = 5 end),
        err(function() win.anima = win end), err(function() win.isFloat = nil end),
        err(function() win.mutex = {} end), err(function() refresh.refreshCd = "soon" end),
        err(function() return LuaWin.depth end))
    win.mutex = 2.9
    win.sizeStyle = 7
    say("variables", win.mutex, win.sizeStyle, win.lifeTime, win.isFloat)

    waitFrame(65)
    win.isFloat = false
    waitFrame(75)
    win.isFloat = true
    SceneObject.Destroy(popup)
    waitFrame(85)
    say("destroyed", err(function() return win.depth end), err(function() win.isFloat = false end),
        err(function() return refresh.win end), err(function() return close.win end))
    waitFrame(100)
    say("done", exits, refreshes)
    Player.Quit(0)
end)
