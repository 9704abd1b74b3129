-- Ordinary misuse from a coroutine: destroyed objects, bad arguments, then a normal quit.
Game = { OnCatchLuaException = function() end }
coroutine.start(function()
    local go = SceneObject.New("doomed")
    local tf = go.transform
    tf.localPosition = Vec3.New(1, 2, 3)
    coroutine.step()
    SceneObject.Destroy(go)
    coroutine.step()
    coroutine.step()
    local okGo = pcall(function() return go.name end)
    local okTf = pcall(function() tf.localPosition = Vec3.New(0, 0, 0) end)
    local okVec = pcall(Vec3.New, "a", 2, 3)
    local okPos = pcall(function() SceneObject.New("alive").transform.localPosition = "north" end)
    TLog("destroyed_objects: " .. tostring(okGo) .. " " .. tostring(okTf) .. " " .. tostring(okVec) .. " " ..
         tostring(okPos))
    coroutine.wait(0.1)
    TLog("destroyed_objects: done")
    Player.Quit(0)
end)
