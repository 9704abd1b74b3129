-- A chat bubble on the Widgets canvas: a message from the "server" with two emoji tags and a
-- word tag, whose text (a place name) comes from Chat.PlaceName. The bubble sizes itself to
-- the displayed text in the frame after the build (the "SetTextSize" log line).
local M = {}

Chat = Chat or {}
local places = { ["12"] = "Harbour Town", ["3"] = "Old Mill" }
function Chat.PlaceName(sn)
    return places[sn] or ("place " .. sn)
end

local function rect(name, parent, w, h, x, y)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    rt:SetParent(parent.transform, false)
    rt.sizeDelta = Vec2.New(w, h)
    rt.anchoredPosition = Vec2.New(x or 0, y or 0)
    return go
end

local canvas = SceneObject.Find("Widgets")
-- The templates the text copies: an emoji of the demo bundle, a word link with its underline.
local emoji = rect("ChatEmoji", canvas, 28, 28)
emoji:AddComponent("UISprite").abName = "demo"
emoji:SetActive(false)
local word = rect("ChatWord", canvas, 140, 26)
local wordText = word:AddComponent("Text")
wordText.color = Color.New(0.1, 0.35, 0.9, 1)
wordText.fontSize = 22
wordText.alignment = TextAnchor.MiddleCenter
wordText.horizontalOverflow = HorizontalWrapMode.Overflow
local line = rect("Line", word, 140, 26, 0, -3):AddComponent("Text")
line.color = wordText.color
line.fontSize = 22
line.alignment = TextAnchor.MiddleCenter
line.horizontalOverflow = HorizontalWrapMode.Overflow
word:SetActive(false)

local bubble = rect("ChatBubble", canvas, 10, 10, 80, -200)
bubble:AddComponent("RawImage").color = Color.New(1, 1, 1, 0.9)
local body = rect("ChatText", bubble, 560, 40)
local text = body:AddComponent("ImageText")
text.color = Color.New(0.1, 0.1, 0.15, 1)
text.fontSize = 22
text.alignment = TextAnchor.MiddleCenter
text.go = emoji
text.word = word
text.wordFunc = "Chat.PlaceName"
text.emojiSize = Vec2.New(28, 28)
body:AddComponent("ChecktextWH").maxLen = 560
-- (the built-in font draws no placeholder glyph: the blanks around an emoji make room for it)
text.text = "Meet me at [12]  <1>  soon  <2>"

coroutine.start(function()
    coroutine.step()
    coroutine.step()
    local size = bubble:GetComponent(RectTransform).sizeDelta
    local emojis, link = {}, nil
    for i = 0, body.transform.childCount - 1 do
        local child = body.transform:GetChild(i)
        if child.name:find("^emoji_") then
            emojis[#emojis + 1] = child.name .. " (" .. tostring(child:GetComponent("UISprite").sprite) .. ")"
        else
            link = child.name .. " '" .. child:GetComponent("Text").text .. "'"
        end
    end
    TLog(string.format("demo: the chat bubble shows '%s', emoji %s, link %s, bubble %d x %d",
        (text.realText:gsub("\194\160", " ")), table.concat(emojis, ", "), tostring(link),
        math.floor(size.x + 0.5), math.floor(size.y + 0.5)))
end)

return M
