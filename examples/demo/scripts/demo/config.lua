-- Settings of the demo, loaded through the script loader with require.
return {
    quitAfterFrames = 40,  -- long enough for the screen's delayed call (0.5 s)
    bundle = "demo.torvex3d",
    greeting = "greeting",
    notes = "notes.txt",
    intro = "dat_demo_intro",
}
