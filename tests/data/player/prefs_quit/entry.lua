-- Changes a preference, so the player saves them when it quits, and quits at once.
PreferenceStore.SetInt("runs", PreferenceStore.GetInt("runs") + 1)
Player.Quit(0)
