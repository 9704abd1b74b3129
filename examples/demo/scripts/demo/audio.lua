-- The demo's music: the "AudioManager" module template carries the album "demo" (two tones of
-- 4 s), which plays in AlbumLoop with a few clicks over it. The mix (--audio-out) shows the
-- fade in of the first track, the change to the second and its fade in.
local audio = { done = false }

coroutine.start(function()
    AudioManager.PlayAlbum("demo", AudioManager.BgmMode.AlbumLoop)
    TLog("demo: the album demo plays in AlbumLoop")
    for _ = 1, 3 do
        coroutine.wait(0.5)
        AudioManager.PlaySoe("soe_demo_click")
    end
    coroutine.wait(5.5)
    TLog("demo: music volume " .. AudioManager.bgmVolume .. ", effects muted " .. tostring(AudioManager.soeMute))
    audio.done = true
end)

return audio
