-- The tutorial corner (the DemoTutorial template): its anchors report to GameData.GuideObject
-- when they are made and when the tutorial points at them with GuideObject.CheckObject; the
-- input file clicks the shop button, whose GoToPage calls GameTool.GoToPage, and drags the map
-- far to the top right, where DragBase stops it covering its frame (out/tutorial-290.png).
GameData = GameData or {}
function GameData.GuideObject(tr, sn, typ)
    TLog(string.format("demo: tutorial anchor %s got %s %s", tr.sceneObject.name, sn, tostring(typ)))
end
GameTool = GameTool or {}
function GameTool.GoToPage(name)
    TLog("demo: GameTool.GoToPage opens " .. name)
end

coroutine.start(function()
    while Time.frameCount < 250 do coroutine.step() end
    local canvas = SceneObject.Find("Canvas")
    local asset = AssetManager.LoadAsset("DemoTutorial")
    local template = asset and asset:GetAsset(typeof("SceneObject"))
    if not canvas or not template then
        TLogError("demo: the template DemoTutorial or the canvas is missing")
        return
    end
    local corner = EngineObject.Instantiate(template)
    corner:GetComponent(RectTransform):SetParent(canvas.transform, false)
    corner.name = "TutorialCorner"
    local drag = SceneObject.Find("Map"):GetComponent("DragBase")
    drag.mTargetObject = SceneObject.Find("Map"):GetComponent(RectTransform)
    drag.mParentRectTransform = SceneObject.Find("MapFrame"):GetComponent(RectTransform)
    coroutine.step()
    TLog("demo: the tutorial points at 22")
    GuideObject.CheckObject(22, GuideObject.GuideType.Guide)
    TLog("demo: the tutorial points at 21")
    GuideObject.CheckObject("21", GuideObject.GuideType.Guide)
    while Time.frameCount < 300 do coroutine.step() end
    local map = SceneObject.Find("Map").transform.localPosition
    TLog(string.format("demo: the map was dragged to (%g, %g)", map.x, map.y))
    while Time.frameCount < 310 do coroutine.step() end
    SceneObject.Destroy(corner)
end)
