-- The demo's controls (a button, a toggle and a slider on the Start canvas, used by the replayed
-- input) and its adaptive layout panels (turned to portrait by the input file).
local M = { done = false }

local function find(name, class)
    local go = SceneObject.Find(name)
    return go and go:GetComponent(class)
end

local button = find("PlayButton", "Button")
local toggle = find("SoundToggle", "Toggle")
local slider = find("VolumeSlider", "Slider")
if not (button and toggle and slider) then
    TLogError("demo: the Start scene has no controls")
    M.done = true
    return M
end
slider.fillRect = SceneObject.Find("Fill").transform
slider.handleRect = SceneObject.Find("Handle").transform
button.onClick:AddListener(function() TLog("demo: PlayButton clicked") end)

local function rectOf(name)
    local go = SceneObject.Find(name)
    local r = go and go.transform.rect
    return r and string.format("%d x %d", math.floor(r.width + 0.5), math.floor(r.height + 0.5)) or "none"
end

-- Each frame: the toggle's state and the slider's value, logged when they change.
local lastOn, lastValue = toggle.isOn, slider.value
local frames = 0
UpdateBeat:Add(function()
    frames = frames + 1
    if toggle.isOn ~= lastOn then
        lastOn = toggle.isOn
        TLog("demo: SoundToggle is " .. (lastOn and "on" or "off"))
    end
    if slider.value ~= lastValue then
        lastValue = slider.value
        TLog(string.format("demo: VolumeSlider is %g", lastValue))
    end
    if frames == 110 or frames == 150 then
        TLog(string.format("demo: screen %d x %d, pnl_top %s, pnl_show %s, pnl_root %s", Screen.width,
            Screen.height, rectOf("pnl_top"), rectOf("pnl_show"), rectOf("pnl_root")))
    end
    if frames == 150 then M.done = true end
end)

return M
