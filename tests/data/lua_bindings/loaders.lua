-- The loader components: a loader holds an asset by name; LoadAssetAsync tells a loader from
-- a callback by type.

local go = SceneObject.New("loaders")
local single = go:AddComponent(SingleAssetLoader)
single:Load("dat_hello")
eq(single.mAssetName, "dat_hello", "mAssetName")
check(single.isDone, "loaded at once")
eq(single.process, 1, "process")
check(rawequal(single.mAsset, AssetManager.GetAsset("dat_hello")), "the held asset")
check(single.mAsset.hasLoader, "the asset has a holder")
local res = single.mAsset.res
check(rawequal(single:GetAsset(typeof(res)), res), "GetAsset(type)")
check(rawequal(single:GetAsset(tostring(typeof(res))), res), "GetAsset(typeName)")
fails("invalid arguments to method: SingleAssetLoader.GetAsset", function() single:GetAsset(true) end)
single.processMsg = "x"
check(single.processMsg ~= nil, "processMsg")
eq(AssetLoader.ANIM_WAIT_TIME, 0.5, "ANIM_WAIT_TIME")

local multi = go:AddComponent(MultiAssetLoader)
-- completion events reach the Lua functions added to onAssetLoad, with the loader and the asset
local told, dropped = {}, false
local onLoad = function(al, asset)
    check(rawequal(al, multi), "the loader comes first")
    told[#told + 1] = asset.name
end
local drop = function() dropped = true end
multi.onAssetLoad = multi.onAssetLoad + drop
multi.onAssetLoad = multi.onAssetLoad + onLoad
multi.onAssetLoad = multi.onAssetLoad - drop
fails("the event 'AssetLoader.onAssetLoad' takes only ev + fn or ev - fn", function() multi.onAssetLoad = onLoad end)
fails("the event 'AssetLoader.onAssetLoad' takes only ev + fn or ev - fn",
      function() multi.onAssetLoad = AssetManager.onReleaseAsset + onLoad end)
multi:LoadAsync({ "dat_hello", "dat_later" })
local done, p = multi:doneAndProcess()
check(not done and p < 1, "not all done")
fails("invalid arguments to method: MultiAssetLoader.LoadAsync", function() multi:LoadAsync("dat_hello") end)

-- a loader component as the second argument
local other = SceneObject.New("other"):AddComponent(SingleAssetLoader)
other.mAssetName = "dat_third"
local third = AssetManager.LoadAssetAsync("dat_third", other)
check(rawequal(other.mAsset, third), "the loader took the asset")

function pending() return not (multi.isDone and third.isDone) end
function finish()
    local d, q = multi:doneAndProcess()
    check(d and q == 1, "all done")
    table.sort(told)
    eq(table.concat(told, ","), "dat_hello,dat_later", "onAssetLoad told once per asset")
    check(not dropped, "a removed function is not called")
    multi.onAssetLoad = multi.onAssetLoad - onLoad
    check(multi:GetAsset(1, tostring(typeof(res))) ~= nil, "GetAsset(index, typeName)")
    single:Dispose()
    eq(single.mAsset, nil, "disposed")
end
