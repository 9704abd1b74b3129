-- Text helpers on the Widgets canvas: a title in a two-colour gradient, a price label whose
-- number FitText keeps whole across its line break, and a field that takes at most 12 UTF-8
-- bytes and no ideographs. The script selects the field at frame 95 and the input file types
-- into it at frame 97; the script then logs what the field kept and what it refused.
local M = {}

local TYPED = "Hi 中文 café 123"  -- what examples/demo/input.txt types at frame 97

local function rect(name, parent, w, h, x, y)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    rt:SetParent(parent.transform, false)
    rt.sizeDelta = Vec2.New(w, h)
    rt.anchoredPosition = Vec2.New(x, y)
    return go
end

local canvas = SceneObject.Find("Widgets")
local title = rect("SaleTitle", canvas, 220, 40, -80, -275):AddComponent("Text")
title.text = "Spring Sale"
title.fontSize = 30
title.alignment = TextAnchor.MiddleCenter
title.sceneObject:AddComponent("TextVerticalGradientTwoColor").colorTop = Color.New(1, 0.85, 0.2, 1)

local price = rect("SalePrice", canvas, 110, 50, 130, -290):AddComponent("FitText")
price.fontSize = 20
price.isCheckAlignment = true
-- The label's words are glued by no-break spaces: the line can break only inside the number.
price.text = "Price\194\160\194\160123.50%"

local fieldGo = rect("LimitField", canvas, 200, 30, 290, -330)
fieldGo:AddComponent("Image").color = Color.New(0.95, 0.95, 1, 1)
local label = rect("LimitText", fieldGo, 190, 30, 0, 0):AddComponent("Text")
label.color = Color.New(0.1, 0.1, 0.2, 1)
label.fontSize = 18
label.raycastTarget = false
local field = fieldGo:AddComponent("InputField")
field.textComponent = label
local logic = fieldGo:AddComponent("UIInputLogic")
logic.byteLimit = 12
logic.disableCN = true

-- The characters of `typed` that are not in `kept`, in order.
local function refused(typed, kept)
    local out, k = {}, 1
    for ch in typed:gmatch("[%z\1-\127\194-\244][\128-\191]*") do
        if kept:sub(k, k + #ch - 1) == ch then k = k + #ch else out[#out + 1] = ch end
    end
    return out
end

UpdateBeat:Add(function()
    local frame = Time.frameCount
    if frame == 95 then
        EventSystem.current:SetSelectedGameObject(fieldGo)
    elseif frame == 99 then
        local kept = field.text
        TLog(string.format("demo: LimitField keeps '%s' (%d bytes), refused %s", kept, #kept,
            table.concat(refused(TYPED, kept), " ")))
        TLog(string.format("demo: the price label shows '%s' in %d lines, the title's gradient %s", (price.text:gsub("\n", "/"):gsub("\194\160", " ")),
            price.lineCount, tostring(title.sceneObject:GetComponent("TextVerticalGradientTwoColor").enabled)))
    end
end)

return M
