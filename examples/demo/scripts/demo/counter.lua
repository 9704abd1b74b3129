-- The module table of the "Counter" template's object. The object's script name "demo.counter"
-- requires this file and binds the global table named by its last part; the functions are
-- called without the table, and only "OnAwake" gets the component. "OnUpdate" comes from the
-- object's LuaObjectUpdate every frame; every 60th frame is logged.
counter = { frames = 0 }

function counter.OnAwake(cmp)
    counter.object = cmp.sceneObject.name
    TLog("demo: counter object " .. counter.object .. " bound to its module table")
end
function counter.OnEnable() end
function counter.OnStart()
    TLog("demo: counter object starts counting at frame " .. Time.frameCount)
end
function counter.OnUpdate()
    counter.frames = counter.frames + 1
    if counter.frames % 60 == 0 then
        TLog(string.format("demo: counter object %s counted %d frames", counter.object, counter.frames))
    end
end
function counter.OnDisable() end
function counter.OnDestroy() end
function counter.OnDispose() end

return counter
