-- The module table that every "Unit" object shares. Only "OnAwake" gets the object's component.
unitRuns = (unitRuns or 0) + 1
unit = { cmps = {}, heard = {}, updates = 0, lates = 0 }
local function hear(what) unit.heard[#unit.heard + 1] = what end
function unit.OnAwake(cmp)
    unit.cmps[#unit.cmps + 1] = cmp
    hear("awake")
end
function unit.OnEnable() hear("enable") end
function unit.OnStart() hear("start") end
function unit.OnUpdate()
    unit.updates = unit.updates + 1
    if unit.fail then error("a failing update") end
    -- Destroys another unit while its own call runs.
    if unit.victim then
        local v = unit.victim
        unit.victim = nil
        EngineObject.DestroyImmediate(v)
    end
end
function unit.OnLateUpdate() unit.lates = unit.lates + 1 end
function unit.OnDisable() hear("disable") end
function unit.OnDestroy() hear("destroy") end
function unit.OnDispose() hear("dispose") end
return unit
