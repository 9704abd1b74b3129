-- Time as static variables.

local start = Time.frameCount
check(Time.timeScale == 1, "timeScale")
Time.timeScale = 0.5
eq(Time.timeScale, 0.5, "timeScale set")
fails("bad argument", function() Time.timeScale = "fast" end)
fails("the variable 'Time.deltaTime' is read-only", function() Time.deltaTime = 1 end)
near(Time.fixedDeltaTime, 0.02, "fixedDeltaTime")
check(not Time.inFixedTimeStep, "not in a fixed step")
check(type(Time.realtimeSinceStartup) == "number", "realtimeSinceStartup")
function pending() return Time.frameCount < start + 2 end
function finish()
    near(Time.unscaledDeltaTime, 0.02, "unscaledDeltaTime")
    near(Time.deltaTime, 0.01, "deltaTime follows the scale")
    check(Time.time > 0 and Time.unscaledTime > Time.time, "scaled and unscaled time")
    Time.timeScale = 1
end
