// Lua tables to typed objects through the C API: sequences, fields, key texts, nesting,
// references back into the open tables, the runtime's boxed numbers and native strings.

#include <cstdint>
#include <mutex>
#include <stdexcept>

#include "lua_bindings/BindingsFixture.h"
#include "lua_host/LuaNativeObjects.h"
#include "net/LuaServer.h"
#include "net/NetLibrary.h"
#include "platform/engine/Log.h"
#include "platform/lua/NativeTypes.h"
#include "platform/lua/Stack.h"

namespace vask::test {
namespace {

using netclient::TypeCode;
using netclient::TypedValue;

// Compared with the logged message as a whole, so this text must match the converter's warning to
// the letter.
constexpr const char* kNested = "LuaTable to IZqvObject, table can not Nested";

class LuaTableZqvTest : public BindingsTest {
protected:
    void RegisterLibraries() override {
        LuaHostLibrary::Register();
        NetLibrary::Register();
    }
    void SetUp() override {
        BindingsTest::SetUp();
        // The handler may run on a thread other than the test's, hence the lock around the
        // counter.
        logId_ = torvex::EngineLog::threadedMessage().Subscribe([this](const torvex::LogEntry& e) {
            std::lock_guard lock(logMutex_);
            if (e.message == kNested) ++warnings_;
        });
        lua_State* L = state_->L();
        // These globals hold the runtime's boxed numbers, which keep their exact type where a
        // plain Lua number would not. The type decides the result: s8 becomes SHORT -3, u8 becomes
        // BYTE 200.
        luart::PushInt64(L, -5);
        lua_setglobal(L, "i64");
        // All 64 bits are set, and they are kept as they are in the signed LONG, which therefore
        // reads -1.
        luart::PushUInt64(L, UINT64_MAX);
        lua_setglobal(L, "u64");
        luart::PushBoxed(L, int8_t{-3});
        lua_setglobal(L, "s8");
        luart::PushBoxed(L, uint8_t{200});
        lua_setglobal(L, "u8");
        luart::PushBoxed(L, int16_t{-300});
        lua_setglobal(L, "s16");
        luart::PushBoxed(L, uint16_t{65535});
        // 65535 is above the SHORT maximum of 32767, so it is expected as an INT.
        lua_setglobal(L, "u16");
        luart::PushBoxed(L, int32_t{-7});
        lua_setglobal(L, "s32");
        luart::PushBoxed(L, uint32_t{4000000000u});
        // 4000000000 is above the INT maximum of 2147483647, so it is expected as a LONG.
        lua_setglobal(L, "u32");
        luart::PushBoxed(L, 1.5f);
        lua_setglobal(L, "f32");
        luart::PushBoxed(L, 0.25);
        lua_setglobal(L, "f64");
        luart::PushNativeString(L, "key");
        lua_setglobal(L, "ns");
        // 2024-03-05 07:08:09 UTC.
        luart::PushObject(L, std::make_shared<DateTimeObject>(corelib::DateTimeValue{
                                 corelib::kUnixEpochTicks + int64_t{1709622489} * corelib::kTicksPerSecond,
                                 corelib::DateTimeKind::Utc}));
        // As a field value the date turns into text with the month first, "03/05/2024 07:08:09".
        lua_setglobal(L, "date");
        typed_ = netclient::TypedObject::Create();
        typed_->PutInt("n", 7);
        // The fixture keeps its own reference in typed_, so tests can compare what comes back with
        // the very same container.
        luart::Push(L, typed_);
        lua_setglobal(L, "obj");
        auto arr = netclient::TypedArray::Create();
        arr->Add(TypedValue::UtfString("a"));
        arr->Add(TypedValue::Bool(false));
        luart::Push(L, arr);
        lua_setglobal(L, "arr");
    }
    void TearDown() override {
        // The handler captures the fixture, so it is removed before anything it uses goes away.
        torvex::EngineLog::threadedMessage().Unsubscribe(logId_);
        BindingsTest::TearDown();
    }
    // Runs `chunk`, which returns one value, and leaves it on the stack under a guard value.
    void PushChunk(const std::string& chunk) {
        // The guard lies at index 1 and the result at index 2, so a conversion that pops too much
        // shows up. A failed ASSERT leaves only this helper, not the test that called it.
        lua_State* L = state_->L();
        lua_pushliteral(L, "guard");
        ASSERT_EQ(luaL_loadstring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    }
    int Warnings() {
        std::lock_guard lock(logMutex_);
        return warnings_;
    }

    std::shared_ptr<netclient::TypedObject> typed_;
    std::mutex logMutex_;
    // Grows over the whole test, so a caller compares the counts before and after its step.
    int warnings_ = 0;
    std::uint64_t logId_ = 0;
};

// One Lua chunk, the expected dump of its conversion and the number of nesting warnings it must
// add.
struct TableCase {
    const char* chunk;
    const char* dump;  // "none" for no object
    int warnings;
};

TEST_F(LuaTableZqvTest, ConvertsTables) {
    // A table with a sequence part becomes an array and loses its named fields: {10, 20, x = 1}
    // gives two INTs and no x. At the top that array is wrapped under "dat", while as a field or
    // element it stands bare. An empty table becomes an object. Number keys turn into text, 1e16
    // into "1E+16", and boolean or function keys are skipped. A function as a value is left out of
    // an object, but in an array it leaves a NULL so that later elements keep their positions.
    const TableCase cases[] = {
        {"return {10, 20, x = 1}", R"({"dat": ARRAY [INT 10, INT 20]})", 0},
        {"return {x = 1}", R"({"x": INT 1})", 0},
        {"return {y = 'a\"b'}", R"({"y": UTF_STRING "a\"b"})", 0},
        {"return {[1.5] = true}", R"({"1.5": BOOL true})", 0},
        {"return {[1e16] = 2.5}", R"({"1E+16": DOUBLE 2.5})", 0},
        {"return {[ns] = 1}", R"({"key": INT 1})", 0},
        {"return {[true] = 1, [print] = 2}", "{}", 0},
        {"return {f = print, c = coroutine.create(print)}", "{}", 0},
        {"return {1, print, 3}", R"({"dat": ARRAY [INT 1, NULL, INT 3]})", 0},
        {"return {{1}, {2}}", R"({"dat": ARRAY [ARRAY [INT 1], ARRAY [INT 2]]})", 0},
        {"return {a = {b = {}}}", R"({"a": OBJECT {"b": OBJECT {}}})", 0},
        {"return {a = {5, 6, z = 0}}", R"({"a": ARRAY [INT 5, INT 6]})", 0},
        {"local t = {} t.me = t return t", "{}", 1},
        {"local t = {{0}} t[1][2] = t return t", R"({"dat": ARRAY [ARRAY [INT 0]]})", 1},
        {"local t = {a = {}} t.a.up = t t.a.v = 1 return t", R"({"a": OBJECT {"v": INT 1}})", 1},
        // The same table under two fields is no cycle: both get their copy.
        {"local s = {1} return {s, s}", R"({"dat": ARRAY [ARRAY [INT 1], ARRAY [INT 1]]})", 0},
        {"return {2147483648, -2147483648, 0.1, 2^40}",
         R"({"dat": ARRAY [LONG 2147483648, INT -2147483648, DOUBLE 0.10000000000000001, LONG 1099511627776]})", 0},
        {"return {i64, u64}", R"({"dat": ARRAY [LONG -5, LONG -1]})", 0},
        {"return {s8, u8, s16, u16, s32, u32, f32, f64, ns}",
         R"({"dat": ARRAY [SHORT -3, BYTE 200, SHORT -300, INT 65535, INT -7, LONG 4000000000, FLOAT 1.5, DOUBLE 0.25, UTF_STRING "key"]})",
         0},
        {"return {when = date}", R"({"when": UTF_STRING "03/05/2024 07:08:09"})", 0},
        // One key a table: the order of a Lua table's keys is not fixed.
        {"return {o = obj}", R"({"o": OBJECT {"n": INT 7}})", 0},
        {"return {a = arr}", R"({"a": ARRAY [UTF_STRING "a", BOOL false]})", 0},
        {"return {obj, arr}", R"({"dat": ARRAY [OBJECT {"n": INT 7}, ARRAY [UTF_STRING "a", BOOL false]]})", 0},
        {"return 5", "none", 0},
    };
    lua_State* L = state_->L();
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.chunk);
        // A warning is due when a table refers to one that is still open. That reference is
        // dropped and the rest is kept: in {a = {up = t, v = 1}} the field v survives. In an array
        // it leaves no NULL, unlike a function.
        const int before = Warnings();
        PushChunk(c.chunk);
        const int top = lua_gettop(L);
        auto obj = LuaServer::LuaTableToZqvObject(L, -1);
        EXPECT_EQ(lua_gettop(L), top);
        // Plain Lua numbers take the smallest fitting type of INT, LONG and DOUBLE: -2147483648 is
        // still an INT, 2147483648 is a LONG and 0.1 a DOUBLE.
        EXPECT_EQ(obj ? obj->Dump() : "none", c.dump);
        EXPECT_EQ(Warnings() - before, c.warnings);
        // Also drops the guard, so the next case starts from an empty stack.
        lua_settop(L, 0);
    }
}

TEST_F(LuaTableZqvTest, TypedUserdataIsTheSameContainer) {
    lua_State* L = state_->L();
    PushChunk("return {o = obj}");
    auto out = LuaServer::LuaTableToZqvObject(L, -1);
    ASSERT_TRUE(out);
    // Compares pointers, not contents: the container is shared with the result and not copied.
    EXPECT_EQ(out->GetObject("o"), typed_);
}

// The Lua classes of typed containers: their dump as text, identity as equality, the
// runtime's type check naming the class.
TEST_F(LuaTableZqvTest, TypedContainersInLua) {
    lua_State* L = state_->L();
    // Pushing the same container a second time must give the same userdata, which is what
    // rawequal(obj, same) checks. The twin has equal contents but is another container, so == is
    // false.
    luart::Push(L, typed_);
    lua_setglobal(L, "same");
    auto twin = netclient::TypedObject::Create();
    twin->PutInt("n", 7);
    luart::Push(L, twin);
    lua_setglobal(L, "twin");
    PushChunk(
        "return table.concat({tostring(obj), tostring(arr), tostring(obj == same), tostring(obj == twin),"
        " tostring(rawequal(obj, same)), tostring(obj.n)}, '|')");
    EXPECT_STREQ(lua_tostring(L, -1),
                 R"({"n": INT 7}|[UTF_STRING "a", BOOL false]|true|false|true|nil)");
    lua_settop(L, 0);
    lua_getglobal(L, "arr");
    EXPECT_EQ(luart::CheckObject<netclient::TypedArray>(L, 1)->Size(), 2u);
    // A nil passes the type check as a null pointer and raises nothing.
    lua_pushnil(L);
    EXPECT_EQ(luart::CheckObject<netclient::TypedObject>(L, 2), nullptr);
    lua_pop(L, 1);
    // The array still lies at index 1 after the pop, and asking for it as an object must throw
    // with both class names in the message.
    try {
        luart::CheckObject<netclient::TypedObject>(L, 1);
        ADD_FAILURE() << "an array passed as an object";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("IZqvObject expected, got IZqvArray"), std::string::npos) << e.what();
    }
    lua_settop(L, 0);
}

TEST_F(LuaTableZqvTest, DeepNestingNeedsNoNativeStack) {
    lua_State* L = state_->L();
    // The loop hangs 3000 tables below the root r, and v is set on the innermost one alone.
    PushChunk("local t = {} local r = t for i = 1, 3000 do local n = {} t.a = n t = n end t.v = 1 return r");
    const int top = lua_gettop(L);
    auto obj = LuaServer::LuaTableToZqvObject(L, top);
    EXPECT_EQ(lua_gettop(L), top);
    ASSERT_TRUE(obj);
    auto o = obj;
    int depth = 0;
    // Walks down iteratively until a level has no "a", so the count of steps is the depth below
    // the root.
    while (auto next = o->GetObject("a")) {
        o = next;
        ++depth;
    }
    EXPECT_EQ(depth, 3000);
    EXPECT_EQ(o->GetInt("v"), 1);
}

TEST_F(LuaTableZqvTest, AFailureHalfwayRestoresTheStack) {
    lua_State* L = state_->L();
    // Deeper than the Lua stack can hold open: the walk gives up with an error.
    PushChunk("local t = {} local r = t for i = 1, 50000 do local n = {} t.a = n t = n end return {1, r}");
    const int top = lua_gettop(L);
    EXPECT_THROW(LuaServer::LuaTableToZqvObject(L, -1), std::runtime_error);
    // The caller gets the stack back at its old height even though the walk left by an exception,
    // and the guard below the table is untouched.
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_STREQ(lua_tostring(L, top - 1), "guard");
}

}  // namespace
}  // namespace vask::test
