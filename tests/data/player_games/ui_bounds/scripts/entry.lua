-- UIMath used from a coroutine: bounds of graphics on a canvas, springs frame by frame, bad
-- arguments and destroyed objects; then a normal quit.
Game = { OnCatchLuaException = function() end }

local function Box(name, parent, w, h, x, y, graphic)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    rt:SetParent(parent, false)
    rt.sizeDelta = Vec2.New(w, h)
    rt.anchoredPosition = Vec2.New(x, y)
    if graphic then go:AddComponent(RawImage) end
    return go
end

coroutine.start(function()
    local canvas = SceneObject.New("Canvas")
    canvas:AddComponent(RectTransform)
    canvas:AddComponent(Canvas)
    local panel = Box("panel", canvas.transform, 100, 40, 0, 0, true)
    local child = Box("child", panel.transform, 20, 20, 70, 0, true)
    coroutine.step()
    local r = UIMath.CalculateUIRect(panel.transform)
    TLog(string.format("ui_bounds: panel %g %g %g %g", r.x, r.y, r.width, r.height))
    child:SetActive(false)
    local hidden = UIMath.CalculateUIRect(panel.transform).width
    local counted = UIMath.CalculateUIRect(panel.transform, true, true).width
    local there = UIMath.CalculateUIRect(canvas.transform, child.transform).width
    TLog("ui_bounds: inactive " .. hidden .. " " .. counted .. " " .. there)

    -- A spring stepped by each frame's time reaches its target only in the limit.
    local v = Vec2.New(0, 0)
    for _ = 1, 30 do
        v = UIMath.SpringLerp(v, Vec2.New(50, 0), 9, Time.unscaledDeltaTime)
        coroutine.step()
    end
    local f = UIMath.SpringLerp(9, 0.01)
    TLog(string.format("ui_bounds: spring %.2f factor %.3f", v.x, f))

    local oks = {}
    for _, args in ipairs({ {"a", 1, 2, 3}, {1, 2, 3}, {Vec2.New(0, 0), Vec3.New(1, 1, 1), 1, 1}, {} }) do
        oks[#oks + 1] = tostring(pcall(UIMath.SpringLerp, unpack(args)))
    end
    oks[#oks + 1] = tostring(pcall(UIMath.CalculateUIRect, panel.transform, "x", true))
    oks[#oks + 1] = tostring(pcall(UIMath.CalculateUIRect, 5))
    TLog("ui_bounds: arguments " .. table.concat(oks, " "))

    local keep = panel.transform
    SceneObject.Destroy(panel)
    coroutine.step()
    local okGone, gone = pcall(UIMath.CalculateUIRect, keep)
    local okNil, none = pcall(UIMath.CalculateUIRect, nil)
    TLog(string.format("ui_bounds: destroyed %s %s %s %s", tostring(okGone), tostring(gone and gone.width),
        tostring(okNil), tostring(none and none.width)))
    TLog("ui_bounds: done")
    Player.Quit(0)
end)
