-- Never quits: only the frame budget ends the run.
TLog("no_quit: waiting for the frame budget")
