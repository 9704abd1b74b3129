-- LogRec: settings, start and stop, and the day's stream.

local dir = Application.persistentDataPath .. "/tlogtest/"
LogRec.recDir = dir
eq(LogRec.recDir, dir, "recDir")
LogRec.keepDay = 3
eq(LogRec.keepDay, 3, "keepDay")
LogRec.singleSize = 10
eq(LogRec.singleSize, 1048576, "singleSize is at least 1 MiB")
fails("Could not find a part of the path", LogRec.Exists, 0)
LogRec.Start()
check(type(LogRec.Exists(0)) == "boolean", "Exists once the directory is there")
TLogHere = true
LogRec.Stop()
fails("no overload for method takes '0' arguments", LogRec.Exists)
fails("bad argument #2", LogRec.GetStream, 0, "yes")
local stream = LogRec.GetStream(0, false)
check(stream == nil or stream.length >= 0, "the stream is a native byte array or nil")
LogRec.Clear(30)
