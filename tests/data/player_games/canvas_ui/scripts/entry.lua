-- A game's use of the canvas core from a coroutine: a camera, a canvas and widgets made from
-- Lua, bad arguments, and objects used after they were destroyed; then a normal quit.
Game = { OnCatchLuaException = function(message) TLog("canvas_ui: caught " .. tostring(message)) end }

local function fails(fn)
    local ok = pcall(fn)
    return not ok
end

coroutine.start(function()
    local eye = SceneObject.New("eye")
    eye.tag = "MainCamera"
    local cam = eye:AddComponent(Camera)
    cam.orthographic = true

    local root = SceneObject.New("Canvas")
    root:AddComponent(RectTransform)
    local canvas = root:AddComponent(Canvas)

    local function widget(name, class, w, h)
        local go = SceneObject.New(name)
        local rt = go:AddComponent(RectTransform)
        rt:SetParent(root.transform, false)
        rt.sizeDelta = Vec2.New(w, h)
        return go:AddComponent(class)
    end
    local img = widget("img", Image, 40, 20)
    local raw = widget("raw", RawImage, 16, 16)
    coroutine.step()
    TLog(string.format("canvas_ui: built %d %d", img.canvasRenderer.meshVersion, raw.canvasRenderer.meshVersion))

    -- bad arguments are Lua errors, nothing else
    local bad = 0
    for _, fn in ipairs({
        function() img.color = "red" end,
        function() img.type = {} end,
        function() img.sprite = cam end,
        function() raw.uvRect = 3 end,
        function() canvas.scaleFactor = -1 end,
        function() canvas.renderMode = "world" end,
        function() cam:WorldToScreenPoint("here") end,
        function() cam:ScreenPointToRay() end,
        function() Image.SetVerticesDirty(cam) end,
        function() RenderTexture.New(-5, 2) end,
    }) do
        if fails(fn) then bad = bad + 1 end
    end
    TLog("canvas_ui: bad arguments refused " .. bad)

    -- rebuild requests from a coroutine between frames
    img.color = Color.New(0, 1, 0, 1)
    img:SetAllDirty()
    coroutine.step()

    -- a group, a mask and a rect clip over the widgets; the player captures a frame of them
    local group = img.sceneObject:AddComponent(CanvasGroup)
    group.alpha = 0.5
    local mask = img.sceneObject:AddComponent(Mask)
    mask.showMaskGraphic = false
    raw.transform:SetParent(img.transform, false)
    raw.sceneObject:AddComponent(RectMask2D)
    canvas.sortingOrder = 2
    local clips = 0
    for _, fn in ipairs({
        function() group.alpha = "opaque" end,
        function() mask.showMaskGraphic = 1 end,
        function() canvas.sortingLayerName = {} end,
        function() SortingLayer.GetLayerValueFromID("Front") end,
    }) do
        if fails(fn) then clips = clips + 1 end
    end
    TLog("canvas_ui: clip arguments refused " .. clips)
    coroutine.step()
    coroutine.step()
    -- the mask's graphic goes while the mask and its child stay
    SceneObject.Destroy(img)
    coroutine.step()
    coroutine.step()
    TLog("canvas_ui: mask without its graphic " .. tostring(mask:MaskEnabled()))

    -- the canvas component goes away: the widgets stay, without a canvas
    SceneObject.Destroy(canvas)
    coroutine.step()
    coroutine.step()
    TLog("canvas_ui: canvas gone " .. tostring(raw.canvas == nil))

    -- destroyed widgets and cameras
    SceneObject.Destroy(mask.sceneObject)
    SceneObject.Destroy(eye)
    coroutine.step()
    coroutine.step()
    local dead = 0
    for _, fn in ipairs({
        function() return img.color end,
        function() img:SetNativeSize() end,
        function() return mask.showMaskGraphic end,
        function() return cam.pixelRect end,
        function() cam.depth = 3 end,
    }) do
        if fails(fn) then dead = dead + 1 end
    end
    TLog("canvas_ui: destroyed objects refused " .. dead .. ", main camera " .. tostring(Camera.main))
    local alive = pcall(function() return raw.texture end)
    TLog("canvas_ui: the clipped child went with the mask's object " .. tostring(not alive))
    coroutine.wait(0.05)
    TLog("canvas_ui: done")
    Player.Quit(0)
end)
