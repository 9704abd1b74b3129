-- Destroys its own object while it is being bound.
waker = { heard = {} }
function waker.OnAwake(cmp)
    waker.heard[#waker.heard + 1] = "awake"
    EngineObject.DestroyImmediate(cmp.sceneObject)
end
function waker.OnEnable() waker.heard[#waker.heard + 1] = "enable" end
function waker.OnStart() waker.heard[#waker.heard + 1] = "start" end
function waker.OnUpdate() waker.heard[#waker.heard + 1] = "update" end
function waker.OnDestroy() waker.heard[#waker.heard + 1] = "destroy" end
function waker.OnDispose() waker.heard[#waker.heard + 1] = "dispose" end
return waker
