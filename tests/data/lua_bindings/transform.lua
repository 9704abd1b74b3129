-- Transform and RectTransform, Space, RectAxis and RectTransformUtility.

local a = SceneObject.New("a").transform
local b = SceneObject.New("b").transform

-- value-type variables
a.localPosition = Vec3.New(1, 2, 3)
eq(a.localPosition, Vec3.New(1, 2, 3), "localPosition")
eq(a.position, Vec3.New(1, 2, 3), "position of a root")
a.localScale = Vec3.New(2, 2, 2)
eq(a.localScale.x, 2, "localScale")
a.localEulerAngles = Vec3.New(0, 90, 0)
near(a.localEulerAngles.y, 90, "localEulerAngles")
a.rotation = Quat.New(0, 0, 0, 1)
near(a.eulerAngles.y, 0, "rotation")
fails("bad argument", function() a.localPosition = 5 end)
fails("the variable 'Transform.forward' is read-only", function() a.forward = Vec3.New(0, 0, 1) end)

-- the coordinate variables grafted by the transform extension
a.localY = 7
eq(a.localPosition, Vec3.New(1, 7, 3), "localY keeps x and z")
eq(a.localX, 1, "localX")

-- hierarchy; SetParent by count and type
b:SetParent(a)
check(rawequal(b.parent, a), "parent")
eq(a.childCount, 1, "childCount")
check(rawequal(a:GetChild(0), b), "GetChild")
check(rawequal(a:Find("b"), b), "Find")
eq(a:Find("missing"), nil, "Find of a missing child")
check(b:IsChildOf(a) and not a:IsChildOf(b), "IsChildOf")
check(rawequal(b.root, a), "root")
b:SetParent(nil, false)
eq(b.parent, nil, "unparented")
b.parent = a
check(rawequal(b.parent, a), "parent variable")
fails("invalid arguments to method: Transform.SetParent", function() b:SetParent(a, "yes") end)
fails("invalid arguments to method: Transform.SetParent", function() b:SetParent() end)
fails("Child index is out of range", function() a:GetChild(3) end)
fails("no overload for method takes '1' arguments", function() a:GetChild() end)

-- points by Vec3 or three numbers
a.localPosition = Vec3.New(10, 0, 0)
a.localScale = Vec3.New(1, 1, 1)
a.localRotation = Quat.New(0, 0, 0, 1)
eq(a:TransformPoint(Vec3.New(1, 0, 0)), Vec3.New(11, 0, 0), "TransformPoint(v)")
eq(a:TransformPoint(1, 0, 0), Vec3.New(11, 0, 0), "TransformPoint(x, y, z)")
eq(a:InverseTransformPoint(11, 0, 0), Vec3.New(1, 0, 0), "InverseTransformPoint")
fails("invalid arguments to method: Transform.TransformPoint", function() a:TransformPoint(1, 2) end)

-- Translate and Rotate: a Space value is told from an angle by its type
a.localPosition = Vec3.New(0, 0, 0)
a:Translate(Vec3.New(1, 0, 0))
a:Translate(0, 2, 0)
a:Translate(Vec3.New(0, 0, 3), Space.World)
a:Translate(1, 0, 0, Space.Self)
eq(a.localPosition, Vec3.New(2, 2, 3), "Translate overloads")
a:Rotate(Vec3.New(0, 1, 0), 90)
near(a.eulerAngles.y, 90, "Rotate(axis, angle)")
a:Rotate(Vec3.New(0, 90, 0), Space.World)
near(a.eulerAngles.y, 180, "Rotate(euler, space)")
a:Rotate(0, 90, 0)
near(a.eulerAngles.y, 270, "Rotate(x, y, z)")
fails("invalid arguments to method: Transform.Rotate", function() a:Rotate("x") end)
fails("invalid arguments to method: Transform.Translate", function() a:Translate(Vec3.New(1, 0, 0), 1) end)
a:LookAt(Vec3.New(0, 0, 10))
a:LookAt(b)

-- sibling order
local c = SceneObject.New("c").transform
c:SetParent(a)
eq(c:GetSiblingIndex(), 1, "second child")
c:SetAsFirstSibling()
eq(c:GetSiblingIndex(), 0, "first child")

-- RectTransform
local go = SceneObject.New("ui")
local rt = go:AddComponent(RectTransform)
check(rawequal(go.transform, rt), "the transform became a rect transform")
rt.sizeDelta = Vec2.New(100, 50)
rt.anchoredPosition = Vec2.New(5, 6)
eq(rt.anchoredPosition, Vec2.New(5, 6), "anchoredPosition")
rt.anchoredX = 9
eq(rt.anchoredPosition.x, 9, "anchoredX")
local r = rt.rect
near(r.width, 100, "rect width")
near(r.height, 50, "rect height")
rt:SetSizeWithCurrentAnchors(RectAxis.Horizontal, 40)
near(rt.rect.width, 40, "SetSizeWithCurrentAnchors")
local corners = rt:GetLocalCorners()
eq(#corners, 4, "four corners")
near(corners[1].x, -20, "bottom-left x")
local filled = {}
rt:GetWorldCorners(filled)
eq(#filled, 4, "a table filled in place")
near(filled[3].x, 29, "top-right x")
fails("less than 4 elements", function() rt:GetWorldCorners(Array.New(2)) end)
fails("RectTransform expected, got Transform", function() return a.anchoredX end)

-- out parameter as an extra result
local hit, localPoint = RectTransformUtility.ScreenPointToLocalPointInRectangle(rt, Vec2.New(9, 6), nil)
check(hit, "the ray hits the plane")
near(localPoint.x, 0, "local point x")
check(RectTransformUtility.RectangleContainsScreenPoint(rt, Vec2.New(9, 6)), "contains")
check(not RectTransformUtility.RectangleContainsScreenPoint(rt, Vec2.New(100, 6), nil), "does not contain")

-- destroyed transforms
EngineObject.DestroyImmediate(c.sceneObject)
eq(a.childCount, 1, "the destroyed child left")
eq(c.localX, 0, "a destroyed transform reads 0 through the extension")
fails("attempt to index localPosition", function() return c.localPosition end)
