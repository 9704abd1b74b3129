-- Chat texts used from a coroutine: a message with emoji and word tags in a bubble, a word
-- function that fails and one that is missing, bad arguments and destroyed objects; then a
-- normal quit.
Game = { OnCatchLuaException = function(message) TLog("chat_text: caught " .. tostring(message)) end }

Chat = { calls = 0 }
function Chat.Word(sn)
    Chat.calls = Chat.calls + 1
    if sn == "7" then return "Harbour Town" end
    return "place " .. sn
end
function Chat.Bad(sn) error("no word for " .. sn) end

-- The shown text with its no-break spaces as "~".
local function shown(t)
    return (t.realText:gsub("\194\160", "~"))
end

local function fails(fn)
    local ok = pcall(fn)
    return not ok
end

coroutine.start(function()
    local root = SceneObject.New("Canvas")
    root:AddComponent(RectTransform)
    root:AddComponent(Canvas)
    local function rect(name, parent)
        local go = SceneObject.New(name)
        go:AddComponent(RectTransform):SetParent(parent.transform, false)
        return go
    end
    -- The templates: inactive objects the widget copies.
    local emoji = rect("EmojiT", root)
    emoji:AddComponent("UISprite")
    emoji:SetActive(false)
    local word = rect("WordT", root)
    word:AddComponent("Text")
    rect("Line", word):AddComponent("Text")
    word:SetActive(false)

    local bubble = rect("Bubble", root)
    local chat = rect("Chat", bubble)
    chat:GetComponent(RectTransform).sizeDelta = Vec2.New(600, 100)
    local text = chat:AddComponent("ImageText")
    local cwh = chat:AddComponent("ChecktextWH")
    text.go = emoji
    text.word = word
    text.wordFunc = "Chat.Word"
    text.emojiSize = Vec2.New(24, 24)
    cwh.MaxLen = 300
    text.text = "hi <1> see you at [7] <05>"
    coroutine.step()
    coroutine.step()
    local size = bubble:GetComponent(RectTransform).sizeDelta
    TLog(string.format("chat_text: shown '%s', %d children, bubble %g x %g, max %g, calls %d", shown(text),
        chat.transform.childCount, size.x, size.y, cwh.maxLen, Chat.calls))
    local e = chat.transform:GetChild(0)
    local w = chat.transform:GetChild(2)
    TLog(string.format("chat_text: %s %s %g, %s '%s' '%s'", e.name, e:GetComponent("UISprite").spriteName,
        e:GetComponent(RectTransform).sizeDelta.x, w.name, w:GetComponent("Text").text,
        w:GetChild(0):GetComponent("Text").text))

    -- A failing word function: the build raises, the records and the shown text stay.
    text.wordFunc = "Chat.Bad"
    text.text = "[3]"
    coroutine.step()
    coroutine.step()
    TLog("chat_text: after a failing word function shown '" .. shown(text) .. "'")
    text.wordFunc = "Chat.Missing"
    text.text = "a[3]b"
    coroutine.step()
    coroutine.step()
    TLog("chat_text: a missing word function shows '" .. text.realText .. "', word object '" ..
        chat.transform:GetChild(2):GetComponent("Text").text .. "'")
    cwh:SetTextSize("abc")
    cwh:SetBorder()
    text:UpdateAtlasSprite()

    local bad = 0
    for _, fn in ipairs({
        function() text.emojiSize = 3 end,
        function() text.wordFunc = {} end,
        function() text.go = text end,
        function() cwh:SetTextSize({}) end,
        function() cwh.maxLen = "wide" end,
        function() cwh:SetBorder(1) end,
        function() ImageText.UpdateAtlasSprite(cwh) end,
        function() ChecktextWH.SetBorder(text) end,
    }) do
        if fails(fn) then bad = bad + 1 end
    end
    TLog("chat_text: bad arguments refused " .. bad)

    -- The templates go: the next message still builds, and its objects are the pooled ones.
    SceneObject.Destroy(emoji)
    SceneObject.Destroy(word)
    coroutine.step()
    text.wordFunc = "Chat.Word"
    text.text = "<2>[7]"
    coroutine.step()
    coroutine.step()
    TLog("chat_text: without templates shown '" .. text.realText .. "', " .. chat.transform.childCount .. " children")
    text.text = "<1><2><3>"
    coroutine.step()
    coroutine.step()
    TLog("chat_text: a fourth emoji without a template shown '" .. text.realText .. "'")

    local image = rect("Img", root):AddComponent("EmojiImage")
    image.sceneObject.transform:SetParent(bubble.transform, false)
    TLog("chat_text: emoji image " .. tostring(image ~= nil))

    SceneObject.Destroy(root)
    coroutine.step()
    coroutine.step()
    local dead = 0
    for _, fn in ipairs({
        function() return text.realText end,
        function() text:UpdateAtlasSprite() end,
        function() cwh:SetTextSize("x") end,
        function() return cwh.bord end,
        function() return image.texture end,
    }) do
        if fails(fn) then dead = dead + 1 end
    end
    TLog("chat_text: destroyed objects refused " .. dead)
    TLog("chat_text: done")
    Player.Quit(0)
end)
