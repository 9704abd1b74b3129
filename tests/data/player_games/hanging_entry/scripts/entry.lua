-- An entry script that never returns.
TLog("hanging_entry: looping")
while true do end
