-- The demo's intro movie: the "Intro" template's movie player plays the packaged movie model
-- "vid_demo_intro" (one second) twice, calls these functions at its start and at each loop
-- point, then fades out and hides its object.
local movie = { done = false }

Intro = {}
function Intro.OnStart(transform)
    TLog("demo: intro movie starts on " .. transform.name)
end
function Intro.OnLoop(transform, frame)
    TLog("demo: intro movie loop point at frame " .. frame)
end

local template = AssetManager.LoadPrefab("Intro")
if not template then
    TLogError("demo: the Intro template is missing from the game's data/ folder")
    movie.done = true
    return movie
end
local intro = EngineObject.Instantiate(template)
coroutine.start(function()
    while intro.activeSelf do coroutine.step() end
    TLog("demo: intro movie faded out and hid itself")
    movie.done = true
end)

return movie
