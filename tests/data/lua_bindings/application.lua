-- Application as static variables and its enums.

check(string.find(Application.persistentDataPath, "persistent", 1, true), "persistentDataPath")
check(type(Application.temporaryCachePath) == "string", "temporaryCachePath")
check(type(Application.packagedFilesPath) == "string", "packagedFilesPath")
check(type(Application.version) == "string", "version")
check(Application.platform == RuntimePlatform.Linux or Application.platform == RuntimePlatform.Android, "platform")
eq(tostring(RuntimePlatform.Android), "Android", "enum value text")
eq(RuntimePlatform.ToInt(RuntimePlatform.Android), 1, "enum to number")
check(rawequal(RuntimePlatform.IntToEnum(1), RuntimePlatform.Android), "number to enum")
check(Application.internetReachability ~= nil, "internetReachability")
check(type(Application.isFocused) == "boolean", "isFocused")
check(type(Application.systemMemorySize) == "number", "systemMemorySize")
fails("the variable 'Application.version' is read-only", function() Application.version = "9" end)
