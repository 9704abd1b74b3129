-- The notice window's script (the LuaWin of the DemoWindow template): the window manager's
-- operations log and a press outside the window hides it.
local class = require "demo.class"
local Notice = class.new("Notice")

function Notice:Refresh()
    self.refreshes = (self.refreshes or 0) + 1
    TLog(string.format("demo: notice window Refresh at frame %d", Time.frameCount))
end

function Notice:Exit()
    -- Two clicks of Refresh within its 2 s cool-down make one refresh.
    TLog(string.format("demo: notice window closed by a press outside it at frame %d after %d refresh(es)",
        Time.frameCount, self.refreshes or 0))
    self.cmp.sceneObject:SetActive(false)
end

return Notice
