-- Graphic loads used from coroutines: loaders on a raw image, an image and a text widget, a
-- graphic of no accepted kind, bad argument counts and kinds, and graphics destroyed while their
-- loads wait; then a normal quit.
Game = { OnCatchLuaException = function(message) TLog("graphic_loads: caught " .. tostring(message)) end }

local function failure(fn)
    local ok, err = pcall(fn)
    if ok then return nil end
    return tostring(err)
end

coroutine.start(function()
    local root = SceneObject.New("Canvas")
    root:AddComponent(RectTransform)
    root:AddComponent(Canvas)
    local function widget(name, kind)
        local go = SceneObject.New(name)
        go:AddComponent(RectTransform):SetParent(root.transform, false)
        return go, go:AddComponent(kind)
    end
    local rawGo, raw = widget("raw", typeof("UIRawImage"))
    local _, image = widget("image", Image)
    local _, label = widget("label", Text)
    local _, chart = widget("chart", typeof("UIChartNew"))

    local loaders = {
        raw:LoadAsync("no_such_picture"),
        image:LoadAsync("no_such_sprite", true, false),
        label:LoadSync("no_such_font", true),
        chart:LoadMatAsync("no_such_material"),
    }
    coroutine.wait(0.7)
    TLog(string.format("graphic_loads: loaders %d, same on reload %s, plain graphic %s, texture %s",
        #loaders, tostring(raw:LoadAsync("no_such_picture", false, true, true) == loaders[1]),
        tostring(chart:LoadAsync("x")), tostring(raw.texture)))
    TLog("graphic_loads: spinner objects " .. rawGo.transform.childCount)

    local bad = 0
    for _, fn in ipairs({
        function() raw:LoadAsync() end,
        function() raw:LoadAsync("a", true, true, true, true) end,
        function() raw:LoadAsync("a", 1) end,
        function() raw:LoadSync("a", true, true) end,
        function() raw:LoadMatAsync() end,
        function() raw:LoadMatSync("a", "b") end,
        function() raw:UnLoad("x") end,
        function() Graphic.LoadAsync(rawGo, "a") end,
    }) do
        local err = failure(fn)
        if err and string.find(err, "invalid arguments to method: Graphic.", 1, true) then bad = bad + 1 end
    end
    TLog("graphic_loads: bad arguments refused " .. bad)

    -- A graphic destroyed while its load waits: the loader goes with it, nothing breaks.
    raw:LoadAsync("still_missing", false, true, true)
    SceneObject.Destroy(rawGo)
    coroutine.step()
    coroutine.step()
    local dead = 0
    for _, fn in ipairs({
        function() raw:LoadAsync("a") end,
        function() raw:LoadSync("a") end,
        function() raw:UnLoad() end,
        function() return loaders[1].enabled end,
    }) do
        if failure(fn) then dead = dead + 1 end
    end
    coroutine.wait(1)
    label:UnLoad()
    image:UnLoad()
    TLog("graphic_loads: destroyed objects refused " .. dead .. ", label loader kept " ..
        tostring(loaders[3] == label:LoadSync("no_such_font")))
    TLog("graphic_loads: done")
    Player.Quit(0)
end)
