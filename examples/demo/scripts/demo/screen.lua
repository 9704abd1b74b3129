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
    local started = Time.time
    self.cmp:Invoke(function(word)
        TLog(string.format("demo: screen Invoke says %s after %.1f s", word, Time.time - started))
    end, 0.5, "later")
end

return Screen
