-- A review game: the graphic loads, chat texts, sort binders, multi-quad and mesh graphics and
-- the localised labels and input filters, used the ordinary way from coroutines and then
-- abused: outside chat text of every bad shape, re-entrant callbacks, owners destroyed mid-load,
-- wrong arguments, huge numbers and objects used after a full collection.
Game = { OnCatchLuaException = function(message) TLog("review_widgets: caught " .. tostring(message):match("^[^\n]*")) end }

local function refused(fn, ...)
    local ok = pcall(fn, ...)
    return not ok
end
local function count(list)
    local n = 0
    for _, fn in ipairs(list) do if refused(fn) then n = n + 1 end end
    return n
end
local function node(name, parent)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    if parent then rt:SetParent(parent.transform, false) end
    return go
end
local function frames(n) for _ = 1, n do coroutine.step() end end
local function shown(t) return (t.realText:gsub("\194\160", "~")) end

local root = node("Canvas")
root:AddComponent(Canvas)

-- ---- chat text: outside input ---------------------------------------------------------------
Words = { calls = 0 }
function Words.Plain(sn) Words.calls = Words.calls + 1; return "w" .. sn end
function Words.Long(sn) return string.rep("Long", 200) end
function Words.Empty() return "" end
function Words.Number(sn) return 42 end
function Words.Nil() return nil end
function Words.Table() return {} end
function Words.Yield() coroutine.yield(); return "y" end
function Words.BadUtf8() return "\255\254\192\128" end

local function chatBox(name)
    local emoji = node(name .. "Emoji", root)
    emoji:AddComponent("UISprite")
    emoji:SetActive(false)
    local word = node(name .. "Word", root)
    word:AddComponent("Text")
    node("Line", word):AddComponent("Text")
    word:SetActive(false)
    local bubble = node(name .. "Bubble", root)
    local chat = node(name, bubble)
    chat:GetComponent(RectTransform).sizeDelta = Vec2.New(400, 100)
    local text = chat:AddComponent("ImageText")
    local cwh = chat:AddComponent("ChecktextWH")
    text.go = emoji
    text.word = word
    text.wordFunc = "Words.Plain"
    cwh.maxLen = 300
    return chat, text, cwh, bubble
end

local function chatPhase()
    local chat, text, cwh, bubble = chatBox("Chat")
    local messages = {
        "",
        " ",
        "<", ">", "[", "]", "<>", "[]", "<<1>>", "[[1]]", "<1", "1>", "[1", "<1>[", "<123>", "[1234]",
        "<-1>", "[-1]", "<1 >", "[ 1]", "<١>", "[１]",
        "\255\254\253", "\192\128", "\237\160\128", "\237\176\128", "\240\159\152", "a\0b<1>",
        "\237\160\128<1>\237\176\128[2]",
        string.rep("<1>", 3000),
        string.rep("[1]", 2000),
        string.rep("<", 5000) .. string.rep(">", 5000),
        string.rep("<1>[2]", 500),
        string.rep("x", 20000),
        string.rep(" ", 5000),
        "\194\160<1>\194\160[2]",
        "😀<1>😀[2]😀",
    }
    local built = 0
    for _, m in ipairs(messages) do
        text.text = m
        coroutine.step()
        coroutine.step()
        built = built + 1
    end
    TLog(string.format("review_widgets: chat messages %d, last '%s'", built, shown(text)))

    -- Word functions of every wrong kind.
    local results = {}
    for _, fn in ipairs({ "Words.Long", "Words.Empty", "Words.Number", "Words.Nil", "Words.Table", "Words.Yield",
                          "Words.BadUtf8", "Words", "Words.Plain.x", "", "..", "string.rep", "_G", "print" }) do
        text.wordFunc = fn
        text.text = "a[1]b<2>c[3]" .. fn
        coroutine.step()
        coroutine.step()
        results[#results + 1] = #text.realText
    end
    TLog("review_widgets: word functions " .. table.concat(results, " "))

    -- A word function that changes the text, and one that destroys the widget mid-build.
    function Words.Retext(sn)
        text.text = "<1>[" .. sn .. "]"
        return "r"
    end
    text.wordFunc = "Words.Retext"
    text.text = "[5]"
    frames(4)
    TLog("review_widgets: retext '" .. shown(text) .. "'")
    text.wordFunc = "Words.Plain"
    frames(2)

    -- Long words in a narrow bubble: the wrap retries.
    chat:GetComponent(RectTransform).sizeDelta = Vec2.New(30, 100)
    text.wordFunc = "Words.Long"
    text.text = string.rep("ab [1] ", 20)
    frames(4)
    text.text = string.rep("[1]", 50)
    frames(4)
    TLog("review_widgets: wrapped " .. tostring(#text.realText > 0))

    -- ChecktextWH with bad sizes.
    local sizes = {}
    for _, v in ipairs({ 0, -1, 1e-30, 1e30, math.huge, -math.huge, 0 / 0 }) do
        cwh.maxLen = v
        cwh:SetTextSize(string.rep("m", 100))
        local s = bubble:GetComponent(RectTransform).sizeDelta
        sizes[#sizes + 1] = string.format("%g", s.y)
    end
    cwh.maxLen = 300
    cwh:SetTextSize("")
    cwh:SetTextSize("\255\237\160\128")
    TLog("review_widgets: bubble heights " .. table.concat(sizes, " "))

    local bad = count({
        function() text.text = nil end,
        function() text.text = 5 end,
        function() text.text = {} end,
        function() text.emojiSize = nil end,
        function() text.wordLen = "x" end,
        function() text.go = 1 end,
        function() cwh:SetTextSize() end,
        function() cwh:SetTextSize(nil) end,
        function() cwh.bord = 7 end,
        function() ImageText.UpdateAtlasSprite(nil) end,
    })
    TLog("review_widgets: chat bad arguments refused " .. bad)

    -- Destroyed mid-build by the word function.
    function Words.Kill(sn)
        SceneObject.Destroy(chat)
        return "k"
    end
    text.wordFunc = "Words.Kill"
    text.text = "<1>[1]<2>[2]"
    frames(3)
    -- Gone, and all Lua references dropped, then a full collection.
    SceneObject.Destroy(bubble)
    frames(2)
    local dead = count({
        function() return text.realText end,
        function() cwh:SetTextSize("x") end,
        function() text.text = "<1>" end,
    })
    text, cwh, chat, bubble = nil, nil, nil, nil
    collectgarbage("collect")
    collectgarbage("collect")
    frames(2)
    TLog("review_widgets: chat destroyed refused " .. dead)

    -- Emoji images with odd parents.
    local img = node("EmojiImg", root):AddComponent("EmojiImage")
    img.sceneObject.transform:SetParent(nil, false)
    img.sceneObject.transform:SetParent(root.transform, false)
    SceneObject.Destroy(img.sceneObject)
    frames(1)
    TLog("review_widgets: emoji image " .. tostring(refused(function() return img.texture end)))
end

-- ---- graphic loads ----------------------------------------------------------------------------
local function loadPhase()
    local go = node("Pic", root)
    local raw = go:AddComponent(typeof("UIRawImage"))
    local labelGo = node("Label", root)
    local label = labelGo:AddComponent(Text)
    local loaders = {}
    -- Loads cancelled and restarted, many times, each kind.
    for i = 1, 50 do
        loaders[#loaders + 1] = raw:LoadAsync("missing_" .. (i % 3), i % 2 == 0, true, i % 3 == 0)
        if i % 5 == 0 then raw:UnLoad() end
        loaders[#loaders + 1] = raw:LoadMatAsync("mat_" .. i)
        if i % 7 == 0 then raw:LoadSync("missing_sync", true) end
        label:LoadSync("font_" .. i)
    end
    coroutine.wait(0.7)
    local same = true
    for _, l in ipairs(loaders) do if l ~= loaders[1] then same = false end end
    TLog("review_widgets: loads one loader " .. tostring(same) .. ", spinners " .. go.transform.childCount)

    -- Odd names and wrong arguments.
    local odd = {}
    for _, n in ipairs({ "", string.rep("n", 10000), "../../etc/passwd", "a\0b", "\255\254", "/abs/path" }) do
        odd[#odd + 1] = tostring(raw:LoadAsync(n) ~= nil)
    end
    TLog("review_widgets: odd names " .. table.concat(odd, " "))
    local bad = count({
        function() raw:LoadAsync(nil) end,
        function() raw:LoadAsync(5) end,
        function() raw:LoadAsync({}) end,
        function() raw:LoadAsync("a", nil, nil) end,
        function() raw:LoadSync("a", "yes") end,
        function() raw:LoadMatSync(nil) end,
        function() raw.LoadAsync(nil, "a") end,
        function() raw.LoadAsync(label, "a", true, true, true) end,
        function() Graphic.UnLoad(go) end,
    })
    TLog("review_widgets: load bad arguments refused " .. bad)

    -- The loader itself destroyed, then loads again on its graphic.
    local loader = raw:LoadAsync("missing_again", true, true, true)
    SceneObject.Destroy(loader)
    local again = raw:LoadAsync("missing_again2", true, true, true)
    frames(2)
    local after = raw:LoadAsync("missing_again3", true, true, true)
    TLog("review_widgets: loader destroyed, again " .. tostring(again ~= nil) .. ", after " .. tostring(after ~= nil and after ~= loader))
    coroutine.wait(0.7)

    -- Owners destroyed mid-load, the Lua side drops everything, a full collection runs.
    for i = 1, 20 do
        local g = node("Doomed" .. i, root)
        local r = g:AddComponent(typeof("UIRawImage"))
        r:LoadAsync("doomed_" .. i, true, true, true)
        r:LoadMatAsync("doomed_mat_" .. i)
        if i % 2 == 0 then SceneObject.Destroy(g) else SceneObject.Destroy(r) end
    end
    SceneObject.Destroy(go)
    loaders, loader, again, after = nil, nil, nil, nil
    collectgarbage("collect")
    coroutine.wait(1)
    collectgarbage("collect")
    frames(2)
    local dead = count({
        function() raw:LoadAsync("a") end,
        function() raw:UnLoad() end,
        function() raw:LoadMatSync("m") end,
    })
    label:UnLoad()
    label:UnLoad()
    SceneObject.Destroy(labelGo)
    frames(1)
    TLog("review_widgets: loads destroyed refused " .. dead)
end

-- ---- multi-quad and mesh graphics ------------------------------------------------------------
local function multiPhase()
    local results = {}
    for _, kind in ipairs({ "UIMultiSprite", "UIMultiTexture", "UIMeshLite", "UIMeshModifier" }) do
        local go = node(kind, root)
        if kind == "UIMeshModifier" then go:AddComponent(Image) end
        local c = go:AddComponent(kind)
        results[#results + 1] = tostring(c ~= nil)
        frames(1)
        if c then
            go:SetActive(false)
            go:SetActive(true)
            if c.LoadAsync then c:LoadAsync("no_mesh_" .. kind, true, true, true) end
        end
        frames(1)
        SceneObject.Destroy(go)
    end
    -- A corner modifier on an image and on nothing drawable.
    local imgGo = node("Img", root)
    imgGo:AddComponent(Image)
    imgGo:AddComponent("UIMeshModifier")
    local bare = refused(function() node("Bare", root):AddComponent("UIMeshModifier") end)
    frames(2)
    SceneObject.Destroy(imgGo)
    collectgarbage("collect")
    frames(1)
    TLog("review_widgets: multi " .. table.concat(results, " ") .. ", modifier without a graphic refused " .. tostring(bare))
end

-- ---- sort binders ----------------------------------------------------------------------------
local function sortPhase()
    local win = node("Win", root)
    local canvas = win:AddComponent(Canvas)
    canvas.overrideSorting = true
    canvas.sortingOrder = 10
    local monitor = win:AddComponent("UISortCanvasMonitor")
    local inner = node("Inner", win)
    local innerCanvas = inner:AddComponent(Canvas)
    innerCanvas.overrideSorting = true
    local binder = inner:AddComponent("UISortCanvasBinder")
    frames(1)
    local orders = {}
    for _, v in ipairs({ 2147483647, -2147483648, 2147483646, 1e9, -1e9 }) do
        local ok = pcall(function() binder.offset = v end)
        canvas.sortingOrder = 32767
        frames(1)
        canvas.sortingOrder = -32768
        frames(1)
        orders[#orders + 1] = tostring(ok) .. ":" .. innerCanvas.sortingOrder
    end
    TLog("review_widgets: sort offsets " .. table.concat(orders, " "))
    local bad = count({
        function() binder.offset = 1e300 end,
        function() binder.offset = 0 / 0 end,
        function() binder.offset = math.huge end,
        function() binder.monitor = binder end,
        function() monitor:Register(nil) end,
        function() monitor:UnRegister() end,
    })
    binder.offset = 0
    -- A binder registered many times, with many dead binders around.
    for i = 1, 40 do
        local b = node("B" .. i, win)
        b:AddComponent(Canvas)
        local x = b:AddComponent("UISortCanvasBinder")
        monitor:Register(x)
        monitor:Register(x)
        if i % 2 == 0 then SceneObject.Destroy(b) end
    end
    frames(2)
    canvas.sortingOrder = 5
    frames(2)
    -- The monitor is destroyed while a binder points at it, the binder re-targeted to itself.
    SceneObject.Destroy(monitor)
    frames(1)
    binder.monitor = nil
    binder.offset = 3
    local depth = win:AddComponent("UIDepth")
    local poly = node("Poly", root):AddComponent("PolygonImage")
    local hits = {}
    for _, p in ipairs({ Vec2.New(0, 0), Vec2.New(1e30, -1e30), Vec2.New(0 / 0, 0 / 0) }) do
        hits[#hits + 1] = tostring(poly:IsRaycastLocationValid(p, nil))
    end
    SceneObject.Destroy(win)
    monitor, binder, depth = nil, nil, nil
    collectgarbage("collect")
    frames(2)
    TLog("review_widgets: sort bad arguments refused " .. bad .. ", hits " .. table.concat(hits, " "))
    SceneObject.Destroy(poly.sceneObject)
end

-- ---- localised labels and input filters ------------------------------------------------------
local function localizePhase()
    local words = { fmt = "{0} and {1}", broken = "{", open = "{0", far = "{99}", neg = "{-1}", spec = "{0:x}",
                    brace = "}}{{", huge = "{2147483648}" }
    LUA_M.OnLocal = function(key) return words[key] end
    local go = node("Loc", root)
    local label = go:AddComponent(Text)
    local loc = go:AddComponent("UITextLocalize")
    loc.mTexts = { "a", "b" }
    loc.style = BaseUILocalize.Style.Format
    local outs = {}
    for _, key in ipairs({ "fmt", "broken", "open", "far", "neg", "spec", "brace", "huge", "missing", "" }) do
        local ok = pcall(function() loc:SetText(key, false) end)
        outs[#outs + 1] = tostring(ok) .. "=" .. label.text
    end
    TLog("review_widgets: formats " .. table.concat(outs, " / "))
    local bad = count({
        function() loc:SetText(-1, "x", true) end,
        function() loc:SetText(1e9, "x", true) end,
        function() loc:SetText(2147483648, "x", true) end,
        function() loc.mTexts = { { text = 5 } } end,
        function() loc.style = 99 end,
        function() loc.style = -1 end,
    })
    TLog("review_widgets: label after bad '" .. label.text .. "', refused " .. bad)

    local fieldGo = node("Field", root)
    fieldGo:AddComponent(Image)
    local field = fieldGo:AddComponent(InputField)
    local chat = fieldGo:AddComponent("ChatFilter")
    local emoji = fieldGo:AddComponent("EmojiFilter")
    chat.charLimit = 5
    chat.byteLimit = 6
    local answers = {}
    for _, case in ipairs({
        { "\255\254", 0, 65 }, { "\237\160\128", 1, 0xDC00 }, { "abc", -5, 65 }, { "abc", 1e9, 65 },
        { "abc", 2, -1 }, { "abc", 2, 0x10000 }, { "", 0, 0 }, { string.rep("\255", 100), 50, 66 },
    }) do
        local ok, r = pcall(function() return chat:OnValidateInput(case[1], case[2], case[3]) end)
        answers[#answers + 1] = tostring(ok) .. ":" .. tostring(r)
    end
    chat.validation = ChatFilter.Validation.Name
    chat.charLimit = 0
    chat.byteLimit = 0
    for _, case in ipairs({ { "\255", 0, 97 }, { "\237\160\128 ", 1, 32 }, { "ab", -1, 39 }, { "ab", 99, 39 } }) do
        local ok, r = pcall(function() return chat:OnValidateInput(case[1], case[2], case[3]) end)
        answers[#answers + 1] = tostring(ok) .. ":" .. tostring(r)
    end
    answers[#answers + 1] = tostring(emoji:ValidateInput("\255", -1, 0xD800))
    TLog("review_widgets: filters " .. table.concat(answers, " "))

    SceneObject.Destroy(go)
    frames(2)
    loc, label = nil, nil
    collectgarbage("collect")
    frames(1)
    SceneObject.Destroy(fieldGo)
    frames(1)
    TLog("review_widgets: filters destroyed refused " .. count({
        function() return chat:OnValidateInput("a", 0, 65) end,
        function() chat.charLimit = 3 end,
        function() return emoji:ValidateInput("a", 0, 65) end,
    }))
end

-- ---- a typed chat field (input.txt): invalid UTF-8 and surrogate halves typed, then Enter,
-- whose end-of-edit function destroys the filter and the field from inside the event ---------
SceneObject.New("EventSystem"):AddComponent(EventSystem)
root:AddComponent(GraphicRaycaster)
Typed = {}
do
    local fieldGo = node("Typed", root)
    local rt = fieldGo:GetComponent(RectTransform)
    rt.sizeDelta = Vec2.New(200, 40)
    rt.anchoredPosition = Vec2.New(0, 200)
    fieldGo:AddComponent(Image)
    local field = fieldGo:AddComponent(InputField)
    local emojiFilter = fieldGo:AddComponent("EmojiFilter")
    local chatFilter = fieldGo:AddComponent("ChatFilter")
    chatFilter.byteLimit = 20
    chatFilter.onEndEdit = "Typed.Ended"
    function Typed.Ended()
        Typed.text = field.text
        SceneObject.Destroy(chatFilter)
        SceneObject.Destroy(fieldGo)
        Typed.ended = (Typed.ended or 0) + 1
    end
    Typed.field = field
end

coroutine.start(function()
    while not Typed.ended and Time.frameCount < 100 do coroutine.step() end
    coroutine.step()
    -- U+FFFD, the replacement of each ill-formed part, shown as "?"
    local typed = Typed.text or ""
    local t = typed:gsub("\239\191\189", "?")
    TLog(string.format("review_widgets: typed %d bytes '%s', ended %s, field gone %s", #typed, t, tostring(Typed.ended),
        tostring(refused(function() return Typed.field.text end))))
end)

coroutine.start(function()
    coroutine.step()
    for _, phase in ipairs({ chatPhase, loadPhase, multiPhase, sortPhase, localizePhase }) do
        local ok, err = pcall(phase)
        if not ok then TLog("review_widgets: phase failed " .. tostring(err)) end
        collectgarbage("collect")
        frames(1)
    end
    TLog("review_widgets: done")
    Player.Quit(0)
end)
