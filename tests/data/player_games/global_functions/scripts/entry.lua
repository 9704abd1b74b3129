-- Controls bound to global functions by dotted name, tutorial anchors, a page button and a drag
-- helper used from a coroutine: names that are no functions, bad arguments, destroyed objects;
-- then a normal quit.
Game = { OnCatchLuaException = function(message) TLog("global_functions: caught " .. tostring(message)) end }

local got = {}
Tutorial = { Point = function(tr, sn, typ) got[#got + 1] = tr.sceneObject.name .. ":" .. sn .. ":" .. tostring(typ) end }
GameTool = { GoToPage = function(name) got[#got + 1] = "page " .. name end }
NotAFunction = { Here = 5 }

local function fails(fn)
    local ok = pcall(fn)
    return not ok
end

local function node(name, parent)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    if parent then rt:SetParent(parent.transform, false) end
    return go, rt
end

coroutine.start(function()
    local root = node("Canvas")
    root:AddComponent(Canvas)

    -- An anchor made from Lua with its settings before it wakes: it calls at once.
    local pin = node("Pin", root)
    pin:SetActive(false)
    local anchor = pin:AddComponent("GuideObject")
    anchor.Sn = "3,4"
    anchor.Func = "Tutorial.Point"
    anchor.Typ = GuideObject.GuideType.CityBattle
    pin:SetActive(true)
    coroutine.step()
    GuideObject.CheckObject(4, GuideObject.GuideType.CityBattle)
    GuideObject.CheckObject("3", GuideObject.GuideType.Battle)
    anchor.Func = "NotAFunction.Here"
    GuideObject.CheckObject("3", GuideObject.GuideType.CityBattle)
    anchor.Func = "os.exit"  -- a path of table lookups, never run as code
    anchor.Func = "Tutorial.Point(); os.exit()"
    GuideObject.CheckObject("3", GuideObject.GuideType.CityBattle)
    TLog("global_functions: anchors " .. table.concat(got, " "))

    -- A button whose function is named after its creation, and one named in time.
    local late = node("Late", root)
    late:AddComponent(Button)
    local lateCall = late:AddComponent("CallLuaFunction")
    lateCall.typ = CallLuaFunction.Comp.Button
    lateCall.onClick = "Tutorial.Point"
    lateCall:Call("Tutorial.Point", "direct")
    lateCall:Call("NotAFunction.Here")
    lateCall:Call("Nothing.At.All", 1)
    TLog("global_functions: direct call " .. tostring(got[#got]))

    -- The page button: the first clicks of the run fall inside the interval after its start.
    local page = node("BagPage", root):AddComponent("GoToPage")
    page.mClickInterval = 0
    page:Open()
    TLog("global_functions: page " .. tostring(got[#got]) .. ", winName " .. page.winName)

    local panelParent = node("Frame", root)
    panelParent:GetComponent(RectTransform).sizeDelta = Vec2.New(400, 300)
    local panel, prt = node("Panel", panelParent)
    prt.sizeDelta = Vec2.New(100, 100)
    local drag = panel:AddComponent("DragBase")
    local v = drag:LimitPos(Vec3.New(1, 2, 3))
    TLog(string.format("global_functions: LimitPos without targets %g %g %g, LuaEventTrigger %s, GetLocalCorners %s", v.x,
        v.y, v.z, tostring(LuaEventTrigger), tostring(LuaButton and LuaButton.GetLocalCorners)))

    local bad = 0
    for _, fn in ipairs({
        function() lateCall:Call() end,
        function() lateCall:Call(1, 2, 3, 4) end,
        function() lateCall.typ = "Button" end,
        function() GuideObject.CheckObject() end,
        function() GuideObject.CheckObject({}, 1) end,
        function() GoToPage.Open(drag) end,
        function() drag:LimitPos("x") end,
        function() DragBase.LimitPos(page) end,
        function() drag:OnBeginDrag(nil) end,
    }) do
        if fails(fn) then bad = bad + 1 end
    end
    TLog("global_functions: bad arguments refused " .. bad)

    SceneObject.Destroy(root)
    coroutine.step()
    coroutine.step()
    local before = #got
    GuideObject.CheckObject(4, GuideObject.GuideType.CityBattle)
    local dead = 0
    for _, fn in ipairs({
        function() lateCall:Call("Tutorial.Point") end,
        function() return anchor.Sn end,
        function() page:Open() end,
        function() drag:LimitPos() end,
    }) do
        if fails(fn) then dead = dead + 1 end
    end
    TLog("global_functions: destroyed objects refused " .. dead .. ", destroyed anchors called " .. (#got - before))
    TLog("global_functions: done")
    Player.Quit(0)
end)
