-- AssetManager's registry API from Lua: tag loads, progress with its out parameter, releases
-- told to Lua functions, the typed loads, unloading by name and the data files.
-- Records: dat_hello (PreLoad), dat_later (PreLoad, Async); both packaged under Data/.

-- tag queries: finding creates without queueing, loading queues
local found = AssetManager.FindAssetByTag(AssetMetaTag.PreLoad)
eq(found.length, 2, "FindAssetByTag gives both records' assets")
eq(AssetManager.loadingCount, 0, "FindAssetByTag queues nothing")
local queued = AssetManager.LoadAssetByTag(AssetMetaTag.Async)
eq(queued.length, 1, "LoadAssetByTag: the queued assets")
eq(queued[0].name, "dat_later", "the record with every bit")
eq(AssetManager.loadingCount, 1, "queued")
local holder = SceneObject.New("holder"):AddComponent(SingleAssetLoader)
holder.mAssetName = "dat_later"
eq(select("#", AssetManager.LoadAssetByAnyTag(AssetMetaTag.Async, holder)), 0, "the loader form gives nothing")
check(rawequal(holder.mAsset, AssetManager.GetAsset("dat_later")), "the loader was told of the asset")
eq(AssetManager.LoadAssetByAnyTag(AssetMetaTag.HasSub).length, 0, "no record has the bit")
fails("invalid arguments to method: AssetManager.LoadAssetByTag", AssetManager.LoadAssetByTag, AssetMetaTag.Async, 7)
fails("invalid arguments to method: AssetManager.LoadAssetByAnyTag", AssetManager.LoadAssetByAnyTag)
fails("no overload for method takes '0' arguments", AssetManager.FindAssetByTag)

-- progress: the list's mean, a batch, and given assets with the out parameter
check(AssetManager.loadingProgress >= 0 and AssetManager.loadingProgress < 1, "loadingProgress while loading")
eq(AssetManager.GetLoadingProgress(0), 0, "a batch smaller than the list")
local done, pro = AssetManager.GetLoadingProgress(nil)
check(done == true and pro == 1, "no assets: done at 1")
done, pro = AssetManager.GetLoadingProgress(queued)
check(done == false and type(pro) == "number", "a native array of queued assets: not done, progress second")
local hello = AssetManager.LoadAsset("dat_hello")
done, pro = AssetManager.GetLoadingProgress({ hello })
check(done == true and pro == 0, "a Lua table of a done asset without a size")
fails("invalid arguments to method: AssetManager.GetLoadingProgress", AssetManager.GetLoadingProgress, "x")
fails("invalid arguments to method: AssetManager.GetLoadingProgress", AssetManager.GetLoadingProgress, { 1 })
fails("invalid arguments to method: AssetManager.GetLoadingProgress", AssetManager.GetLoadingProgress)
fails("the variable 'AssetManager.loadingProgress' is read-only", function() AssetManager.loadingProgress = 1 end)

-- settings
AssetManager.checkMemInterval = 30
eq(AssetManager.checkMemInterval, 30, "checkMemInterval")
AssetManager.checkMemInterval = 60
AssetManager.releaseInterval = 0.5
eq(AssetManager.releaseInterval, 0.5, "releaseInterval")
AssetManager.releaseInterval = 60

-- releases reach the Lua functions added to onReleaseAsset; a removed one is not called
local heard, dropped = {}, false
local listen = function(level) heard[#heard + 1] = level end
local drop = function() dropped = true end
AssetManager.onReleaseAsset = AssetManager.onReleaseAsset + drop
AssetManager.onReleaseAsset = AssetManager.onReleaseAsset + listen
AssetManager.onReleaseAsset = AssetManager.onReleaseAsset - drop
AssetManager.ReleaseAsset(30)
eq(#heard, 1, "one release")
eq(heard[1], 30, "the level")
check(not dropped, "a removed function is not called")
fails("the event 'AssetManager.onReleaseAsset' takes only ev + fn or ev - fn",
      function() AssetManager.onReleaseAsset = listen end)
fails("the event 'AssetManager.onReleaseAsset' takes only ev + fn or ev - fn",
      function() return AssetManager.onReleaseAsset + 5 end)
fails("no overload for method takes '0' arguments", AssetManager.ReleaseAsset)
AssetManager.onReleaseAsset = AssetManager.onReleaseAsset - listen

-- typed loads: a nil name gives nil; the type by object or by name
local text = AssetManager.LoadTextAsset("dat_hello")
check(text ~= nil and rawequal(text, hello.res), "LoadTextAsset")
local typeName = tostring(typeof(text))
check(rawequal(AssetManager.Load("dat_hello", typeName), text), "Load(name, typeName)")
check(rawequal(AssetManager.Load("dat_hello", typeof(text)), text), "Load(name, type)")
eq(AssetManager.Load("dat_hello", "NoSuchType"), nil, "an unknown type name")
eq(AssetManager.Load(nil, typeName), nil, "a nil name")
eq(AssetManager.LoadTexture("dat_hello", false), nil, "not a texture")
eq(AssetManager.LoadTexture("dat_hello"), AssetManager.defaultTexture, "LoadTexture falls back to the default")
eq(AssetManager.LoadMaterial("dat_hello"), nil, "not a material")
eq(AssetManager.LoadPrefab(nil), nil, "LoadPrefab of nil")
eq(AssetManager.LoadAudioClip("dat_hello"), nil, "not an audio clip")
eq(AssetManager.LoadText("dat_hello", false), "hello asset", "LoadText")
eq(AssetManager.LoadBytes("dat_hello", false).length, 11, "LoadBytes")
fails("invalid arguments to method: AssetManager.Load", AssetManager.Load, "dat_hello", 5)
fails("invalid arguments to method: AssetManager.Load", AssetManager.Load, "dat_hello")
fails("invalid arguments to method: AssetManager.LoadTexture", AssetManager.LoadTexture, "dat_hello", "yes")
fails("no overload for method takes '1' arguments", AssetManager.LoadText, "dat_hello")

-- unloading by name
AssetManager.UnLoadAsset("dat_hello", true)
eq(hello.status, 3, "a forced unload releases the asset")
AssetManager.UnLoadAsset("dat_nobody")
eq(AssetManager.GetAsset("dat_nobody"), nil, "unloading a name creates nothing")
fails("invalid arguments to method: AssetManager.UnLoadAsset", AssetManager.UnLoadAsset, "dat_hello", 1)

-- data files: the packaged copy is the fallback of LoadData
eq(AssetManager.LoadInData("Data/dat_hello", false).length, 11, "LoadInData")
eq(AssetManager.LoadData("Data/dat_hello.txt", false).length, 11, "LoadData falls back to the packaged copy")
eq(AssetManager.LoadExtData("dat_missing", false), nil, "LoadExtData of a missing file")
eq(AssetManager.LoadInData("Data/dat_missing", false), nil, "LoadInData of a missing resource")
fails("no overload for method takes '1' arguments", AssetManager.LoadData, "Data/dat_hello")

function pending() return AssetManager.loadingCount > 0 end
function finish()
    eq(AssetManager.loadingProgress, 0, "an empty list")
    eq(AssetManager.GetLoadingProgress(3), 1, "an empty list: the batch is done")
    local d = AssetManager.GetLoadingProgress(queued)
    check(d, "the queued assets are done")
end
