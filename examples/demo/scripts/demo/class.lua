-- The demo's own class system: a class is a table that its instances have as metatable, and the
-- four hooks of LuaCmp.Init make a bound table an instance of its class.
local class = {}

function class.new(name, base)
    local c = { __name = name }
    c.__index = c
    return setmetatable(c, { __index = base })
end

-- Whether table t is an instance of cls or of a class derived from it.
function class.is(t, cls)
    local c = getmetatable(t)
    while c do
        if c == cls then return true end
        local mt = getmetatable(c)
        c = mt and mt.__index
    end
    return false
end

function class.install()
    LuaCmp.Init(
        function(t, cmp)
            -- The nested write below calls this hook again: it returns at once then.
            if t.__binding then return end
            t.__binding = true
            cmp.luaTable = t
            t.__binding = nil
            t.cmp = cmp
        end,
        function(t, cmp) t.cmp = nil end,
        function(container, name, text)
            container.luaTable = setmetatable({}, require(name))
        end,
        class.is)
end

return class
