-- The demo screen's script: its table receives the occasions of the LuaCmp it is bound to.
local class = require "demo.class"

local Screen = class.new("Screen")

function Screen:OnEnable() TLog("demo: screen OnEnable on " .. self.cmp.name) end
function Screen:Start() TLog("demo: screen Start, an instance of Screen: " .. tostring(class.is(self, Screen))) end

return Screen
