-- The entry script of the demo game: the host runs it once, one frame after it started.
local config = require "demo.config"
local demoAudio  -- the music part, started last
local demoSounds  -- the click sound, an effect set and AudioMgr's music, started last
local demoMotion = require "demo.motion"  -- a spinner, a spring counter and two tips
local demoEffects = require "demo.effects"  -- boxes moved, scaled, coloured, shaken, spun and jolted by EF
local demoControls = require "demo.controls"  -- a button, a toggle, a slider; the layout panels
local demoScroll = require "demo.scroll"  -- a flung item list and a name field
local demoWidgets = require "demo.widgets"  -- UI bounds, a spring approach, a particle burst
local demoWrap = require "demo.wraplist"  -- a recycling list of 1,000 rows, flung, snapped and edited
local demoMovie  -- the intro movie, started last

Game = {}

-- Every Lua error that reaches native code is reported here.
function Game.OnCatchLuaException(message, stack)
    TLogError("demo: caught " .. message)
end

TLog("demo: entry starts", "ADR =", ADR, "EN_SKIP =", EN_SKIP)

-- Callback slots on the host object.
LUA_M.OnQuit = function() TLog("demo: OnQuit slot") end
LUA_M.OnDispose = function()
    -- Everything the run wrote (data, logs, cache, and later captures) is under this folder.
    TLog("demo: outputs are under " .. Application.persistentDataPath)
    TLog("demo: the end")
end
LUA_M.OnMemoryWarning = function(level) TLog("demo: memory warning", level) end

-- An asset of the bundle vask-bundle built for the demo. The player has logged why a bundle
-- does not open.
local text = Player.LoadBundleText(config.bundle, config.greeting)
if not text then
    Player.Quit(1)
    return
end
TLog("demo: the bundle's " .. config.greeting .. " says: " .. tostring(text))

-- Work for the thread pool; the answer comes back through the main-thread queue.
local notes
Player.ReadTextAsync(config.notes, function(content, err)
    if not content then
        TLogError("demo: cannot read " .. config.notes .. " of the game's data/ folder: " .. tostring(err))
        Player.Quit(1)
        return
    end
    notes = content
    TLog("demo: back on the main thread with " .. #content .. " bytes")
end)

-- An asset by name through the asset manager: it resolves to the packaged resource.
local intro = AssetManager.LoadAssetAsync(config.intro, function(asset)
    TLog("demo: asset " .. asset.name .. " is loaded")
end)
local introDone = false

-- A file from the game server's HTTP side, resumed by a second task.
local download = require "demo.download"
download.start()

-- A scene object found by name and moved each frame.
local hero = SceneObject.Find("Hero") or SceneObject.New("Hero")

-- The Start scene's canvas: once the canvas update built its graphics, each one's rect size.
local function LogCanvas()
    local canvas = SceneObject.Find("Canvas")
    if not canvas then
        TLogError("demo: the Start scene has no canvas")
        return
    end
    local root = canvas.transform
    for i = 0, root.childCount - 1 do
        local graphic = root:GetChild(i):GetComponent("Graphic")
        if graphic then
            local r = graphic:GetPixelAdjustedRect()
            TLog(string.format("demo: graphic %s %g x %g, texture %s", tostring(graphic), r.width, r.height,
                graphic.mainTexture.name))
        end
    end
end

-- The device SDK bridge: start-up and a login.
local sdk = require "demo.sdk"

-- The game server: login, requests, a push and a heartbeat (demo/server.lua).
local server = require "demo.server"

-- The per-frame beat: quit once the answers are in and a few frames have passed.
local frames = 0
UpdateBeat:Add(function(dt)
    frames = frames + 1
    if frames == 1 then LogCanvas() end
    if not introDone then
        local done, pro = intro:doneAndProcess()
        TLog(string.format("demo: loading %s %.0f%% (%d loading)", intro.name, pro * 100, AssetManager.loadingCount))
        introDone = done
    end
    hero.transform:Translate(1, 0, 0)
    if notes and introDone and demoAudio.done and demoSounds.done and demoMovie.done and download.done() and demoMotion.done and
        demoEffects.done and demoControls.done and demoScroll.done and demoWrap.done and sdk.done and server.done and
        frames >= config.quitAfterFrames then
        server.report()
        local p = hero.transform.localPosition
        TLog(string.format("demo: %s moved to (%g, %g, %g)", hero.name, p.x, p.y, p.z))
        TLog(string.format("demo: %d frames of %.4f s, quitting", frames, dt))
        Player.Quit(0)
    end
end)

-- The Start scene's texts, once laid out: the paragraph's lines and preferred size, and the
-- size the fitter gave the label.
local textFrames = 0
UpdateBeat:Add(function()
    textFrames = textFrames + 1
    if textFrames ~= 2 then return end
    local function R(x) return math.floor(x + 0.5) end
    local paragraph = SceneObject.Find("Paragraph")
    local label = SceneObject.Find("Label")
    if not paragraph or not label then
        TLogError("demo: the Start scene has no texts")
        return
    end
    local p = paragraph:GetComponent("Text")
    TLog(string.format("demo: paragraph %d lines, preferred %d x %d", p.lineCount, R(p.preferredWidth),
        R(p.preferredHeight)))
    local r = label.transform.rect
    TLog(string.format("demo: label fitted to %d x %d", R(r.width), R(r.height)))
end)

-- The demo screen, a page made from a template: its container asks the demo's load hook for its
-- script "demo.screen" when it is made, and the table it gets sees "OnEnable" and then "Start".
local class = require "demo.class"
class.install()
local screenAsset = AssetManager.LoadAsset("DemoScreen")
local screenTemplate = screenAsset and screenAsset:GetAsset(typeof("SceneObject"))
if screenTemplate then
    demoWidgets.watchBurst(EngineObject.Instantiate(screenTemplate))
else
    TLogError("demo: the screen template DemoScreen is not in the game's data/ folder")
end

-- Music and effects through the audio module (demo/audio.lua).
demoAudio = require "demo.audio"

-- The button's click sound, an effect set played sped up and music through AudioMgr (demo/sounds.lua).
demoSounds = require "demo.sounds"

-- The intro movie (demo/movie.lua).
demoMovie = require "demo.movie"

-- The packable widgets: atlas icons packed at run time and a raw image (demo/packables.lua).
require "demo.packables"

-- The banner, loaded through its graphic and fading in (demo/banner.lua).
require "demo.banner"

-- A floating panel that closes on a press outside it (demo/float.lua).
require "demo.float"

-- A floating window from a template, refreshed and closed by the input file (demo/window.lua).
require "demo.window"

-- Two windows swap their canvas orders; a nested canvas follows its own window (demo/sorting.lua).
require "demo.sorting"

-- A chat bubble with emoji and a place-name link (demo/chat.lua).
require "demo.chat"

-- Localised labels in two languages, a filtered chat field and a version label (demo/texts.lua).
require "demo.texts"

-- A module-table object that counts frames (the "Counter" template, demo/counter.lua).
local counterTemplate = AssetManager.LoadPrefab("Counter")
if counterTemplate then EngineObject.Instantiate(counterTemplate) end

-- The recycling list's rows from a Lua table through the grid's holder variables (demo/wraprows.lua).
require "demo.wraprows"

-- A gradient title, a price kept whole and a limited input field (demo/limits.lua).
require "demo.limits"

-- Tutorial anchors, a page button and a dragged map (demo/tutorial.lua).
require "demo.tutorial"
