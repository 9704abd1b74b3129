-- Vask.Util.CRC32 and TypeUtil.

local CRC32 = Vask.Util.CRC32
eq(CRC32.Calc("123456789"), 0xCBF43926, "Calc of a Lua string")
eq(CRC32.Calc("xx123456789", 2), 0xCBF43926, "Calc from a start")
eq(CRC32.Calc("123456789xx", 0, 9), 0xCBF43926, "Calc of a count")
eq(CRC32.Calc(nil), 0, "no data")
fails("invalid arguments to method: Vask.Util.CRC32.Calc", CRC32.Calc, 12)
fails("invalid arguments to method: Vask.Util.CRC32.Calc", CRC32.Calc)
eq(CRC32.CalcFile(""), 0, "CalcFile of an empty path")
eq(CRC32.Table.length, 256, "Table")

-- the asynchronous form runs on a thread of its own; poll it as the scripts do
local job = CRC32.New("123456789", 0, 0)
fails("invalid arguments to method: Vask.Util.CRC32.New", CRC32.New, 1, 2)
check(type(job.thread) == "string", "thread")
eq(job.processMsg, "", "processMsg")
-- the clock stands still here, so only the worker's end makes it done
while not job.isDone do end
eq(job.crc, 0xCBF43926, "crc")
eq(job.process, 1, "process")
check(not job.isTimeOut, "not timed out")

-- TypeUtil: the engine's module is searched from the start; GetType takes one or two arguments
check(TypeUtil.GetType("Torvex.Transform") ~= nil, "GetType")
eq(tostring(TypeUtil.GetType("Torvex.Transform")), tostring(typeof(Transform)), "the type of the bound class")
eq(TypeUtil.GetType("No.Such.Type"), nil, "unknown type")
eq(TypeUtil.GetType("No.Such.Type", false), nil, "unknown type, no throw")
fails("invalid arguments to method: TypeUtil.GetType", TypeUtil.GetType)
fails("invalid arguments to method: TypeUtil.GetType", TypeUtil.GetType, "a", true, 3)
local before = TypeUtil.GetComAssembly().length
check(TypeUtil.RemoveComAssembly("Torvex"), "RemoveComAssembly")
eq(TypeUtil.GetComAssembly().length, before - 1, "removed")
eq(TypeUtil.GetType("Torvex.Transform"), nil, "no longer searched")
TypeUtil.AddComAssembly("Torvex")
local names = TypeUtil.GetComAssembly()
local listed = false
for i = 0, names.length - 1 do listed = listed or names[i] == "Torvex" end
check(listed, "AddComAssembly lists the module")
check(TypeUtil.GetType("Torvex.Transform") ~= nil, "searched again")
eq(TypeUtil.RemoveComAssembly(""), false, "an empty name")
local original = TypeUtil.GetComAssembly()
TypeUtil.ClearComAssembly()
eq(TypeUtil.GetType("Torvex.Transform"), nil, "nothing searched after ClearComAssembly")
TypeUtil.AddComAssembly({ "Torvex" })
check(TypeUtil.GetType("Torvex.Transform") ~= nil, "AddComAssembly of a table of names")
TypeUtil.RemoveComAssembly("Torvex")
TypeUtil.AddComAssembly(original)
