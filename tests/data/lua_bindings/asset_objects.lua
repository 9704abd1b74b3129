-- Loaded asset objects reach Lua callbacks as their own classes with their read members.
local text, picture
local a = AssetManager.LoadAssetAsync("dat_hello", function(asset) text = asset.res end)
local b = AssetManager.LoadAssetAsync("dat_pic", function(asset) picture = asset.res end)

function pending() return not (a.isDone and b.isDone) end
function finish()
    eq(tostring(typeof(text)), tostring(typeof(TextAsset)), "a text asset")
    eq(text.text, "hello asset", "its text")
    eq(text.bytes.length, 11, "its bytes")
    eq(text.bytes:GetValue(0), string.byte("h"), "the first byte")
    check(typeof(picture) ~= nil, "a texture")
    eq(picture.width, 3, "its width")
    eq(picture.height, 2, "its height")
    eq(picture.name, "dat_pic", "an engine object's name")
    fails("the variable 'Texture.width' is read-only", function() picture.width = 4 end)
    fails("the variable 'TextAsset.text' is read-only", function() text.text = "x" end)
    local tex = AssetManager.Load("dat_pic", Texture)
    eq(tex and tex.width, 3, "a class table names its type in a load")
end
