-- Lua buttons clicked and dragged by a replayed input file (input.txt beside this folder): a
-- screen table receives the handlers by name and by function, with and without a transfer object
-- and a parameter; bad arguments; the screen's component and a button destroyed.
Game = { OnCatchLuaException = function() end }
local function say(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    TLog("button_game: " .. table.concat(parts, " "))
end

local root = SceneObject.New("Canvas")
root:AddComponent(RectTransform)
root:AddComponent(Canvas)
root:AddComponent(GraphicRaycaster)
local function button(name, x, kind)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    rt:SetParent(root.transform, false)
    rt.sizeDelta = Vec2.New(100, 50)
    rt.localPosition = Vec3.New(x, 0, 0)
    go:AddComponent(Image)
    return go:AddComponent(kind)
end
local click = button("click", 0, "LuaButtonCom")
local drag = button("drag", -200, "LuaButtonDrag")
SceneObject.New("EventSystem"):AddComponent(EventSystem)

local screen = {}
local function shape(...)
    local out = {}
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        out[#out + 1] = v == screen and "screen" or (type(v) == "userdata" and v == click and "click") or tostring(v)
    end
    return table.concat(out, ",")
end
function screen:OnClick(...) say("OnClick", shape(self, ...)) end
function screen:OnDouble(...) say("OnDouble", shape(self, ...)) end
function screen:OnBegin(...) say("OnBegin", shape(self, ...)) end
function screen:OnEnd(...) say("OnEnd", shape(self, ...)) end
local cmp = SceneObject.New("Screen"):AddComponent("LuaCmp")
cmp.luaTable = screen
click.luaCmp = cmp
drag.luaCmp = cmp
click:SetClick("OnClick")
click:SetDoubleClick("OnDouble", "twice")
click.transferSelf = true
click:SetPress(function(...) say("press", shape(...)) end)
drag:SetBeginDrag("OnBegin")
drag:SetDrag(function(_, v) say("drag", string.format("%.0f %.0f", v.x, v.y)) end)
drag:SetEndDrag("OnEnd")

coroutine.start(function()
    while Time.frameCount < 35 do coroutine.step() end
    local function err(fn)
        local ok, e = pcall(fn)
        return ok and "ok" or (string.match(tostring(e), "invalid arguments to method: [%w%._]+") or
            string.match(tostring(e), "the event %[%w+%] not support for %w+") or
            string.match(tostring(e), "bad argument #%d") or tostring(e))
    end
    say("bad", err(function() click:SetClick() end), err(function() click:Drag(Vec2.New(1, 1)) end),
        err(function() drag:Click() end), err(function() click:Press("yes") end),
        err(function() click.transfer = nil end), err(function() click.isEnabled = "no" end),
        err(function() click.luaCmp = root end), err(function() click:ClearEvent(1) end),
        err(function() click.color = "red" end))
    say("variables", click.isEnabled, click.color ~= nil, click.uiBtn, click.label, click.text, click.textColor,
        click.param, click.transferSelf)

    -- The screen's component goes: the names no longer serve, the press function still does.
    SceneObject.Destroy(cmp.sceneObject)
    while Time.frameCount < 50 do coroutine.step() end
    click:Click()
    SceneObject.Destroy(click.sceneObject)
    coroutine.step()
    say("destroyed", err(function() click:Click() end), err(function() return click.isEnabled end),
        err(function() click:SetClick(print) end))
    say("done")
    Player.Quit(0)
end)
