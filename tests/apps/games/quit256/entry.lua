-- An exit code a process cannot carry: the entry script fails with the refusal.
Player.Quit(256)
