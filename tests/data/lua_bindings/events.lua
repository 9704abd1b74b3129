-- The event data seen from Lua after a press the test made through the engine's input.
eq(EventTriggerType.PointerEnter, EventTriggerType.PointerEnter, "enum values compare")
eq(tostring(EventTriggerType.Cancel):find("Cancel") ~= nil, true, "the last kind is Cancel")
local es = EventSystem.current
check(es ~= nil, "the current event system")
eq(es.pixelDragThreshold, 10, "default drag threshold")
es.pixelDragThreshold = 4
eq(es.pixelDragThreshold, 4, "threshold written")
fails("bad argument", function() es.pixelDragThreshold = "far" end)
eq(es:GetPointerData(-1), nil, "no pointer data before the first input step")

local frames = 0
function pending()
    frames = frames + 1
    return frames < 2
end
function finish()
    local d = es:GetPointerData(-1)
    check(d ~= nil, "the left button's data")
    eq(d.pointerPress, nil, "no handler takes the press")
    eq(d.rawPointerPress.name, "button", "the pressed graphic")
    eq(d.pressHitObject.name, "button", "press hit")
    eq(d.currentHitObject.name, "button", "current hit")
    eq(d.pressHitSortingOrder, 2, "press hit sorting order")
    eq(d.pressHitSortingLayer, 0, "press hit sorting layer")
    eq(d.clickCount, 1, "click count")
    check(d.button == PointerButton.Left, "left button")
    eq(d.dragging, false, "not dragging")
    eq(d.pointerDrag, nil, "nothing to drag")
    eq(d.pressEventCamera, nil, "overlay canvas: no press camera")
    eq(d.position.x, 400, "position")
    eq(es.currentSelectedGameObject, nil, "nothing selectable")
    eq(es:GetPointerData(-5), nil, "an unknown pointer has no data")
    fails("bad argument #2 to 'GetPointerData' (number expected, got string)", function() es:GetPointerData("left") end)
end
