-- Quits normally in its first frame.
TLog("quit_ok: quitting")
Player.Quit(0)
