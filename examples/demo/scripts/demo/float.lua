-- A floating panel on the play button (LuaCmpFloat), opened before the input file's presses
-- reach it: the click on the button itself (frame 31) keeps it open, the press on the sound
-- toggle (frame 42) is outside it and closes it.
coroutine.start(function()
    while Time.frameCount < 25 do coroutine.step() end
    local button = SceneObject.Find("PlayButton")
    if not button then return end
    local panel = button:AddCmp("LuaCmpFloat")
    local t = {}
    function t:OnLeaveFocus()
        TLog(string.format("demo: floating panel closed by a press outside it at frame %d", Time.frameCount))
        panel.enabled = false
    end
    panel.luaTable = t
    panel:SetListener("OnLeaveFocus")
    TLog("demo: floating panel opened on " .. button.name)
end)
