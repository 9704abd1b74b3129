-- The per-frame beat: the runtime calls Update, LateUpdate and FixedUpdate every frame; each
-- runs its event list. CoUpdateBeat runs after UpdateBeat for script-side coroutine pumps.
UpdateBeat = Event.New("Update")
CoUpdateBeat = Event.New("CoUpdate")
LateUpdateBeat = Event.New("LateUpdate")
FixedUpdateBeat = Event.New("FixedUpdate")

function Update(deltaTime, unscaledDeltaTime)
    UpdateBeat(deltaTime, unscaledDeltaTime)
    CoUpdateBeat(deltaTime, unscaledDeltaTime)
end

function LateUpdate()
    LateUpdateBeat()
end

function FixedUpdate(fixedDeltaTime)
    FixedUpdateBeat(fixedDeltaTime)
end
