-- A game with localised labels, chat and emoji filters on a typed field (input.txt) and a
-- version and a clock label, used from a coroutine: the styles, the Lua format through STRF
-- and its failures, bad arguments, and everything used again after it was destroyed.
Game = { OnCatchLuaException = function(message) TLog("localize_filters: caught " .. tostring(message):match("^[^\n]*")) end }

local function refused(fn)
    local ok = pcall(fn)
    return not ok
end
local function errorOf(fn)
    local ok, err = pcall(fn)
    if ok then return "ok" end
    return tostring(err):match("^[^\n]*"):gsub("^.-:%d+: ", "")
end

-- Keys the language table lacks go to the scripts.
local words = { greet = "Hello", lv = "Lv.{0} {1}", hero = "Hero" }
LUA_M.OnLocal = function(key) return words[key] end

local root = SceneObject.New("Canvas")
root:AddComponent(RectTransform)
root:AddComponent(Canvas)
root:AddComponent(GraphicRaycaster)
SceneObject.New("EventSystem"):AddComponent(EventSystem)

local function node(name, w, h, x, y)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    rt:SetParent(root.transform, false)
    rt.sizeDelta = Vec2.New(w, h)
    rt.anchoredPosition = Vec2.New(x or 0, y or 0)
    return go
end

-- the chat field: a name rule, 12 characters, no emoji; Enter calls Chat.Ended
Chat = { ended = {} }
function Chat.Ended() Chat.ended[#Chat.ended + 1] = Chat.field.text end
local fieldGo = node("chat", 200, 40, 0, 200)
fieldGo:AddComponent(Image)
Chat.field = fieldGo:AddComponent(InputField)
local emoji = fieldGo:AddComponent("EmojiFilter")
local chat = fieldGo:AddComponent("ChatFilter")
chat.validation = ChatFilter.Validation.Name
chat.charLimit = 12
chat.onEndEdit = "Chat.Ended"

coroutine.start(function()
    -- labels: the label's text is the key
    local titleGo = node("title", 300, 40, 0, 0)
    local title = titleGo:AddComponent(Text)
    title.text = "greet"
    local loc = titleGo:AddComponent("UITextLocalize")
    local seen = { title.text }
    loc.mTexts = { { text = "12", ["local"] = true }, "hero" }
    loc:SetText("lv", false)
    seen[#seen + 1] = title.text
    loc.style = BaseUILocalize.Style.Format
    seen[#seen + 1] = title.text
    loc:SetText(", ", true)
    loc.style = BaseUILocalize.Style.Join
    seen[#seen + 1] = title.text
    loc.style = BaseUILocalize.Style.Concat
    seen[#seen + 1] = title.text
    loc:SetText(1, "Mage", true)
    seen[#seen + 1] = title.text
    TLog("localize_filters: styles " .. table.concat(seen, "|") .. " " .. loc.argCount)
    coroutine.step()
    TLog("localize_filters: plain custom " .. errorOf(function() loc.style = BaseUILocalize.Style.CustomFormat end) ..
        " kept " .. title.text .. " " .. tostring(loc.style))

    -- the Lua variant: STRF missing, then a working one, then a failing one
    local luaGo = node("lua", 300, 40, 0, -60)
    local luaText = luaGo:AddComponent(Text)
    local luaLoc = luaGo:AddComponent("LuaUITextLocalize")
    luaText.text = "before"
    luaLoc.mTexts = { { text = "7", ["local"] = true }, "hero" }
    luaLoc:SetText("lv", false)
    luaLoc.style = BaseUILocalize.Style.CustomFormat  -- STRF is missing: logged, the label stays
    local missing = luaText.text
    STRF = function(fmt, a, b) return (fmt:gsub("{0}", a):gsub("{1}", b)) end
    luaLoc:OnLocalize()
    local formatted = luaText.text
    STRF = function() error("no format today") end
    local failed = errorOf(function() luaLoc:OnLocalize() end)
    STRF = function() return 5 end
    luaLoc:OnLocalize()
    TLog("localize_filters: lua " .. missing .. "|" .. formatted .. "|" .. failed .. "|" .. luaText.text)

    local bad = {}
    for _, fn in ipairs({
        function() loc:SetText(1) end,
        function() loc.style = "Join" end,
        function() loc.mTexts = 5 end,
        function() loc.mTexts = { true } end,
        function() loc.mTexts = { { ["local"] = true } } end,
        function() loc:SetText("a", "b") end,
        function() chat.charLimit = "many" end,
        function() chat.validation = "Name" end,
        function() chat:OnValidateInput("12", 0, "x") end,
        function() chat.input = loc end,
    }) do
        bad[#bad + 1] = errorOf(fn)
    end
    TLog("localize_filters: bad " .. table.concat(bad, "|"))
    TLog(string.format("localize_filters: rules %d %d %d %d", chat:OnValidateInput("john", 4, 32),
        chat:OnValidateInput("john ", 5, 32), chat:OValidate("", 0, 106), emoji:ValidateInput("", 0, 0xD83D)))

    -- a password field made inactive, so the filter sees its setting when it is created
    local pwdGo = node("password", 200, 40, 0, -200)
    pwdGo:AddComponent(Image)
    pwdGo:SetActive(false)
    local pwd = pwdGo:AddComponent(InputField)
    pwd.text = "visible"
    local pwdFilter = pwdGo:AddComponent("ChatFilter")
    pwdFilter.isEncrypted = true
    pwdGo:SetActive(true)
    TLog(string.format("localize_filters: password '%s' %s %s %s", pwd.text, tostring(pwd.contentType),
        tostring(pwd.keyboardType), tostring(pwdFilter.disableCN)))

    -- version and clock labels
    local verGo = node("version", 200, 40, -200, 0)
    local verText = verGo:AddComponent(Text)
    local ver = verGo:AddComponent("VersionOrTime")
    ver.isVersion = true
    local clockGo = node("clock", 200, 40, 200, 0)
    local clockText = clockGo:AddComponent(Text)
    clockGo:AddComponent("VersionOrTime")
    coroutine.step()
    coroutine.step()
    TLog(string.format("localize_filters: version %s %s %s clock %s", tostring(verText.text == "V " .. ENV.BundleVersion),
        tostring(verGo:GetComponent("VersionOrTime") == nil), tostring(verGo.activeSelf),
        tostring(clockText.text:match("^%d%d:%d%d:%d%d$") ~= nil)))

    -- frames 40-45: the typed name
    while #Chat.ended == 0 and Time.frameCount < 200 do coroutine.step() end
    TLog("localize_filters: typed '" .. tostring(Chat.ended[1]) .. "'")

    -- the filters and labels go; the field and later input are unharmed
    SceneObject.Destroy(chat)
    SceneObject.Destroy(emoji)
    SceneObject.Destroy(titleGo)
    SceneObject.Destroy(luaGo)
    SceneObject.Destroy(clockGo)
    coroutine.step()
    TLog(string.format("localize_filters: destroyed %s %s %s %s", tostring(refused(function() loc:OnLocalize() end)),
        tostring(refused(function() return chat.charLimit end)), tostring(refused(function() luaLoc:SetText("x", true) end)),
        tostring(Chat.field.validatorCount)))
    while Time.frameCount < 310 do coroutine.step() end
    TLog("localize_filters: after '" .. Chat.field.text .. "' ended " .. #Chat.ended)
    TLog("localize_filters: done")
    Player.Quit(0)
end)
