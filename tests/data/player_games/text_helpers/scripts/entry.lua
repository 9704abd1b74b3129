-- The text and input helpers used from a coroutine: an input field limited by bytes and
-- ideographs, a price kept whole by FitText, a fitted text, a gradient title, a background
-- that follows its text; bad arguments and destroyed objects; then a normal quit.
Game = { OnCatchLuaException = function(message) TLog("text_helpers: caught " .. tostring(message)) end }

local function fails(fn)
    local ok, err = pcall(fn)
    return not ok, tostring(err)
end

coroutine.start(function()
    local root = SceneObject.New("Canvas")
    root:AddComponent(RectTransform)
    root:AddComponent(Canvas)
    local events = SceneObject.New("EventSystem"):AddComponent(EventSystem)
    local function rect(name, parent, w, h)
        local go = SceneObject.New(name)
        local rt = go:AddComponent(RectTransform)
        rt:SetParent(parent.transform, false)
        rt.sizeDelta = Vec2.New(w, h)
        return go
    end

    -- Typed text through the field's validation.
    local input = rect("Input", root, 300, 40)
    local field = input:AddComponent("InputField")
    local logic = input:AddComponent("UIInputLogic")
    logic.byteLimit = 8
    logic.disableCN = true
    logic.trimSpace = true
    coroutine.step()
    events:SetSelectedGameObject(input)
    -- The input file types "ab 中cdあef" at frame 10.
    for _ = 1, 15 do coroutine.step() end
    TLog("text_helpers: typed '" .. field.text .. "'")

    -- A price kept whole, a centred single line.
    local price = rect("Price", root, 80, 200):AddComponent("FitText")
    price.isCheckAlignment = true
    price.text = "Price\194\160\194\160123.50%"
    coroutine.step()
    TLog(string.format("text_helpers: price '%s' in %d lines, alignment %s", (price.text:gsub("\n", "/"):gsub("\194\160", "~")),
        price.lineCount, tostring(price.alignment)))

    -- A fitted text and a gradient title.
    local fitted = rect("Fitted", root, 200, 10)
    local ft = fitted:AddComponent("Text")
    ft.fontSize = 28
    ft.text = "one\ntwo\nthree"
    local fitter = fitted:AddComponent("TextFitter")
    fitter.verticalFit = ContentSizeFitter.FitMode.PreferredSize
    fitter.lineSpacing = 2
    local title = rect("Title", root, 300, 40)
    title:AddComponent("Text").text = "Gradient"
    local gradient = title:AddComponent("TextVerticalGradientTwoColor")
    gradient.colorTop = Color.New(1, 1, 0, 1)
    coroutine.step()
    local size = fitted:GetComponent(RectTransform).sizeDelta
    TLog(string.format("text_helpers: fitted %g x %g, spacing %g, gradient top %g %g %g", size.x, size.y,
        ft.lineSpacing, gradient.colorTop.r, gradient.colorTop.g, gradient.colorTop.b))

    -- A background that follows its text, enabled twice.
    local bg = rect("Bg", root, 10, 10)
    local label = rect("Label", bg, 150, 10)
    label:AddComponent("Text").text = "a label"
    label:SetActive(false)
    label:AddComponent("RebuildText")
    label:SetActive(true)
    coroutine.step()
    coroutine.step()
    label:SetActive(false)
    label:SetActive(true)
    coroutine.step()
    coroutine.step()
    local b = bg:GetComponent(RectTransform).sizeDelta
    TLog(string.format("text_helpers: background %g x %g", b.x, b.y))

    local bad, texts = 0, {}
    for _, fn in ipairs({
        function() logic.byteLimit = "many" end,
        function() logic.disableCN = 1 end,
        function() price.isCheckAlignment = "yes" end,
        function() gradient.colorTop = 5 end,
        function() gradient.colorBottom = nil end,
        function() return TextVerticalGradientTwoColor.colorTop end,
        function() fitter.lineSpacing = "wide" end,
        function() fitter.linkText = gradient end,
        function() fitter:SetLayoutVertical(1) end,
    }) do
        local failed, err = fails(fn)
        if failed then bad = bad + 1 end
        if err:find("color\230\156\137\233\148\153") then texts[#texts + 1] = err:match("[gs]et_color\230\156\137\233\148\153") end
    end
    TLog("text_helpers: bad arguments refused " .. bad .. " " .. table.concat(texts, " "))

    SceneObject.Destroy(root)
    SceneObject.Destroy(events.sceneObject)
    coroutine.step()
    coroutine.step()
    local dead = 0
    for _, fn in ipairs({
        function() return logic.byteLimit end,
        function() return price.isCheckAlignment end,
        function() price.isCheckAlignment = false end,
        function() return gradient.colorTop end,
        function() gradient.colorBottom = Color.New(0, 0, 0, 1) end,
        function() return fitter.lineSpacing end,
        function() fitter:SetLayoutVertical() end,
    }) do
        if fails(fn) then dead = dead + 1 end
    end
    TLog("text_helpers: destroyed objects refused " .. dead)
    TLog("text_helpers: done")
    Player.Quit(0)
end)
