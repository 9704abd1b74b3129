-- Motion through the effect module "EF" on the Start scene's canvas: a box moves, one scales,
-- one changes colour, one shakes, one spins and one gets a spring jolt (arguments as in
-- docs/tween.md). `done` turns true once every motion has ended; the captures effects-20,
-- effects-40 and effects-80 show them on the way.
local M = { done = false }

local V = Vec3.New
local canvas = SceneObject.Find("Canvas")

local function Box(name, x, y, color)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    if canvas then rt:SetParent(canvas.transform, false) end
    rt.sizeDelta = Vec2.New(60, 60)
    rt.localPosition = V(x, y, 0)
    go:AddComponent(RawImage).color = color
    return go
end

local mover = Box("EfMover", -560, 280, Color.New(0.3, 0.8, 0.4, 1))
local scaler = Box("EfScaler", -560, 180, Color.New(0.9, 0.9, 0.3, 1))
local tinted = Box("EfTinted", -560, 80, Color.New(1, 1, 1, 1))
local shaker = Box("EfShaker", -560, -20, Color.New(0.6, 0.4, 0.9, 1))
local spinner = Box("EfSpinner", -560, -120, Color.New(0.9, 0.5, 0.2, 1))
local jolted = Box("EfJolted", -560, -220, Color.New(0.4, 0.7, 1, 1))

local ended = {}
local function Ended(name) return function() ended[name] = true end end

EF.MoveTo(mover, "value", V(-300, 280, 0), "localspace", true, "seconds", 1, "curve", "easeOutQuad",
    "whendone", Ended("move"))
EF.ScaleTo(scaler, "value", 1.5, "seconds", 0.8, "curve", 27, "whendone", Ended("scale"))
EF.ColorTo(tinted.transform, "value", Color.New(1, 0.2, 0.2, 1), "seconds", 1, "whendone", Ended("colour"))
EF.ShakePosition(shaker, "value", V(12, 12, 0), "localspace", true, "seconds", 0.6, "whendone", Ended("shake"))
EF.Whirling(spinner, V(0, 0, 1), 180, 1)
EF.Damp(jolted, V(300, 0, 0), 1)

coroutine.start(function()
    while not (ended.move and ended.scale and ended.colour and ended.shake) or EF.DampIsPlaying(jolted) do
        coroutine.step()
    end
    coroutine.wait(0.2)
    local p, s = mover.transform.localPosition, scaler.transform.localScale
    local c = tinted:GetComponent(RawImage).color
    local q = shaker.transform.localPosition
    TLog(string.format("demo: EF moved a box to (%g, %g), scaled one to %g, coloured one (%g, %g, %g), " ..
        "the shake ended where it began: %s, the spin turned a half turn (to a frame): %s, the jolt came to rest at x %g",
        p.x, p.y, s.x, c.r, c.g, c.b, tostring(q.x == -560 and q.y == -20),
        tostring(math.abs(spinner.transform.localEulerAngles.z - 180) <= 3), jolted.transform.localPosition.x))
    M.done = true
end)

return M
