-- Event lists: ordered listeners (a function, optionally with a self value). Listeners may be
-- added or removed while the list runs; a removed listener is not called again, an added one
-- runs from the next call on.
local setmetatable, rawequal, select = setmetatable, rawequal, select

local Event = {}
Event.__index = Event

function Event.New(name)
    return setmetatable({ name = name, items = {} }, Event)
end

local function find(items, func, obj)
    for i = 1, #items do
        local it = items[i]
        if rawequal(it.func, func) and rawequal(it.obj, obj) then return i end
    end
    return nil
end

function Event:Add(func, obj)
    assert(type(func) == "function", "Event.Add: function expected")
    if find(self.items, func, obj) then return end
    local items = {}
    for i = 1, #self.items do items[i] = self.items[i] end
    items[#items + 1] = { func = func, obj = obj }
    self.items = items
end

function Event:Remove(func, obj)
    local i = find(self.items, func, obj)
    if not i then return end
    local items = {}
    for j = 1, #self.items do
        if j ~= i then items[#items + 1] = self.items[j] else self.items[j].removed = true end
    end
    self.items = items
end

function Event:Count()
    return #self.items
end

function Event:Clear()
    for i = 1, #self.items do self.items[i].removed = true end
    self.items = {}
end

function Event:__call(...)
    local items = self.items
    for i = 1, #items do
        local it = items[i]
        if not it.removed then
            if it.obj ~= nil then it.func(it.obj, ...) else it.func(...) end
        end
    end
end

_G.Event = Event
return Event
