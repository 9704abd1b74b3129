-- Camera, Canvas, CanvasRenderer, Graphic, MaskableGraphic, Image, RawImage and RenderTexture.

-- cameras: the main one by tag, the list in creation order, points and rays
eq(Camera.main, nil, "no main camera yet")
local eye = SceneObject.New("eye")
eye.transform.position = Vec3.New(0, 0, -10)
local cam = eye:AddComponent(Camera)
check(cam ~= nil, "Camera is a component class")
cam.orthographic = true
cam.orthographicSize = 5
eq(Camera.allCamerasCount, 1, "allCamerasCount")
check(rawequal(Camera.allCameras[1], cam), "allCameras")
eq(Camera.main, nil, "untagged")
eye.tag = "MainCamera"
check(rawequal(Camera.main, cam), "main by tag")
fails("the variable 'Camera.main' is read-only", function() Camera.main = cam end)
local w, h = cam.pixelWidth, cam.pixelHeight
local s = cam:WorldToScreenPoint(Vec3.New(0, 0, 0))
near(s.x, w / 2, "centre x")
near(s.z, 10, "depth")
local back = cam:ScreenToWorldPoint(s)
near(back.x, 0, "round trip x")
near(back.y, 0, "round trip y")
local origin, dir = cam:ScreenPointToRay(Vec2.New(w / 2, h / 2))
near(origin.z, -10 + cam.nearClipPlane, "ray origin on the near plane")
near(dir.z, 1, "ray direction")
fails("invalid arguments to method: Camera.ScreenPointToRay", function() cam:ScreenPointToRay("x") end)
fails("bad argument #2", function() cam.depth = "deep" end)

-- a target texture gives the camera its size
local rt = RenderTexture.New(64, 32)
cam.targetTexture = rt
eq(cam.pixelWidth, 64, "target width")
check(rawequal(cam.targetTexture, rt), "targetTexture")
cam.targetTexture = nil
eq(cam.pixelWidth, w, "back to the screen")

-- a root canvas fits the screen
local root = SceneObject.New("Canvas")
root:AddComponent(RectTransform)
local canvas = root:AddComponent(Canvas)
eq(canvas.renderMode, RenderMode.ScreenSpaceOverlay, "overlay by default")
check(canvas.isRootCanvas, "root")
eq(canvas.referencePixelsPerUnit, 100, "reference pixels per unit")
near(root.transform.rect.width, w, "the canvas is as wide as the screen")
fails("the scale factor must be positive", function() canvas.scaleFactor = 0 end)
canvas.renderMode = RenderMode.ScreenSpaceCamera
canvas.worldCamera = cam
check(rawequal(canvas.worldCamera, cam), "worldCamera")
canvas.renderMode = RenderMode.ScreenSpaceOverlay
fails("bad argument #2", function() canvas.renderMode = "overlay" end)

-- an image below it: a canvas renderer comes with it
local go = SceneObject.New("icon")
local irt = go:AddComponent(RectTransform)
irt:SetParent(root.transform, false)
irt.sizeDelta = Vec2.New(40, 20)
local img = go:AddComponent(Image)
check(rawequal(img.canvas, canvas), "the image's canvas")
check(img.canvasRenderer ~= nil, "a canvas renderer is added")
check(rawequal(go:GetComponent("Graphic"), img), "found by its base class name")
check(rawequal(img.rectTransform, irt), "rectTransform")
eq(img.material.name, "Default UI Material", "the default material")
check(rawequal(img.material, Graphic.defaultGraphicMaterial), "defaultGraphicMaterial")
eq(img.mainTexture.width, 4, "the default texture is the 4 x 4 white one")
local r = img:GetPixelAdjustedRect()
eq(r.width, 40, "rect width")
eq(r.height, 20, "rect height")
img.color = Color.New(1, 0, 0, 1)
eq(img.color, Color.New(1, 0, 0, 1), "color")
fails("bad argument #2", function() img.color = "red" end)
eq(img.type, Image.Type.Simple, "simple by default")
img.type = Image.Type.Sliced
eq(img.type, Image.Type.Sliced, "sliced")
fails("bad argument #2", function() img.type = "Sliced" end)
check(img.maskable and img.raycastTarget, "maskable and ray-cast target")
img.raycastTarget = false
check(not img.raycastTarget, "raycastTarget")
eq(img.sprite, nil, "no sprite")
check(not img.hasBorder, "no border")
fails("bad argument #2", function() img.sprite = cam end)
img:SetNativeSize()  -- no sprite: nothing to take the size from
eq(img:GetPixelAdjustedRect().width, 40, "native size without a sprite changes nothing")

local raw = SceneObject.New("raw")
raw:AddComponent(RectTransform):SetParent(root.transform, false)
local ri = raw:AddComponent(RawImage)
ri.texture = rt
check(rawequal(ri.texture, rt), "texture")
ri.uvRect = Rect.New(0, 0, 0.5, 0.5)
eq(ri.uvRect.width, 0.5, "uvRect")
ri:SetNativeSize()
eq(raw.transform.rect.width, 32, "native size of a raw image: texture size times the UV rect")

-- sorting, group alpha and clips
local front = SortingLayer.Add("Front")
eq(SortingLayer.NameToID("Front"), front, "NameToID")
eq(SortingLayer.IDToName(front), "Front", "IDToName")
eq(SortingLayer.GetLayerValueFromID(front), 1, "the added layer draws after the default")
eq(SortingLayer.NameToID("Nowhere"), 0, "an unknown name is the default layer")
fails("Value cannot be null.", function() SortingLayer.Add(nil) end)
canvas.sortingLayerName = "Front"
eq(canvas.sortingLayerID, front, "sortingLayerName sets the id")
canvas.sortingOrder = 3
eq(canvas.sortingOrder, 3, "sortingOrder")
canvas.overrideSorting = true
check(canvas.overrideSorting, "overrideSorting")
fails("bad argument #2", function() canvas.sortingOrder = "first" end)
local group = go:AddComponent(CanvasGroup)
group.alpha = 0.5
img.canvasRenderer:SetAlpha(0.5)
near(img.canvasRenderer:GetInheritedAlpha(), 0.25, "group alpha multiplies in")
group.alpha = 7
eq(group.alpha, 1, "alpha is clamped")
local mask = go:AddComponent(Mask)
check(rawequal(mask.graphic, img), "the mask's graphic")
check(mask:MaskEnabled(), "an enabled mask with a graphic clips")
mask.showMaskGraphic = false
check(not mask.showMaskGraphic, "showMaskGraphic")
check(raw:AddComponent(RectMask2D) ~= nil, "RectMask2D is a component class")

-- the canvas update builds the meshes in the frame
local frames = 0
function pending()
    frames = frames + 1
    return frames < 2
end
function finish()
    check(img.canvasRenderer.meshVersion >= 1, "the image's mesh was handed over")
    eq(img.canvasRenderer:GetAlpha(), 0.5, "renderer alpha")
    -- a destroyed graphic is nil to its members
    SceneObject.DestroyImmediate(go)
    fails("attempt to index color on a nil value", function() return img.color end)
    fails("attempt to index MaskEnabled on a nil value", function() return mask:MaskEnabled() end)
    fails("attempt to index alpha on a nil value", function() return group.alpha end)
    fails("attempt to index SetVerticesDirty on a nil value", function() img:SetVerticesDirty() end)
    SceneObject.DestroyImmediate(eye)
    eq(Camera.main, nil, "a destroyed camera is not the main one")
    fails("attempt to index WorldToScreenPoint on a nil value", function() cam:WorldToScreenPoint(Vec3.New(0, 0, 0)) end)
end
