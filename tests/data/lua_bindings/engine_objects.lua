-- Object, EngineObject, SceneObject, Component, Behaviour, ScriptComponent.

local go = SceneObject.New("hero")
eq(go.name, "hero", "name")
go.name = "hero2"
eq(go.name, "hero2", "renamed")
check(go:GetInstanceID() < 0, "objects made at run time have negative ids")
eq(tostring(go), go:ToString(), "text")
eq(SceneObject.New().name, "New Object", "default name")

-- identity: the same object gives the same userdata
local t = go.transform
check(rawequal(t, go.transform), "identity cache")
check(rawequal(t.sceneObject, go), "component to scene object")
local seen = {}
seen[go] = true
check(seen[SceneObject.Find("hero2")], "objects work as table keys")

-- variables
eq(go.layer, 0, "layer")
go.layer = 5
eq(go.layer, 5, "layer set")
eq(go.tag, "Untagged", "tag")
t.tag = "Player"
eq(go.tag, "Player", "tag through the component")
check(go:CompareTag("Player") and t:CompareTag("Player"), "CompareTag")
check(go.activeSelf and go.activeInHierarchy, "active")
go:SetActive(false)
check(not go.activeSelf, "deactivated")
go:SetActive(true)
fails("the variable 'SceneObject.activeSelf' is read-only", function() go.activeSelf = false end)

-- components by type object, class table and name
check(rawequal(go:GetComponent(Transform), t), "GetComponent by class")
check(rawequal(go:GetComponent(typeof(Transform)), t), "GetComponent by type object")
check(rawequal(go:GetComponent("Transform"), t), "GetComponent by name")
check(rawequal(t:GetComponent("Transform"), t), "Component.GetComponent")
eq(go:GetComponent("NoSuchComponent"), nil, "unknown name")
fails("invalid arguments to method: SceneObject.GetComponent", function() return go:GetComponent(12) end)
fails("invalid arguments to method: SceneObject.GetComponent", function() return go:GetComponent() end)
eq(tostring(typeof("Transform")), tostring(typeof(Transform)), "typeof by name and by class")
eq(typeof("NoSuchType"), nil, "typeof of an unknown name")

-- Behaviour and ScriptComponent members through a module component
local hub = go:AddComponent(ProgressHub)
check(hub ~= nil and hub.enabled and hub.isActiveAndEnabled, "enabled")
hub.enabled = false
check(not hub.enabled and not hub.isActiveAndEnabled, "disabled")
hub.enabled = true
check(not hub:IsInvoking(), "not invoking")
hub:Invoke("Nothing", 5)
check(hub:IsInvoking("Nothing") and hub:IsInvoking(), "invoking")
hub:CancelInvoke("Nothing")
check(not hub:IsInvoking("Nothing"), "cancelled")
fails("invalid arguments to method: ScriptComponent.CancelInvoke", function() hub:CancelInvoke(1, 2) end)
fails("no overload for method takes '2' arguments", function() hub:Invoke("Nothing") end)

-- type errors name the expected type
fails("bad argument #2", function() go:SetActive("yes") end)
fails("no overload for method takes '1' arguments", function() go:SetActive() end)

-- Instantiate by count and type
local copy = EngineObject.Instantiate(go)
check(copy ~= nil and not rawequal(copy, go), "copy")
eq(copy.name, "hero2(Clone)", "copy name")
local parent = SceneObject.New("parent")
local child = EngineObject.Instantiate(go, parent.transform)
check(rawequal(child.transform.parent, parent.transform), "copy under a parent")
local kept = EngineObject.Instantiate(go, parent.transform, true)
check(rawequal(kept.transform.parent, parent.transform), "copy with world position kept")
fails("invalid arguments to method: EngineObject.Instantiate", function() EngineObject.Instantiate(go, 1) end)
fails("invalid arguments to method: EngineObject.Instantiate", function() EngineObject.Instantiate() end)

-- destroyed objects read as none
EngineObject.DestroyImmediate(copy)
fails("attempt to index name on a nil value", function() return copy.name end)
fails("attempt to index SetActive on a nil value", function() copy:SetActive(true) end)
eq(SceneObject.Find("hero2") ~= nil, true, "the original is still there")
EngineObject.DestroyImmediate(hub)
eq(go:GetComponent(ProgressHub), nil, "a destroyed component is pushed as nil")
EngineObject.DestroyImmediate(parent)
fails("attempt to index transform on a nil value", function() return child.transform end)

-- Destroy takes effect at the end of the frame
local doomed = SceneObject.New("doomed")
EngineObject.Destroy(doomed)
eq(doomed.name, "doomed", "alive until the end of the frame")
fails("invalid arguments to method: EngineObject.Destroy", function() EngineObject.Destroy(doomed, "soon") end)
local startFrame = Time.frameCount
function pending() return Time.frameCount < startFrame + 2 end
function finish()
    eq(SceneObject.Find("doomed"), nil, "gone after the frame")
    fails("attempt to index name on a nil value", function() return doomed.name end)
end
