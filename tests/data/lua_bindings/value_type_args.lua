-- Value-type constructors and checks take numbers only.

for _, name in ipairs({ "Vec2", "Vec3", "Vec4", "Quat", "Color", "Rect" }) do
    local T = _G[name]
    fails("bad argument #1 to 'New' (number expected, got string)", T.New, "a")
    fails("bad argument #2 to 'New' (number expected, got table)", T.New, 1, {})
    fails("bad argument #2 to 'Set' (number expected, got boolean)", T.Set, T.New(), true)
    eq(T.New().x or T.New().r, 0, name .. ": missing components are 0")
end
eq(Vec3.New(1, nil, 3), Vec3.New(1, 0, 3), "nil is 0")

-- A value whose component was replaced by a string is refused where it is taken.
local t = SceneObject.New("v").transform
local bad = Vec3.New(1, 2, 3)
bad.y = "a"
fails("Vec3 with numbers expected, got a string in y", function() t.localPosition = bad end)
eq(t.localPosition, Vec3.New(0, 0, 0), "the transform kept its position")
