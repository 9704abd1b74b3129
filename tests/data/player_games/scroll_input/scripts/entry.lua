-- A game with a scroll view and an input field made from Lua and used through a replayed input
-- file (input.txt): a drag and fling read in a coroutine, typed text through a Lua validator
-- chain (one of them failing), bad arguments, and both controls used after they were destroyed.
Game = { OnCatchLuaException = function(message) TLog("scroll_input: caught " .. tostring(message)) end }

local function refused(fn)
    local ok = pcall(fn)
    return not ok
end

local root = SceneObject.New("Canvas")
root:AddComponent(RectTransform)
root:AddComponent(Canvas)
root:AddComponent(GraphicRaycaster)
SceneObject.New("EventSystem"):AddComponent(EventSystem)

local function node(name, parent, w, h, x, y)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    rt:SetParent(parent, false)
    rt.sizeDelta = Vec2.New(w, h)
    rt.anchoredPosition = Vec2.New(x or 0, y or 0)
    return go, rt
end

local view = node("view", root.transform, 200, 200, 0, 0)
view:AddComponent(Image)
local sr = view:AddComponent(ScrollRect)
local _, content = node("content", view.transform, 200, 1000, 0, -400)
sr.content = content
sr.horizontal = false
local moves = 0
sr.onValueChanged:AddListener(function(pos) moves = moves + 1 end)

local fieldGo = node("field", root.transform, 200, 40, 0, 200)
fieldGo:AddComponent(Image)
local field = fieldGo:AddComponent(InputField)
field.characterLimit = 8
local texts = {}
field.onEndEdit:AddListener(function(text) texts[#texts + 1] = text end)
-- letters only, upper-cased; a failing validator refuses what reaches it
field:SetValidateInput(function(text, index, ch)
    if ch >= 97 and ch <= 122 then return ch - 32 end
    return 0
end)
field:AddValidator(function(text, index, ch)
    if ch == string.byte("Z") then error("no Z here") end
    return ch
end)

coroutine.start(function()
    -- frames 5-10: a drag upwards, then the fling coasts
    while Time.frameCount < 12 do coroutine.step() end
    local y = content.anchoredPosition.y
    TLog(string.format("scroll_input: dragged to %.0f, moving %s", y, tostring(sr.velocity.y > 0)))
    while sr.velocity.y ~= 0 and Time.frameCount < 600 do coroutine.step() end
    TLog(string.format("scroll_input: rests %s after %s moves", tostring(sr.velocity.y == 0),
        tostring(moves > 10)))

    -- bad arguments
    local bad = 0
    for _, fn in ipairs({
        function() sr.elasticity = "soft" end,
        function() sr.velocity = 3 end,
        function() sr.content = field end,
        function() field.characterLimit = "many" end,
        function() field:SetValidateInput("upper") end,
        function() field.text = {} end,
        function() field.contentType = "digits" end,
    }) do
        if refused(fn) then bad = bad + 1 end
    end
    TLog("scroll_input: bad arguments refused " .. bad)

    -- frames 40-46: a click on the field, typed text, Enter
    while #texts == 0 and Time.frameCount < 100 do coroutine.step() end
    TLog("scroll_input: ended with " .. tostring(texts[1]) .. " focused " .. tostring(field.isFocused))

    -- both go; their members refuse, later input is harmless
    local ev = field.onEndEdit
    SceneObject.Destroy(fieldGo)
    SceneObject.Destroy(view)
    coroutine.step()
    TLog(string.format("scroll_input: destroyed %s %s %s", tostring(refused(function() return field.text end)),
        tostring(refused(function() sr:StopMovement() end)), tostring(ev.listenerCount)))
    while Time.frameCount < 310 do coroutine.step() end
    TLog("scroll_input: done")
    Player.Quit(0)
end)
