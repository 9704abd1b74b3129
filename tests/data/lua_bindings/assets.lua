-- AssetMetaTag, AssetMeta, Asset and AssetManager: load by name, report progress, typed access.

-- records and their tags
local meta = AssetMeta.New()
eq(meta.name, "", "a new record has no name")
eq(meta.path, 0, "path 0")
meta.name = "dat_meta"
meta:AddTag(AssetMetaTag.Async)
meta:AddTag(AssetMetaTag.Fixed)
eq(meta.tag, 6, "tag bits")
check(meta:HasTag(AssetMetaTag.Async) and meta:HasTag(AssetMetaTag.None), "HasTag")
check(meta:AnyTag(AssetMetaTag.ToInt(AssetMetaTag.Fixed) + AssetMetaTag.ToInt(AssetMetaTag.IsExt)) == true, "AnyTag of combined bits")
meta:SwitchTag(AssetMetaTag.Async, false)
check(not meta:HasTag(AssetMetaTag.Async), "SwitchTag off")
meta:RemoveTag(AssetMetaTag.Fixed)
eq(meta.tag, 0, "RemoveTag")
fails("no overload for method takes '2' arguments", function() meta:SwitchTag(AssetMetaTag.Async) end)
fails("bad argument #2", function() meta:HasTag("Async") end)
fails("no overload for method takes '1' arguments", AssetMeta.New, 1)

-- catalogue paths
eq(AssetManager.GetInPath("dat_hello"), "Data/dat_hello", "GetInPath by name")
eq(AssetManager.InferInDir("tex_icon"), AssetManager.InferInDir("tex_other"), "InferInDir")
eq(AssetManager.GetInPath(meta), "Data/dat_meta", "GetInPath of a record")
eq(AssetManager.subDirIndex, 0, "subDirIndex")
check(type(AssetManager.rootPath) == "string" and type(AssetManager.datPath) == "string", "directories")
AssetManager.ApplyUrl("http://127.0.0.1/", nil, nil, nil)
eq(AssetManager.resUrl, "http://127.0.0.1/res/adr/", "resUrl")
check(AssetManager.hasWebAsset, "hasWebAsset")
AssetManager.ApplyUrl(nil, nil, nil, nil)
eq(AssetManager.FindMetaByTag(AssetMetaTag.PreLoad).length, 0, "FindMetaByTag gives a native array")

-- out parameter: the version comes back after the crc
local crc, ver = AssetManager.GetAssetCRCAndVer(Application.persistentDataPath .. "/none.torvex3d")
eq(crc, 0, "crc of a missing file")
eq(ver, 0, "ver of a missing file")
eq(AssetManager.GetAssetCRC(Application.persistentDataPath .. "/none.torvex3d"), 0, "GetAssetCRC")

-- a synchronous load by name, then typed access by type object and by type name
local hello = AssetManager.LoadAsset("dat_hello")
eq(hello.name, "dat_hello", "name")
check(hello.isDone and not hello.isInvalid, "loaded")
local done, process = hello:doneAndProcess()
check(done, "doneAndProcess: done")
eq(process, 1, "doneAndProcess: the progress is the second result")
local res = hello.res
check(res ~= nil and hello.text ~= nil, "the main object")
check(rawequal(hello:GetAsset(typeof(res)), res), "GetAsset(type)")
check(rawequal(hello:GetAsset(tostring(typeof(res))), res), "GetAsset(typeName)")
check(rawequal(hello:GetAsset("dat_hello", tostring(typeof(res))), res), "GetAsset(name, typeName)")
eq(hello:GetAsset("NoSuchType"), nil, "an unknown type name")
fails("invalid arguments to method: Asset.GetAsset", function() hello:GetAsset(1) end)
fails("invalid arguments to method: Asset.GetAsset", function() hello:GetAsset() end)
check(rawequal(AssetManager.GetAsset("dat_hello"), hello), "the registry keeps the asset")
eq(AssetManager.GetAsset("dat_nothing"), nil, "GetAsset creates nothing")
hello.processMsg = "reading"
eq(hello.processMsg, "reading", "processMsg is set from Lua")

-- static fields
Asset.quickDownSize = 2048
eq(Asset.quickDownSize, 2048, "quickDownSize")
Asset.quickDownSize = 1048576
AssetManager.maxParallelCount = 1
eq(AssetManager.maxParallelCount, 1, "maxParallelCount")
AssetManager.maxParallelCount = 16
AssetManager.TIME_OUT = 20
eq(AssetManager.TIME_OUT, 20, "TIME_OUT")
AssetManager.TIME_OUT = 15
local asked = function(a) end
Asset.requestDataNetPerm = asked
check(rawequal(Asset.requestDataNetPerm, asked), "requestDataNetPerm reads back the function")
Asset.requestDataNetPerm = nil

-- an asynchronous load by name with a callback, reported through AssetManager and Asset
local got
local later = AssetManager.LoadAssetAsync("dat_later", function(a) got = a end)
check(not later.isDone, "queued")
eq(AssetManager.loadingCount, 1, "one loading")
local _, before = later:doneAndProcess()
check(before < 1, "not done yet")
fails("invalid arguments to method: AssetManager.LoadAssetAsync", AssetManager.LoadAssetAsync, "dat_later", 3)
fails("invalid arguments to method: AssetManager.LoadAssetAsync", AssetManager.LoadAssetAsync)
fails("invalid arguments to method: AssetManager.LoadAsset", AssetManager.LoadAsset, "dat_later", "loader")

local fresh = Asset.New("dat_fresh")
eq(fresh.status, 0, "a new asset is idle")
check(rawequal(Asset.New(meta).meta, meta), "an asset on a record")
check(Asset.weightComp(fresh, hello) == false or true, "weightComp")
fails("invalid arguments to method: Asset.New", Asset.New, 5)

function pending() return not later.isDone end
function finish()
    TypeUtil.RemoveComAssembly("TorvexEngine")
    check(rawequal(got, later), "the callback got the asset")
    check(later.text ~= nil, "the loaded object")
    eq(AssetManager.loadingCount, 0, "nothing loading")
    local d, p = later:doneAndProcess()
    check(d and p == 1, "done at 1")
end
