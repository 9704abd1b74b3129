-- Texts, a content-size fitter and a layout element used from a coroutine: rich text, a
-- surrogate pair, bad arguments, destroyed objects; then a normal quit.
Game = { OnCatchLuaException = function() end }
local function R(x) return math.floor(x + 0.5) end
coroutine.start(function()
    local root = SceneObject.New("Canvas")
    root:AddComponent(RectTransform)
    root:AddComponent(Canvas)
    local go = SceneObject.New("label")
    local rt = go:AddComponent(RectTransform)
    rt:SetParent(root.transform, false)
    rt.sizeDelta = Vec2.New(200, 40)
    local text = go:AddComponent(Text)
    text.fontSize = 20
    text.text = "Hello <color=#ff0000>red</color> world, wrapped at two hundred units"
    coroutine.step()
    TLog("text_layout: lines " .. text.lineCount .. " preferred " .. R(text.preferredWidth) .. " x " ..
         R(text.preferredHeight) .. " font " .. text.font.name)

    -- none reads as empty; a surrogate pair and a malformed tag keep one quad per unit
    text.text = nil
    local empty = text.text
    text.text = "a\240\159\152\128<b b>"
    coroutine.step()
    TLog("text_layout: empty '" .. empty .. "' units " .. STR.Len(text.text) .. " lines " .. text.lineCount)

    -- bad arguments
    local okSize = pcall(function() text.fontSize = "big" end)
    local okAlign = pcall(function() text.alignment = "left" end)
    local okFont = pcall(function() text.font = text end)
    local fitter = go:AddComponent(ContentSizeFitter)
    local okFit = pcall(function() fitter.verticalFit = {} end)
    TLog("text_layout: bad " .. table.concat({tostring(okSize), tostring(okAlign), tostring(okFont), tostring(okFit)}, " "))

    -- the fitter sizes the label to its text; a layout element overrides it
    text.text = "Fitted label"
    fitter.horizontalFit = ContentSizeFitter.FitMode.PreferredSize
    fitter.verticalFit = ContentSizeFitter.FitMode.PreferredSize
    coroutine.step()
    TLog("text_layout: fitted " .. R(rt.rect.width) .. " x " .. R(rt.rect.height) .. " = " ..
         R(text.preferredWidth) .. " x " .. R(text.preferredHeight))
    local le = go:AddComponent(LayoutElement)
    le.preferredWidth = 300
    le.minHeight = 50
    coroutine.step()
    TLog("text_layout: overridden " .. R(rt.rect.width) .. " x " .. R(rt.rect.height) .. " priority " .. le.layoutPriority)

    -- destroyed objects
    SceneObject.Destroy(go)
    coroutine.step()
    coroutine.step()
    local okText = pcall(function() text.text = "gone" end)
    local okRead = pcall(function() return text.preferredWidth end)
    local okFitter = pcall(function() fitter:SetLayoutVertical() end)
    local okLe = pcall(function() le.minWidth = 3 end)
    TLog("text_layout: after destroy " .. table.concat({tostring(okText), tostring(okRead), tostring(okFitter), tostring(okLe)}, " "))
    TLog("text_layout: done")
    Player.Quit(0)
end)
