-- A Lua error that the script catches and goes on from; then a normal quit.
Game = { OnCatchLuaException = function(msg) TLog("lua_error: reported: " .. msg) end }
local ok = pcall(ThreadManager.Run, "not a function")
TLog("lua_error: caught " .. tostring(not ok))
Player.Quit(0)
