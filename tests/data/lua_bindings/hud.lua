-- HUD: elements added in their four forms, read and written through HUD.Element, removed by
-- identity and by index; the reference screen with its lower bound.

local cam = SceneObject.New("camera")
local hud = cam:AddComponent(HUD)
check(hud ~= nil, "HUD is a component")
eq(hud.elementCount, 0, "no elements")
eq(HUD.Style.FPS, HUD.Style.IntToEnum(3), "Style by name")
eq(HUD.Effect.ToInt(HUD.Effect.Outline), 2, "Effect by name")

hud:SetScreen(1280, 720)
eq(hud.screen, Vec2.New(1280, 720), "screen")
hud:SetScreen(479, 720)
eq(hud.screen, Vec2.New(1280, 720), "a side below 480 is refused")
hud:SetScreen(480, 480)
eq(hud.screen, Vec2.New(480, 480), "480 is accepted")
fails("the variable 'HUD.screen' is read-only", function() hud.screen = Vec2.New(800, 600) end)
fails("invalid arguments to method: HUD.SetScreen", function() hud:SetScreen(800) end)
fails("invalid arguments to method: HUD.SetScreen", function() hud:SetScreen("a", 600) end)

hud.font = nil
eq(tostring(hud.font), "Arial.ttf (Font)", "without a font of its own nor a main font: the built-in one")
fails("bad argument #2", function() hud.font = 3 end)

hud.fpsUpdateInterval = 0.25
eq(hud.fpsUpdateInterval, 0.25, "fpsUpdateInterval")

-- the four AddElement forms
local a = hud:AddElement(HUD.Style.FPS)
local b = hud:AddElement(HUD.Style.None, "hello")
local c = hud:AddElement(HUD.Style.Time, "{0}", Vec2.New(1, 1))
local d = hud:AddElement(HUD.Style.Version, nil, Vec2.New(0.5, 0), Vec2.New(4, 5))
eq(hud.elementCount, 4, "four elements")
eq(a.style, HUD.Style.FPS, "style")
eq(a.content, nil, "no content")
eq(a.pivot, Vec2.New(0, 0), "default pivot")
eq(a.scale, Vec2.New(1, 1), "default scale")
eq(a.effect, HUD.Effect.None, "default effect")
eq(b.content, "hello", "content")
eq(c.pivot, Vec2.New(1, 1), "pivot")
eq(d.offset, Vec2.New(4, 5), "offset")
check(rawequal(hud:GetElement(1), b), "GetElement gives the same element value")
eq(hud:GetElement(4), nil, "an index past the end")
eq(hud:GetElement(-1), nil, "a negative index")
fails("invalid arguments to method: HUD.AddElement", function() hud:AddElement() end)
fails("invalid arguments to method: HUD.AddElement", function() hud:AddElement(HUD.Style.None, "x", 3) end)
fails("invalid arguments to method: HUD.AddElement",
      function() hud:AddElement(HUD.Style.None, "x", Vec2.New(0, 0), Vec2.New(0, 0), 1) end)

-- every element member reads back what was written
b.hide = true
b.content = "changed"
b.style = HUD.Style.Time
b.color = Color.New(1, 0, 0, 1)
b.pivot = Vec2.New(0.5, 0.5)
b.offset = Vec2.New(2, 3)
b.scale = Vec2.New(2, 2)
b.effect = HUD.Effect.Shadow
b.effectColor = Color.New(0, 0, 0, 0.5)
b.effectOffset = Vec2.New(1, -1)
check(b.hide, "hide")
eq(b.content, "changed", "content written")
eq(b.style, HUD.Style.Time, "style written")
eq(b.color, Color.New(1, 0, 0, 1), "color")
eq(b.pivot, Vec2.New(0.5, 0.5), "pivot written")
eq(b.offset, Vec2.New(2, 3), "offset written")
eq(b.scale, Vec2.New(2, 2), "scale written")
eq(b.effect, HUD.Effect.Shadow, "effect written")
eq(b.effectColor, Color.New(0, 0, 0, 0.5), "effectColor")
eq(b.effectOffset, Vec2.New(1, -1), "effectOffset written")
b.content = nil
eq(b.content, nil, "content cleared")
fails("bad argument #2", function() b.hide = "yes" end)
fails("bad argument #2", function() b.pivot = 5 end)

-- removal by identity and by index
check(hud:RemoveElement(b) == true, "removed by identity")
check(hud:RemoveElement(b) == false, "not in the list any more")
check(hud:RemoveElement(nil) == false, "nil")
eq(hud.elementCount, 3, "three left")
hud:RemoveElement(0)
eq(hud.elementCount, 2, "removed by index")
check(rawequal(hud:GetElement(0), c), "the next one moved up")
hud:RemoveElement(9)
eq(hud.elementCount, 2, "an index outside the list does nothing")
fails("invalid arguments to method: HUD.RemoveElement", function() hud:RemoveElement("x") end)
fails("invalid arguments to method: HUD.RemoveElement", function() hud:RemoveElement() end)

-- the internal steps stay native
eq(hud.GenQuads, nil, "GenQuads")
eq(hud.Refresh, nil, "Refresh")
eq(hud.SyncScreenScale, nil, "SyncScreenScale")
eq(hud.OnFontChange, nil, "OnFontChange")
eq(c.quads, nil, "quads")

-- a destroyed overlay reads as nil
EngineObject.DestroyImmediate(cam)
fails("attempt to index elementCount on a nil value", function() return hud.elementCount end)
