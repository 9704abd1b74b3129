-- Settings of the demo, loaded through the script loader with require.
return {
    quitAfterFrames = 5,
    bundle = "demo.torvex3d",
    greeting = "greeting",
    notes = "notes.txt",
    intro = "dat_demo_intro",
}
