-- Bundle sprites used from coroutines: names set through the graphic variables, a loader asked
-- for a bundle the game does not have, the test switch, bad arguments and destroyed objects;
-- then a normal quit.
Game = { OnCatchLuaException = function(message) TLog("bundle_sprites: caught " .. tostring(message)) end }

local function fails(fn)
    local ok = pcall(fn)
    return not ok
end

coroutine.start(function()
    local root = SceneObject.New("Canvas")
    root:AddComponent(RectTransform)
    root:AddComponent(Canvas)
    local go = SceneObject.New("avatar")
    go:AddComponent(RectTransform):SetParent(root.transform, false)
    local sprite = go:AddComponent("UISprite")
    local loader = go:GetComponent("UISpriteLoader")
    local graphic = go:GetComponent("Graphic")
    local reports = 0
    loader.onAssetLoad = function(l) reports = reports + 1 end
    graphic.spriteName = "face"
    graphic.abName = "no_such_bundle"
    coroutine.wait(0.2)
    TLog(string.format("bundle_sprites: loader %s, reports %d, sprite %s, same object %s", loader.abName, reports,
        tostring(sprite.sprite), tostring(go.UISprite == sprite and loader.UISprite == sprite)))

    -- a failing callback is logged and the loads go on
    loader.onAssetLoad = function(l) error("a failing callback") end
    loader:Reset("another_missing")
    coroutine.step()
    UISpriteLoader.isTest = true
    graphic.abName = "skipped"
    local skipped = loader.abName
    UISpriteLoader.isTest = false
    coroutine.step()
    TLog(string.format("bundle_sprites: after a failing callback %s, test switch kept %s loading %s", loader.abName,
        skipped, tostring(loader.isDone)))

    local label = SceneObject.New("label"):AddComponent(Text)
    local bad = 0
    for _, fn in ipairs({
        function() return label.abName end,
        function() label.spriteName = "x" end,
        function() label.packable = true end,
        function() graphic.packable = 1 end,
        function() sprite:UpdateAtlasSprite(3) end,
        function() loader:Load() end,
        function() UISpriteLoader.LoadAsync() end,
        function() return SceneObject.UISprite end,
    }) do
        if fails(fn) then bad = bad + 1 end
    end
    TLog("bundle_sprites: bad arguments refused " .. bad .. ", a plain object's loader " ..
        tostring(UISpriteLoader.LoadAsync(label, "x")))

    SceneObject.Destroy(go)
    coroutine.step()
    coroutine.step()
    local dead = 0
    for _, fn in ipairs({
        function() return graphic.abName end,
        function() sprite.spriteName = "x" end,
        function() loader:Load("x") end,
        function() return loader.isDone end,
        function() sprite:UpdateAtlasSprite() end,
    }) do
        if fails(fn) then dead = dead + 1 end
    end
    TLog("bundle_sprites: destroyed objects refused " .. dead .. ", the UISprite of a new object " ..
        tostring(SceneObject.New("empty").UISprite))
    TLog("bundle_sprites: done")
    Player.Quit(0)
end)
