-- The packable widgets of the Start scene's second canvas: two atlas icons drawn from a texture
-- page the packer made at run time, and a packable raw image whose uv rect moves in frame 2.
local M = {}

local frames = 0
UpdateBeat:Add(function()
    frames = frames + 1
    if frames == 1 then
        local star = SceneObject.Find("Star"):GetComponent("Graphic")
        local gem = SceneObject.Find("Gem"):GetComponent("Graphic")
        local swatch = SceneObject.Find("Swatch"):GetComponent("UIRawImage")
        TLog(string.format("demo: icons star and gem draw from one page: %s, the swatch is packable: %s, from a page: %s",
            tostring(star.mainTexture == gem.mainTexture and star.mainTexture ~= nil), tostring(swatch.packable),
            tostring(swatch.mainTexture ~= swatch.texture)))
    elseif frames == 2 then
        local swatch = SceneObject.Find("Swatch"):GetComponent("UIRawImage")
        swatch.uvRect = Rect.New(0.25, 0.25, 0.5, 0.5)
        local r = swatch.uvRect
        TLog(string.format("demo: the swatch shows uv rect (%g, %g, %g, %g)", r.x, r.y, r.width, r.height))
    end
end)

return M
