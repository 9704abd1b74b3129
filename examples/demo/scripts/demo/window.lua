-- A floating window made from the DemoWindow template on the canvas (its script is
-- demo/notice.lua). The input file clicks its Refresh button twice within the 2 s cool-down
-- (one refresh) and then presses the backdrop button outside it, which closes it.
coroutine.start(function()
    while Time.frameCount < 95 do coroutine.step() end
    local canvas = SceneObject.Find("Canvas")
    local asset = AssetManager.LoadAsset("DemoWindow")
    local template = asset and asset:GetAsset(typeof("SceneObject"))
    if not canvas or not template then
        TLogError("demo: the window template DemoWindow or the canvas is missing")
        return
    end
    -- Presses reach the window's global press only when something takes them.
    local backdrop = SceneObject.New("WindowBackdrop")
    local rt = backdrop:AddComponent(RectTransform)
    rt:SetParent(canvas.transform, false)
    rt.sizeDelta = Vec2.New(100, 50)
    rt.localPosition = Vec3.New(150, 250, 0)
    backdrop:AddComponent(Image).color = Color.New(0.6, 0.6, 0.6, 1)
    backdrop:AddComponent("LuaButtonCom"):SetPress(function(down)
        if down then TLog("demo: window backdrop pressed") end
    end)

    local go = EngineObject.Instantiate(template)
    local wrt = go:GetComponent(RectTransform)
    wrt:SetParent(canvas.transform, false)
    -- Made at the root, its canvas was a root canvas sized to the screen: place it again.
    wrt.anchorMin = Vec2.New(0.5, 0.5)
    wrt.anchorMax = Vec2.New(0.5, 0.5)
    wrt.sizeDelta = Vec2.New(240, 120)
    wrt.anchoredPosition = Vec2.New(-100, 250)
    local win = go:GetCmp("LuaWin")
    local t = win.luaTable
    local keys = {}
    for _, k in ipairs({ "mAutoHide", "mIsFloat", "mFloatLower", "mIsFixed", "mIsBackLayer", "mNoCover", "mMutex",
        "mSort", "mLifeTime", "mSizeStyle", "mRect", "mAnima" }) do
        keys[#keys + 1] = k .. "=" .. tostring(rawget(t, k))
    end
    TLog("demo: notice window published " .. table.concat(keys, " "))
    win.depth = 5
    win.alpha = 0.6
    TLog(string.format("demo: notice window depth %d alpha %.1f", win.depth, win.alpha))
end)
