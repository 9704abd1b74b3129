-- The demo screen's script: the table of the screen's page, made by the demo's load hook.
local class = require "demo.class"

local Screen = class.new("Screen")

function Screen:OnEnable()
    TLog("demo: screen OnEnable on " .. self.cmp.name .. ", page setting mMutex = " .. tostring(self.mMutex))
end

function Screen:Start()
    TLog("demo: screen Start, an instance of Screen: " .. tostring(class.is(self, Screen)))
    -- The Start scene's canvas: its widgets found by class name and by type.
    local canvas = SceneObject.Find("Canvas")
    if canvas then
        local images = canvas:GetCmpsInChilds(typeof("Image"))
        TLog(string.format("demo: screen finds %s on the canvas, %s first among its children, %d images",
            tostring(canvas:GetCmp("Canvas")), canvas:GetCmpInChilds("Torvex.Image").name, #images))
    end
    self:FillPanel()
    require("demo.buttons").attach(self, self.cmp)
    -- The values stored with the screen (its serialized fields).
    local f = self.cmp:GetSrf()
    TLog(string.format("demo: screen fields: title %s, tint %.2f %.2f %.2f, anchor y %g, steps %s, fade %d alpha keys, self %s",
        f.title, f.tint.r, f.tint.g, f.tint.b, f.anchor.y, table.concat(f.steps, " "), f.fade.alphaKeyCount,
        f.self.name))
    -- The screen's icon, held by the screen's own loader.
    self.cmp.onAssetLoad = "OnIconLoaded"
    self.cmp:LoadAssetAsync("icon")
    local started = Time.time
    self.cmp:Invoke(function(word)
        TLog(string.format("demo: screen Invoke says %s after %.1f s", word, Time.time - started))
    end, 0.5, "later")
end

function Screen:OnIconLoaded(asset)
    TLog(string.format("demo: screen icon %s loaded, done %s, held by the screen: %s", asset.name,
        tostring(asset.isDone), tostring(rawequal(self.cmp:GetAsset("icon"), asset))))
end

-- A panel of five items made from a template and placed in a row, then removed again.
function Screen:FillPanel()
    local panel = self.cmp:AddChild("Panel")
    local template = SceneObject.New("PanelItem")
    for i = 0, 4 do
        local item = panel:AddChild(template, "Item" .. i, true)
        item.localX = i * 60
        item.localY = i % 2 == 1 and -20 or 0
    end
    template:Destruct()
    local last = panel:Child("Item4")
    TLog(string.format("demo: panel holds %d items, the last at %g, %g", panel.transform.childCount, last.localX, last.localY))
    TLog(string.format("demo: panel removed %d items, %d children right after",
        panel:DesAllChild(), panel.transform.childCount))
    coroutine.start(function()
        coroutine.step()
        TLog(string.format("demo: panel one frame later: %d children, the first item gone: %s",
            panel.transform.childCount, tostring(SceneObject.Find("Item0") == nil)))
    end)
end

return Screen
