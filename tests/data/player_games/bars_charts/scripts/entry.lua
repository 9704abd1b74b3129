-- Repeat bars and radar charts used from a coroutine: settings and their clamps, values, a
-- bundle the game does not have, bad arguments and destroyed objects; then a normal quit.
Game = { OnCatchLuaException = function(message) TLog("bars_charts: caught " .. tostring(message)) end }

local function fails(fn)
    local ok = pcall(fn)
    return not ok
end

coroutine.start(function()
    local root = SceneObject.New("Canvas")
    root:AddComponent(RectTransform)
    root:AddComponent(Canvas)
    local function widget(name, class)
        local go = SceneObject.New(name)
        go:AddComponent(RectTransform):SetParent(root.transform, false)
        return go:AddComponent(class)
    end
    local bar = widget("bar", "UIRepeatNew")
    local chart = widget("chart", "UIChartNew")
    bar.size = Vec2.New(20, 20)
    bar.padding = 4
    bar.total = 5
    bar.count = 3
    bar.extend = 5
    bar.frontSpriteName = "star"
    bar.abName = "no_such_bundle"
    chart.count = 6
    chart:SetValues({1, 0.5, 2})
    chart.abName = "no_such_bundle"
    chart.spriteName = "web"
    coroutine.step()
    local rect = bar.sceneObject:GetComponent(RectTransform).rect
    TLog(string.format("bars_charts: bar %d/%d/%d %g x %g, chart %d values, last %g, sprites %s %s", bar.count,
        bar.extend, bar.total, rect.width, rect.height, #chart.values, chart.values[6], tostring(bar.FrontSprite),
        tostring(chart.sp)))

    local bad = 0
    for _, fn in ipairs({
        function() bar.count = "three" end,
        function() bar.size = 3 end,
        function() bar:UpdateAtlasSprite(1) end,
        function() chart:SetValues(5) end,
        function() chart:SetValue("a", 1) end,
        function() chart.values = {} end,
        function() UIChartNew.GetValue(bar, 0) end,
    }) do
        if fails(fn) then bad = bad + 1 end
    end
    TLog("bars_charts: bad arguments refused " .. bad)

    SceneObject.Destroy(root)
    coroutine.step()
    coroutine.step()
    local dead = 0
    for _, fn in ipairs({
        function() return bar.count end,
        function() bar:SetNativeSize() end,
        function() chart:SetValue(0, 1) end,
        function() return chart.count end,
    }) do
        if fails(fn) then dead = dead + 1 end
    end
    TLog("bars_charts: destroyed objects refused " .. dead)
    TLog("bars_charts: done")
    Player.Quit(0)
end)
