-- The packable widgets of the Start scene's second canvas: two atlas icons drawn from a texture
-- page the packer made at run time, and a packable raw image whose uv rect moves in frame 2;
-- the avatar, a bundle sprite named through the graphic variables, changes sprite after a second.
local M = {}

coroutine.start(function()
    local avatar = SceneObject.Find("Avatar"):GetComponent("Graphic")
    avatar.abName = "demo"
    avatar.spriteName = "gem"
    coroutine.wait(0.1)
    TLog("demo: the avatar shows " .. tostring(avatar.sprite and avatar.sprite.name))
    local bar = SceneObject.Find("Stars"):GetComponent("UIRepeatNew")
    local chart = SceneObject.Find("Radar"):GetComponent("UIChartNew")
    bar.abName = "demo"
    chart.abName = "demo"
    chart:SetValues({1, 0.7, 0.9, 0.4, 0.8, 0.6})
    coroutine.step()
    TLog(string.format("demo: the star bar shows %d of %d (%s), the radar chart %d values, sprite %s", bar.count,
        bar.total, tostring(bar.FrontSprite and bar.FrontSprite.name), #chart.values, tostring(chart.sp and chart.sp.name)))
    coroutine.wait(1)
    avatar.spriteName = "star"
    TLog("demo: after a second the avatar shows " .. tostring(avatar.sprite and avatar.sprite.name))
end)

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
