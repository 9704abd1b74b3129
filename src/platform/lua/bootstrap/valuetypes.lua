-- Value types: Lua tables that stand for native values. Each class carries its number in
-- __vtype, which the runtime reads to convert a table back into the native value.
local setmetatable, rawget, tostring, format, type, error = setmetatable, rawget, tostring, string.format, type, error

local function class(name, vtype, fields)
    local c = { __vtype = vtype, __name = name }
    c.__index = c
    c.__tostring = function(v)
        local parts = {}
        for i = 1, #fields do parts[i] = tostring(v[fields[i]]) end
        return name .. "(" .. table.concat(parts, ", ") .. ")"
    end
    c.__eq = function(a, b)
        for i = 1, #fields do
            if rawget(a, fields[i]) ~= rawget(b, fields[i]) then return false end
        end
        return true
    end
    _G[name] = c
    return c
end

-- A component argument: a number, or 0 for nil; anything else is an argument error.
local function component(pos, fname, x)
    if x == nil then return 0 end
    if type(x) ~= "number" then
        error(format("bad argument #%d to '%s' (number expected, got %s)", pos, fname, type(x)), 3)
    end
    return x
end

local function numbered(name, vtype, fields)
    local c = class(name, vtype, fields)
    local n = #fields
    c.New = function(...)
        local v = {}
        for i = 1, n do v[fields[i]] = component(i, "New", (select(i, ...))) end
        return setmetatable(v, c)
    end
    c.Get = function(v)
        if n == 2 then return v[fields[1]], v[fields[2]] end
        if n == 3 then return v[fields[1]], v[fields[2]], v[fields[3]] end
        return v[fields[1]], v[fields[2]], v[fields[3]], v[fields[4]]
    end
    c.Set = function(v, ...)
        for i = 1, n do v[fields[i]] = component(i + 1, "Set", (select(i, ...))) end
        return v
    end
    c.Clone = function(v) return c.New(c.Get(v)) end
    return c
end

numbered("Vec3", 1, { "x", "y", "z" })
numbered("Quat", 2, { "x", "y", "z", "w" })
numbered("Vec2", 3, { "x", "y" })
numbered("Color", 4, { "r", "g", "b", "a" })
numbered("Vec4", 5, { "x", "y", "z", "w" })
numbered("Rect", 13, { "x", "y", "width", "height" })

-- Bounds: a centre and a size, both Vec3.
local Bounds = class("Bounds", 7, { "center", "size" })
function Bounds.New(center, size)
    return setmetatable({ center = center or Vec3.New(0, 0, 0), size = size or Vec3.New(0, 0, 0) }, Bounds)
end
function Bounds.Get(b) return b.center, b.size end
Bounds.__tostring = function(b)
    return format("Bounds(center: %s, size: %s)", tostring(b.center), tostring(b.size))
end
