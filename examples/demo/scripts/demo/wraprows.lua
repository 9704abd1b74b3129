-- The recycling list's rows come from this table through the grid's holder variables: each item
-- the grid fills (also while the input file flings the list) shows its row number, and every
-- row the list aligns as it snaps is logged.
local list = SceneObject.Find("WrapList")
local grid = list and list:GetComponent("UIWrapGrid")
if not grid then
    TLogError("demo: no recycling list for the rows")
    return {}
end

local rows = { filled = 0 }
function rows:OnWrapGridInitItem(item, index)
    local label = item.transform:Find("Label")
    if label then label:GetComponent("Text").text = "row " .. index end
    self.filled = self.filled + 1
    return true
end
function rows:OnWrapGridAlignItem(index)
    TLog("demo: WrapList aligned row " .. index)
end

local cmp = list:AddComponent("LuaCmp")
cmp.luaTable = rows
grid.luaCmp = cmp
TLog("demo: WrapList rows come from Lua through " .. grid.onItemInit .. " and " .. grid.onItemAlign)

local frames = 0
UpdateBeat:Add(function()
    frames = frames + 1
    if frames == 60 or frames == 120 then
        local first = grid:GetItem(0)
        local shown = 0
        for index, item in pairs(grid.items) do shown = shown + 1 end
        TLog(string.format("demo: WrapList frame %d: %d items shown, %s fills so far", frames, shown,
            tostring(rows.filled >= shown)))
    end
end)
return rows
