-- Two Lua buttons on the Start scene's canvas bound to the demo screen's table: a click button
-- (handlers by name, the button itself as the transfer object and a parameter; its click damps
-- it through EF) and a drag button (a function for the movement). The input file (input.txt)
-- clicks the first once and twice and drags the second; each handler logs what it received.
local M = {}

local function Names(...)
    local out = {}
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        out[#out + 1] = type(v) == "table" and "screen" or (type(v) == "userdata" and v.name) or tostring(v)
    end
    return table.concat(out, ", ")
end

local function Box(canvas, name, x, y, color, kind)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    rt:SetParent(canvas.transform, false)
    rt.sizeDelta = Vec2.New(120, 50)
    rt.localPosition = Vec3.New(x, y, 0)
    go:AddComponent(Image).color = color
    return go:AddComponent(kind)
end

-- screen: the screen's table; cmp: its LuaCmp.
function M.attach(screen, cmp)
    local canvas = SceneObject.Find("Canvas")
    if not canvas then return end
    canvas:AddComponent(GraphicRaycaster)
    if not EventSystem.current then SceneObject.New("EventSystem"):AddComponent(EventSystem) end

    local click = Box(canvas, "ClickButton", 450, -250, Color.New(0.95, 0.75, 0.3, 1), "LuaButtonCom")
    local drag = Box(canvas, "DragButton", 450, -150, Color.New(0.5, 0.85, 0.6, 1), "LuaButtonDrag")
    click.luaCmp = cmp
    drag.luaCmp = cmp

    function screen:OnDemoClick(...)
        TLog("demo: click button Click with (" .. Names(self, ...) .. ")")
        EF.Damp(click, Vec3.New(0, 300, 0), 1)
        TLog("demo: EF damps the click button: " .. tostring(EF.DampIsPlaying(click)))
    end
    function screen:OnDemoDoubleClick(...)
        TLog("demo: click button DoubleClick with (" .. Names(self, ...) .. ")")
    end
    function screen:OnDemoBeginDrag(...) TLog("demo: drag button BeginDrag with (" .. Names(self, ...) .. ")") end
    function screen:OnDemoEndDrag(...) TLog("demo: drag button EndDrag with (" .. Names(self, ...) .. ")") end
    click:SetClick("OnDemoClick", "demo")
    click:SetDoubleClick("OnDemoDoubleClick")
    click:SetPress(function(...) TLog("demo: click button Press with (" .. Names(...) .. ")") end)
    click.transferSelf = true
    drag:SetBeginDrag("OnDemoBeginDrag")
    drag:SetDrag(function(_, v) TLog(string.format("demo: drag button Drag by (%g, %g)", v.x, v.y)) end)
    drag:SetEndDrag("OnDemoEndDrag")
end

return M
