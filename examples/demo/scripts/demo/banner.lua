-- The banner of the widgets canvas: its picture, the asset "banner" (a bundle of its own), is
-- loaded through the graphic's LoadAsync while the banner is hidden; once it is there the
-- banner is shown and its loader fades it in (3.33 per second).
local M = {}

coroutine.start(function()
    local go = SceneObject.Find("Banner")
    if not go then
        TLogError("demo: the Start scene has no banner")
        return
    end
    local banner = go:GetComponent("UIRawImage")
    -- Hidden, nothing is applied until the picture is there; then it waits for the fade in.
    go:SetActive(false)
    local loader = banner:LoadAsync("banner", false, true, true)
    while banner.texture == nil do coroutine.step() end
    TLog(string.format("demo: the banner's picture %s arrived (%d x %d), loader %s", banner.texture.name,
        banner.texture.width, banner.texture.height, tostring(loader == go:GetComponent("UIGraphicLoader"))))
    banner.color = Color.New(1, 1, 1, 1)
    go:SetActive(true)
    TLog("demo: the banner fades in from frame " .. Time.frameCount)
end)

return M
