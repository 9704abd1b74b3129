-- Localised labels from the demo's two language tables, switched from English to French once
-- (the demo has no packaged localisation file, so every key reaches the scripts through the host's
-- localisation fallback, LUA_M.OnLocal, which answers from the current table); a chat field with a name rule, a character limit and an emoji
-- filter, which the input file types into (frames 116-119); and a version label.
DemoTexts = {}

local function node(name, parent, w, h, x, y)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    rt:SetParent(parent, false)
    rt.sizeDelta = Vec2.New(w, h)
    rt.anchoredPosition = Vec2.New(x, y)
    return go
end

local function label(name, parent, text, x, y)
    local go = node(name, parent, 260, 26, x, y)
    local t = go:AddComponent(Text)
    t.fontSize = 18
    t.text = text
    t.raycastTarget = false
    return go, t
end

local tables = {
    en = { demo_title = "Welcome to the demo", demo_level = "Lv.{0} {1}", demo_hero = "Hero" },
    fr = { demo_title = "Bienvenue dans la démo", demo_level = "Niv.{0} {1}", demo_hero = "Héros" },
}
local language = "en"
LUA_M.OnLocal = function(key) return tables[language][key] end

coroutine.start(function()
    while Time.frameCount < 5 do coroutine.step() end

    local canvasGo = SceneObject.New("Texts")
    canvasGo:AddComponent(RectTransform)
    canvasGo:AddComponent(Canvas).sortingOrder = 50
    canvasGo:AddComponent(GraphicRaycaster)
    local root = canvasGo.transform

    -- The title's text is its key; the level formats its key over a number and a key.
    local titleGo, title = label("Title", root, "demo_title", -500, -230)
    local titleLoc = titleGo:AddComponent("UITextLocalize")
    local levelGo, level = label("Level", root, "", -500, -258)
    local levelLoc = levelGo:AddComponent("UITextLocalize")
    levelLoc.mTexts = { { text = "3", ["local"] = true }, "demo_hero" }
    levelLoc.style = BaseUILocalize.Style.Format
    levelLoc:SetText("demo_level", false)
    TLog("demo: labels read \"" .. title.text .. "\" and \"" .. level.text .. "\"")

    local versionGo, version = label("Version", root, "", -500, -286)
    versionGo:AddComponent("VersionOrTime").isVersion = true

    -- The chat field (screen 120, 40).
    local fieldGo = node("ChatField", root, 220, 34, -520, -320)
    fieldGo:AddComponent(Image).color = Color.New(0.9, 0.9, 0.95, 1)
    local field = fieldGo:AddComponent(InputField)
    local _, shown = label("ChatText", fieldGo.transform, "", 0, 0)
    shown.color = Color.New(0.1, 0.1, 0.2, 1)
    field.textComponent = shown
    fieldGo:AddComponent("EmojiFilter")
    local chat = fieldGo:AddComponent("ChatFilter")
    chat.validation = ChatFilter.Validation.Name
    chat.charLimit = 14
    chat.onEndEdit = "DemoTexts.OnChatEnd"
    function DemoTexts.OnChatEnd() TLog("demo: ChatField shows \"" .. shown.text .. "\"") end

    coroutine.step()
    coroutine.step()
    TLog("demo: version label reads \"" .. version.text .. "\"")

    -- Once, after the typing: French, and the labels localised again.
    while Time.frameCount < 121 do coroutine.step() end
    language = "fr"
    titleLoc:OnLocalize()
    levelLoc:OnLocalize()
    TLog("demo: language " .. language .. ", labels read \"" .. title.text ..
        "\" and \"" .. level.text .. "\"")
end)
