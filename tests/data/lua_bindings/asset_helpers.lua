-- AssetManager's engine-object helpers from Lua: unloading by kind and origin, made and packed
-- textures, the size estimate, the parking object and deleting a downloaded bundle.
-- Globals from the test: storedTexture, storedMaterial with its main texture storedMainTex, a
-- scene object template storedTemplate (all as if loaded from storage), clip (2.5 s), RGBA32
-- (that pixel format's number) and downloaded (a name with both bundle files in resPath).

local function gone(obj) return tostring(obj) == "null" end

-- made textures
local made = AssetManager.CreatTexture(512, 256, RGBA32)
eq(made.name, "temp_texture", "a made texture's name")
check(made:GetInstanceID() < 0, "made at run time")
filled = AssetManager.CreatTexture(2, 3, Color.New(1, 0, 0, 1), RGBA32, true)
eq(filled.name, "temp_texture", "the filled texture's name")
fails("invalid arguments to method: AssetManager.CreatTexture", AssetManager.CreatTexture, 4, 4)
fails("invalid arguments to method: AssetManager.CreatTexture", AssetManager.CreatTexture, 4, "x", RGBA32)
fails("invalid arguments to method: AssetManager.CreatTexture", AssetManager.CreatTexture, 4, 4, RGBA32, RGBA32, true)
fails("invalid arguments to method: AssetManager.CreatTexture", AssetManager.CreatTexture, 4, 4, Color.New(1, 1, 1, 1), RGBA32, 1)

-- size estimates
eq(AssetManager.GetResSize(made), 524288, "512 x 256 RGBA32 without mip levels")
eq(AssetManager.GetResSize(clip), 10000, "a 2.5 s clip")
eq(AssetManager.GetResSize(nil), 0, "none")
eq(AssetManager.GetResSize(SceneObject.New("plain")), 0, "another kind")
fails("invalid arguments to method: AssetManager.GetResSize", AssetManager.GetResSize, Asset.New("dat_x"))
fails("invalid arguments to method: AssetManager.GetResSize", AssetManager.GetResSize, 5)
fails("no overload for method takes '0' arguments", AssetManager.GetResSize)

-- textures: what was loaded goes at once, what was made at the end of the frame
AssetManager.UnLoadTexture(storedTexture)
check(gone(storedTexture), "a loaded texture is unloaded")
AssetManager.UnLoadTexture(made)
check(not gone(made), "a made texture is destroyed at the end of the frame")
local listA, listB = AssetManager.CreatTexture(1, 1, RGBA32), AssetManager.CreatTexture(1, 1, RGBA32)
AssetManager.UnLoadTexture({ listA, listB })
AssetManager.UnLoadTexture(nil)
AssetManager.UnLoadTexture({})
fails("invalid arguments to method: AssetManager.UnLoadTexture", AssetManager.UnLoadTexture, storedMaterial)
fails("invalid arguments to method: AssetManager.UnLoadTexture", AssetManager.UnLoadTexture, { filled, 5 })
fails("invalid arguments to method: AssetManager.UnLoadTexture", AssetManager.UnLoadTexture, "tex")
fails("invalid arguments to method: AssetManager.UnLoadTexture", AssetManager.UnLoadTexture)
check(not gone(filled), "a failed call unloads nothing of its list")

-- materials take their main texture along
fails("invalid arguments to method: AssetManager.UnLoadMaterial", AssetManager.UnLoadMaterial, filled)
AssetManager.UnLoadMaterials({})
fails("invalid arguments to method: AssetManager.UnLoadMaterials", AssetManager.UnLoadMaterials, { filled })
fails("Value cannot be null", AssetManager.UnLoadMaterials, nil)
fails("no overload for method takes '2' arguments", AssetManager.UnLoadMaterials, {}, {})
AssetManager.UnLoadMaterial({ storedMaterial })
check(gone(storedMaterial) and gone(storedMainTex), "the material and its main texture")
AssetManager.UnLoadMaterial(nil)

-- objects by kind
local copy = SceneObject.New("copy")
local holder = SceneObject.New("holder")
local pair = { SceneObject.New("a"), SceneObject.New("b") }
AssetManager.UnLoadObject(storedTemplate)
AssetManager.UnLoadObject(storedTemplate.transform)
AssetManager.UnLoadObject(copy)
AssetManager.UnLoadObject(holder.transform)
AssetManager.UnLoadObject(pair)
AssetManager.UnLoadObject(nil)
fails("invalid arguments to method: AssetManager.UnLoadObject", AssetManager.UnLoadObject, Asset.New("dat_x"))
fails("invalid arguments to method: AssetManager.UnLoadObject", AssetManager.UnLoadObject, copy, copy)

-- packing: one rectangle per input, the material as the second result
local p1, p2 = AssetManager.CreatTexture(8, 8, RGBA32), AssetManager.CreatTexture(4, 4, RGBA32)
local rects, material = AssetManager.PackTextures({ p1, p2 }, true, 2, 64)
eq(#rects, 2, "one rectangle per texture")
check(rects[1].width > 0 and rects[1].width <= 1 and rects[2].height > 0, "rectangles in texture coordinates")
check(material ~= nil and not gone(material), "the packed material")
packedMaterial = material
fails("no overload for method takes '3' arguments", AssetManager.PackTextures, { p1 }, false, 0)
fails("invalid arguments to method: AssetManager.PackTextures", AssetManager.PackTextures, { 5 }, false, 0, 64)
fails("invalid arguments to method: AssetManager.PackTextures", AssetManager.PackTextures, { filled }, 1, 0, 64)
fails("Value cannot be null", AssetManager.PackTextures, nil, false, 0, 64)

-- the parking object
local dump = AssetManager.garbageDump
eq(dump.sceneObject.name, "__GarbageDump__", "the parking object's name")
check(not dump.sceneObject.activeSelf, "inactive")
check(rawequal(AssetManager.garbageDump, dump), "made once")
EngineObject.DestroyImmediate(dump.sceneObject)
local again = AssetManager.garbageDump
check(not gone(again) and not rawequal(again, dump), "made again after destruction")
fails("the variable 'AssetManager.garbageDump' is read-only", function() AssetManager.garbageDump = again end)

-- deleting downloaded bundles
AssetManager.DeleteLocalAsset(downloaded)
AssetManager.DeleteLocalAsset("dat_nobody")
fails("Value cannot be null", AssetManager.DeleteLocalAsset, nil)
fails("no overload for method takes '0' arguments", AssetManager.DeleteLocalAsset)

local frames = 0
function pending()
    frames = frames + 1
    return frames < 2
end
function finish()
    check(gone(made) and gone(listA) and gone(listB), "made textures are destroyed")
    check(gone(p1) and gone(p2), "packed inputs are unloaded when asked")
    check(not gone(storedTemplate), "a loaded template stays")
    check(gone(copy) and gone(holder) and gone(pair[1]) and gone(pair[2]), "made scene objects go")
end
