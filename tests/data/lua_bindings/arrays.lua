-- The native array class, the number box and the native string.

local arr = Array.New(3)
eq(arr.length, 3, "length")
arr:SetValue("x", 0)
arr[1] = 5
eq(arr[0], "x", "index read")
eq(arr:GetValue(1), 5, "GetValue")
check(arr:IndexAvailable(2.9) and not arr:IndexAvailable(3) and not arr:IndexAvailable(-1), "IndexAvailable")
local t = arr:ToTable()
eq(#t, 2, "ToTable keeps the items (nil last)")
eq(t[1], "x", "ToTable order")
fails("Index was outside the bounds of the array.", function() return arr:GetValue(3) end)
fails("no overload for method takes '2' arguments", function() arr:SetValue(1) end)
eq(Array.New(0).length, 0, "empty")

-- byte arrays come back from native calls as native arrays
local bytes = Vask.Util.CRC32.Table
eq(bytes.length, 256, "a native uint32 array")
eq(bytes[1], 0x77073096, "table entry")

-- number boxes keep their native kind
local ticks = Vask.Util.CRC32.TIME_OUT_TICKS
eq(tostring(ticks), "100000000", "a boxed int64")
eq(ticks:ToString(), "100000000", "ToString")
check(ticks:Equals(100000000), "Equals a number")
eq(ticks:ToNumber(), 100000000, "ToNumber")
