-- The controls from Lua: made on a canvas, their members, events and run-time listeners.
local root = SceneObject.New("Canvas")
root:AddComponent(RectTransform)
root:AddComponent(Canvas)
local function control(name, class)
    local go = SceneObject.New(name)
    go:AddComponent(RectTransform):SetParent(root.transform, false)
    local img = go:AddComponent(Image)
    local c = go:AddComponent(class)
    c.targetGraphic = img
    return c, img
end

local btn, img = control("ok", Button)
eq(btn.targetGraphic, img, "target graphic")
eq(btn.interactable, true, "interactable by default")
btn.interactable = false
eq(btn:IsInteractable(), false, "not interactable")
btn.interactable = true

-- the colour block is a copy, written back whole
local block = btn.colors
block.normalColor = Color.New(1, 0, 0, 1)
eq(btn.colors.normalColor.g, 1, "the copy changed, not the button")
btn.colors = block
eq(btn.colors.normalColor.g, 0, "written back")
eq(btn.colors.fadeDuration > 0, true, "fade duration kept")
fails("Value cannot be null", function() btn.colors = nil end)

-- the click event's run-time listeners; a stored call list is empty
local ev = btn.onClick
eq(ev:GetPersistentEventCount(), 0, "no stored calls")
local function f() end
ev:AddListener(f)
ev:AddListener(function() end)
eq(ev.listenerCount, 2, "two listeners")
ev:RemoveListener(f)
eq(ev.listenerCount, 1, "removed by its function")
ev:RemoveAllListeners()
eq(ev.listenerCount, 0, "all removed")
fails("bad argument #2 to 'AddListener'", function() ev:AddListener(5) end)

-- the toggle: events only on a change, with the new state
local toggle = control("flag", Toggle)
local states = {}
toggle.onValueChanged:AddListener(function(on) states[#states + 1] = tostring(on) end)
toggle.isOn = true
toggle.isOn = false
toggle:SetIsOnWithoutNotify(true)
eq(table.concat(states, " "), "false", "one change raised")
eq(toggle.isOn, true, "set without notice")
fails("bad argument", function() toggle.isOn = "yes" end)

-- the slider: clamped, whole numbers, the value in the event
local slider = control("bar", Slider)
local values = {}
slider.onValueChanged:AddListener(function(v) values[#values + 1] = v end)
slider.maxValue = 10
slider.value = 12
eq(slider.value, 10, "clamped")
slider.wholeNumbers = true
slider.value = 3.4
eq(slider.value, 3, "rounded")
eq(math.abs(slider.normalizedValue - 0.3) < 1e-6, true, "normalized")
slider.direction = Slider.Direction.TopToBottom
eq(slider.direction, Slider.Direction.TopToBottom, "direction")
eq(table.concat(values, " "), "10 3", "the values raised")
fails("bad argument", function() slider.value = {} end)

-- the dropdown: options, a clamped value, the caption
local drop = control("pick", Dropdown)
drop:AddOptions({"red", "green", "blue"})
eq(drop.optionCount, 3, "three options")
eq(drop:GetOptionText(1), "green", "option text")
eq(drop:GetOptionText(7), nil, "no such option")
local picked = {}
drop.onValueChanged:AddListener(function(i) picked[#picked + 1] = i end)
drop.value = 9
eq(drop.value, 2, "clamped to the last option")
drop:SetValueWithoutNotify(0)
eq(table.concat(picked, " "), "2", "one change raised")
fails("item 2 is not a string", function() drop:AddOptions({"ok", 4}) end)
drop:Show()  -- no template: a warning, no list
eq(drop:IsExpanded(), false, "no list without a template")

-- a destroyed control refuses its members; its event object still answers
EngineObject.DestroyImmediate(btn.sceneObject)
fails("attempt to index", function() return btn.interactable end)
ev:AddListener(f)
eq(ev.listenerCount, 1, "the event outlives its button")

-- the scroll view: its members and its normalised position
local view = SceneObject.New("view")
view:AddComponent(RectTransform):SetParent(root.transform, false)
view.transform.sizeDelta = Vec2.New(100, 100)
local sr = view:AddComponent(ScrollRect)
local contentGo = SceneObject.New("content")
local content = contentGo:AddComponent(RectTransform)
content:SetParent(view.transform, false)
content.sizeDelta = Vec2.New(300, 300)
sr.content = content
eq(sr.content, content, "content")
eq(sr.viewport, view.transform, "the viewport defaults to its own rect")
eq(sr.movementType, ScrollRect.MovementType.Elastic, "elastic by default")
sr.movementType = ScrollRect.MovementType.Clamped
eq(sr.movementType, ScrollRect.MovementType.Clamped, "movement type written")
eq(math.abs(sr.decelerationRate - 0.135) < 1e-6, true, "deceleration rate")
sr.velocity = Vec2.New(5, 6)
eq(sr.velocity.y, 6, "velocity")
sr:StopMovement()
eq(sr.velocity.x, 0, "stopped")
sr.normalizedPosition = Vec2.New(0.5, 0.25)
eq(math.abs(sr.horizontalNormalizedPosition - 0.5) < 1e-4, true, "normalised x")
eq(math.abs(sr.verticalNormalizedPosition - 0.25) < 1e-4, true, "normalised y")
fails("bad argument", function() sr.movementType = "fast" end)
fails("bad argument", function() sr.content = view end)

-- the input field: text, limit, content type, the validator chain from Lua
local fieldGo = SceneObject.New("field")
fieldGo:AddComponent(RectTransform):SetParent(root.transform, false)
local field = fieldGo:AddComponent(InputField)
field.characterLimit = 5
field.text = "abcdefgh"
eq(field.text, "abcde", "trimmed to the limit")
field.contentType = InputField.ContentType.Password
eq(field.displayText, "*****", "masked")
field.keyboardType = InputField.KeyboardType.ASCIICapable
eq(field.keyboardType, InputField.KeyboardType.ASCIICapable, "keyboard request kept")
field.contentType = InputField.ContentType.IntegerNumber
eq(field:Validate("12", 2, string.byte("7")), string.byte("7"), "built-in accepts a digit")
eq(field:Validate("12", 2, string.byte("x")), 0, "built-in refuses a letter")
local function upper(text, index, ch) return ch - 32 end
field:SetValidateInput(upper)
field:AddValidator(function(text, index, ch) return ch end)
eq(field.validatorCount, 2, "replaced and added")
field:SetValidateInput()
eq(field.validatorCount, 1, "the replaced one cleared")
fails("bad argument #2 to 'AddValidator'", function() field:AddValidator(7) end)
local ended = {}
field.onEndEdit:AddListener(function(text) ended[#ended + 1] = text end)
eq(field.isFocused, false, "not focused")
field:ActivateInputField()
eq(field.isFocused, true, "focused")
field:DeactivateInputField()
eq(ended[1], "abcde", "end edit with the text")
