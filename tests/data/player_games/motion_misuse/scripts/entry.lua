-- Easing, a spinner and a spring counter used from a coroutine: bad arguments, a failing
-- handler, destroyed objects; then a normal quit.
Game = { OnCatchLuaException = function() end }
local E = EaseFunctions.EaseType
coroutine.start(function()
    local ends = EaseFunctions.GetValue(E.easeOutElastic, 0, 1, 1)
    local punch = EaseFunctions.GetValue(E.punch, 0, 1, 0.5)
    local outside = EaseFunctions.GetValue(40, 0, 1, 0.5)
    local okText = pcall(EaseFunctions.GetValue, E.linear, "a", 1, 0.5)
    local okFew = pcall(EaseFunctions.GetValue, E.linear, 1)
    TLog("motion_misuse: ease " .. table.concat({ends, punch, outside, tostring(okText), tostring(okFew)}, " "))

    local spinner = SceneObject.New("spinner")
    local w = Whirling.Begin(spinner, Vec3.New(0, 0, 1), 10, 2, 0)
    local counter = SceneObject.New("counter")
    local updates, finished = 0, 0
    local s = SpringValue.Begin(counter, 0, 100, 10, function(sv)
        updates = updates + 1
        if updates == 2 then error("a failing handler") end
    end, function(sv) finished = finished + 1 end)
    local okNoFn = pcall(SpringValue.Begin, counter, 0, 1, 1, 5, nil)
    coroutine.wait(3)
    TLog("motion_misuse: spun " .. math.floor(spinner.transform.localEulerAngles.z + 0.5))
    TLog("motion_misuse: counted " .. s.Value .. " finished " .. finished .. " updates>2 " .. tostring(updates > 2) ..
         " " .. tostring(okNoFn))

    SceneObject.Destroy(spinner)
    SceneObject.Destroy(counter)
    coroutine.step()
    coroutine.step()
    local okPlay = pcall(function() w:Play() end)
    local okValue = pcall(function() return s.Value end)
    local okBegin, again = pcall(Whirling.Begin, spinner, Vec3.New(0, 0, 1), 1, 0, 0)
    local okNil, none = pcall(SpringValue.Begin, nil, 0, 1, 1)
    TLog("motion_misuse: after destroy " .. table.concat({tostring(okPlay), tostring(okValue), tostring(okBegin),
        tostring(again), tostring(okNil), tostring(none)}, " "))

    local tipGo = SceneObject.New("tip")
    local tip = tipGo:AddComponent("PopItemTip")
    tip.showTime = 0.2
    tip.fadeTime = 0.1
    local okRO = pcall(function() tip.cacheTranform = nil end)
    local okTime = pcall(function() tip.showTime = "long" end)
    local sameTf = tip.cacheTranform == tipGo.transform
    coroutine.wait(0.5)
    local okGone = pcall(function() return tip.showTime end)
    local okClick = pcall(function() tip:OnPointerClick() end)
    local clicked = SceneObject.New("clicked"):AddComponent("PopItemTip")
    coroutine.step()
    clicked:OnPointerClick()
    coroutine.wait(1.5)
    TLog("motion_misuse: tips " .. table.concat({tostring(okRO), tostring(okTime), tostring(sameTf), tostring(okGone),
        tostring(okClick), tostring(SceneObject.Find("clicked") == nil)}, " "))

    local jolt = SceneObject.New("jolt")
    ActiveAnima.Begin(jolt, Vec3.New(0, 50, 0), 1, 0.5)
    local odd = SceneObject.New("odd")
    ActiveAnima.Begin(odd, Vec3.New(0, 50, 0), 7)
    local okStyle = pcall(ActiveAnima.Begin, jolt, Vec3.New(0, 1, 0), "move")
    coroutine.wait(0.1)
    local moved = jolt.transform.localPosition.y ~= 0
    local playing = ActiveAnima.IsPlaying(jolt)
    ActiveAnima.Remove(jolt)
    coroutine.step()
    local restored = jolt.transform.localPosition.y == 0
    SceneObject.Destroy(jolt)
    coroutine.step()
    local okGoneBegin = pcall(ActiveAnima.Begin, jolt, Vec3.New(0, 1, 0), 1)
    local okGonePlaying, gonePlaying = pcall(ActiveAnima.IsPlaying, jolt)
    local okGoneRemove = pcall(ActiveAnima.Remove, jolt)
    TLog("motion_misuse: jolts " .. table.concat({tostring(moved), tostring(playing), tostring(restored),
        tostring(odd.transform.localPosition.y == 0), tostring(okStyle), tostring(okGoneBegin),
        tostring(okGonePlaying), tostring(gonePlaying), tostring(okGoneRemove)}, " "))
    TLog("motion_misuse: done")
    Player.Quit(0)
end)
