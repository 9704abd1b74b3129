-- The demo's recycling list: 1,000 rows shown by a ring of items made from a cell template (their
-- texts come from demo/wraprows.lua through the grid's holder), beside the item list. The input file flings it;
-- every 30 frames the script logs the window end and the ring size. Snapping is on, so the
-- fling comes to rest with a row centred, whose number is logged; then three rows are inserted
-- and two removed, and the window end is logged after each edit.
local M = { done = false }

local beside = SceneObject.Find("ItemList")
if not beside then
    TLogError("demo: the Start scene has no item list for the recycling list")
    M.done = true
    return M
end

local function Node(name, parent, w, h)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    if parent then rt:SetParent(parent, false) end
    rt.sizeDelta = Vec2.New(w, h)
    return go, rt
end

local list, lrt = Node("WrapList", beside.transform.parent, 180, 150)
lrt.anchoredPosition = Vec2.New(-160, -12)
list:AddComponent(Image).color = Color.New(0.12, 0.2, 0.18, 1)
list:AddComponent(RectMask2D)
local sr = list:AddComponent(ScrollRect)
sr.horizontal = false
local _, crt = Node("WrapContent", lrt, 0, 0)
sr.content = crt

-- The template: a strip with a label, kept inactive outside the canvas.
local cell, cellRt = Node("WrapCell", nil, 164, 26)
cellRt.anchorMin = Vec2.New(0.5, 1)
cellRt.anchorMax = Vec2.New(0.5, 1)
cell:AddComponent(Image).color = Color.New(0.3, 0.55, 0.45, 1)
local labelGo = Node("Label", cellRt, 160, 24)
local label = labelGo:AddComponent(Text)
label.text = "wrap row"
label.fontSize = 18
label.raycastTarget = false

local grid = list:AddComponent(typeof("UIWrapGrid"))
grid.gridHeight = 30
grid.gridWidth = 164
grid.itemCacheSize = 10
grid.itemPrefab = cell
grid.realCount = 1000
grid.alignItem = true
TLog("demo: WrapList has " .. grid.realCount .. " rows, snapping " .. tostring(grid.alignItem))

local frames, moved, edited = 0, false, false
UpdateBeat:Add(function()
    frames = frames + 1
    if frames % 30 == 0 and frames <= 240 then
        TLog(string.format("demo: WrapList frame %d viewEnd %d itemCount %d", frames, grid.viewEnd, grid.itemCount))
    end
    if sr.velocity.y ~= 0 then moved = true end
    if moved and not edited and sr.velocity.y == 0 and frames > 90 then
        edited = true
        TLog("demo: WrapList snapped to row " .. grid.alignItemIndex)
        grid:Insert(grid.alignItemIndex, 3)
        TLog("demo: WrapList inserted 3 rows, viewEnd " .. grid.viewEnd .. " of " .. grid.realCount)
        grid:Remove(0, 2)
        TLog("demo: WrapList removed 2 rows, viewEnd " .. grid.viewEnd .. " of " .. grid.realCount)
        M.done = true
    end
    if frames >= 400 then M.done = true end
end)

return M
