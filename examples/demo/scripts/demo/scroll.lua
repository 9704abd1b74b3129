-- The demo's item list (30 labelled items in a scroll view, flung by the replayed input) and its
-- name field (letters and digits only); the list's position is logged every 10 frames while it
-- moves, and the field's text when its edit ends.
local M = { done = false }

local list = SceneObject.Find("ItemList")
local content = SceneObject.Find("ItemContent")
local field = SceneObject.Find("NameField")
if not (list and content and field) then
    TLogError("demo: the Start scene has no item list or name field")
    M.done = true
    return M
end
local sr = list:GetComponent("ScrollRect")
sr.content = content.transform
for i = 1, 30 do
    local item = SceneObject.New("Item " .. i)
    local rt = item:AddComponent(RectTransform)
    rt:SetParent(content.transform, false)
    rt.anchorMin = Vec2.New(0, 1)
    rt.anchorMax = Vec2.New(1, 1)
    rt.sizeDelta = Vec2.New(-16, 28)
    rt.anchoredPosition = Vec2.New(0, -15 - 30 * (i - 1))
    local label = item:AddComponent(Text)
    label.text = "Item " .. i
    label.fontSize = 20
    label.raycastTarget = false
end

local input = field:GetComponent("InputField")
input.onEndEdit:AddListener(function(text) TLog("demo: NameField accepted \"" .. text .. "\"") end)

local frames, moving, lastY = 0, false, nil
UpdateBeat:Add(function()
    frames = frames + 1
    local y = content.transform.anchoredPosition.y
    if lastY and y ~= lastY then moving = true end
    if moving and frames % 10 == 0 then
        TLog(string.format("demo: ItemList content at %.0f", y))
        if sr.velocity.y == 0 and y == lastY then
            moving = false
            TLog(string.format("demo: ItemList rests at %.0f", y))
            M.done = true
        end
    end
    lastY = y
    -- without the replayed input nothing moves it
    if frames >= 200 and not moving then M.done = true end
end)

return M
