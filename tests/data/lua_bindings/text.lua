-- Text, LayoutElement, ContentSizeFitter and their enums.

local root = SceneObject.New("Canvas")
root:AddComponent(RectTransform)
root:AddComponent(Canvas)
local go = SceneObject.New("label")
local rt = go:AddComponent(RectTransform)
rt:SetParent(root.transform, false)
rt.sizeDelta = Vec2.New(100, 40)
local text = go:AddComponent(Text)
check(text ~= nil, "Text is a component class")
check(rawequal(go:GetComponent("Text"), text), "found by name")
check(rawequal(go:GetComponent("MaskableGraphic"), text), "a maskable graphic")
eq(text.text, "", "empty at first")
eq(text.font.name, "Arial.ttf", "the built-in font")
eq(text.fontSize, 14, "default size")
eq(text.alignment, TextAnchor.UpperLeft, "default alignment")
eq(text.fontStyle, FontStyle.Normal, "default style")
eq(text.horizontalOverflow, HorizontalWrapMode.Wrap, "wraps")
eq(text.verticalOverflow, VerticalWrapMode.Truncate, "truncates")
check(text.supportRichText, "rich text on")

text.text = "abc def"
eq(text.text, "abc def", "text")
text.text = nil
eq(text.text, "", "none reads as empty")
text.fontSize = 20
text.lineSpacing = 1.5
text.alignment = TextAnchor.MiddleCenter
text.fontStyle = FontStyle.BoldAndItalic
text.horizontalOverflow = HorizontalWrapMode.Overflow
text.verticalOverflow = VerticalWrapMode.Overflow
text.supportRichText = false
eq(text.fontSize, 20, "size")
near(text.lineSpacing, 1.5, "spacing")
eq(text.alignment, TextAnchor.MiddleCenter, "alignment")
eq(text.fontStyle, FontStyle.BoldAndItalic, "style")
eq(text.horizontalOverflow, HorizontalWrapMode.Overflow, "overflow")
check(not text.supportRichText, "rich text off")
fails("bad argument #2", function() text.fontSize = "big" end)
fails("bad argument #2", function() text.alignment = "left" end)
fails("bad argument #2", function() text.font = go end)
fails("the variable 'Text.preferredWidth' is read-only", function() text.preferredWidth = 3 end)

-- preferred sizes from the built-in font; the line count of the last layout
text.fontStyle = FontStyle.Normal
text.horizontalOverflow = HorizontalWrapMode.Wrap
text.lineSpacing = 1
text.text = "wide wide wide wide"
local w = text.preferredWidth
check(w > 100, "wider than the rect: " .. w)
local h1 = text.preferredHeight
check(text.layoutLineCount >= 2, "wraps at the rect's width")
text.text = "wide"
check(text.preferredHeight < h1, "one line is lower")

-- the fitter and the layout element
local fitter = go:AddComponent(ContentSizeFitter)
eq(fitter.horizontalFit, ContentSizeFitter.FitMode.Unconstrained, "unconstrained at first")
fitter.horizontalFit = ContentSizeFitter.FitMode.PreferredSize
fitter.verticalFit = ContentSizeFitter.FitMode.MinSize
eq(fitter.horizontalFit, ContentSizeFitter.FitMode.PreferredSize, "horizontal fit")
fails("bad argument #2", function() fitter.verticalFit = "tall" end)
fitter:SetLayoutHorizontal()
near(rt.rect.width, text.preferredWidth, "fitted to the text")
fitter:SetLayoutVertical()
near(rt.rect.height, 0, "the minimum height of a text")
local le = go:AddComponent(LayoutElement)
eq(le.minWidth, -1, "unset")
eq(le.layoutPriority, 1, "priority")
le.preferredWidth = 250
le.minHeight = 12
fitter:SetLayoutHorizontal()
fitter:SetLayoutVertical()
near(rt.rect.width, 250, "the layout element wins")
near(rt.rect.height, 12, "its minimum height")
fails("bad argument #2", function() le.flexibleWidth = "x" end)

-- destroyed
EngineObject.DestroyImmediate(go)
fails("on a nil value", function() return text.text end)
fails("on a nil value", function() fitter:SetLayoutVertical() end)
fails("on a nil value", function() le.minWidth = 1 end)
