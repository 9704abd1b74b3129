-- Packable raw images used from a coroutine: two images sharing a page, packing turned off, the
-- uv rect and native size, bad arguments, a destroyed texture and destroyed widgets; then a
-- normal quit.
Game = { OnCatchLuaException = function(message) TLog("packable_images: caught " .. tostring(message)) end }

local function fails(fn)
    local ok = pcall(fn)
    return not ok
end

coroutine.start(function()
    local root = SceneObject.New("Canvas")
    root:AddComponent(RectTransform)
    root:AddComponent(Canvas)
    local function raw(name, w, h)
        local go = SceneObject.New(name)
        local rt = go:AddComponent(RectTransform)
        rt:SetParent(root.transform, false)
        rt.sizeDelta = Vec2.New(w, h)
        return go:AddComponent("UIRawImage")
    end
    local a = raw("a", 32, 32)
    local b = raw("b", 32, 32)
    local tex = RenderTexture.New(64, 48)
    a.texture = tex
    b.texture = tex
    a.packable = true
    b.packable = true
    coroutine.step()
    local page = a.mainTexture
    TLog(string.format("packable_images: one page %s, own texture kept %s, drawn %s", tostring(page ~= tex and
        page == b.mainTexture), tostring(a.texture == tex), tostring(a.canvasRenderer.meshVersion > 0)))

    a.packable = false
    a.uvRect = Rect.New(0.25, 0, 0.5, 1)
    a:SetNativeSize()
    coroutine.step()
    local size = a.sceneObject:GetComponent(RectTransform).sizeDelta
    TLog(string.format("packable_images: unpacked %s, native %g x %g", tostring(a.mainTexture == tex), size.x, size.y))

    local bad = 0
    for _, fn in ipairs({
        function() a.packable = "yes" end,
        function() a.texture = root end,
        function() a.uvRect = 3 end,
        function() a:SetNativeSize(1) end,
        function() a.mainTexture = tex end,
        function() UIRawImage.SetNativeSize(root) end,
    }) do
        if fails(fn) then bad = bad + 1 end
    end
    TLog("packable_images: bad arguments refused " .. bad)

    -- the texture goes: the unpacked image falls back to plain white, the packed one keeps its page
    EngineObject.Destroy(tex)
    coroutine.step()
    a:SetAllDirty()
    b:SetAllDirty()
    coroutine.step()
    TLog(string.format("packable_images: texture gone, %s %s", a.mainTexture.name, tostring(b.mainTexture ~= nil)))

    SceneObject.Destroy(root)
    coroutine.step()
    coroutine.step()
    local dead = 0
    for _, fn in ipairs({
        function() return a.packable end,
        function() b.packable = false end,
        function() b:SetNativeSize() end,
        function() return b.uvRect end,
    }) do
        if fails(fn) then dead = dead + 1 end
    end
    TLog("packable_images: destroyed widgets refused " .. dead)
    TLog("packable_images: done")
    Player.Quit(0)
end)
