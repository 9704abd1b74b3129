-- Screen as static variables.

check(Screen.width > 0 and Screen.height > 0, "size")
local area = Screen.safeArea
eq(area.width, Screen.width, "the safe area is the whole screen unless set")
Screen.orientation = 3
eq(Screen.orientation, 3, "orientation set")
fails("A screen orientation code is 1 to 5", function() Screen.orientation = 9 end)
fails("the variable 'Screen.width' is read-only", function() Screen.width = 10 end)
check(type(Screen.dpi) == "number" and type(Screen.deviceOrientation) == "number", "dpi and device orientation")
