-- The demo's other sounds: the play button's click sound (its UIButtonSoe, clicked by the input
-- file), a clip of the effect set "soe_set_demo" played at twice its speed, and music through the
-- scripts' audio player "AudioMgr": opened, one track, a switch that fades the first out at 3 per
-- second, an effect, and a stop. All of it is in the mix (out/demo-mix.wav).
local M = { done = false }

local click = SceneObject.Find("PlayButton")
click = click and click:GetComponent("UIButtonSoe")
TLog("demo: PlayButton clicks with " .. (click and click.soeName or "nothing"))

coroutine.start(function()
    coroutine.wait(1)
    AudioMgr.Mute(true)
    AudioMgr.PlayBGM("bgm_demo_mgr_a", 0.6, true)
    TLog("demo: AudioMgr plays bgm_demo_mgr_a")

    coroutine.wait(1)
    local go = SceneObject.New("SoeSet")
    go:AddComponent("AudioSource")
    local set = go:AddComponent("SoeSetPlayer")
    set:LoadImmediate("soe_set_demo")
    set.speed = 2
    set:PlayOnce("hit")
    TLog(string.format("demo: the effect set has %d clips, hit plays at speed %d",
        set.soeSet and set.soeSet.Count or 0, set.speed))

    coroutine.wait(1)
    AudioMgr.PlayBGM("bgm_demo_mgr_b", 0.6, true)
    AudioMgr.PlayAudioEffect("soe_demo_click", 0.8)
    TLog("demo: AudioMgr switches to bgm_demo_mgr_b")

    coroutine.wait(2)
    AudioMgr.StopBGM()
    coroutine.wait(0.5)
    TLog("demo: AudioMgr stopped its music")
    M.done = true
end)

return M
