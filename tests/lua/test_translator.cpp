// The object translator: identity cache, weak engine objects, release of collected objects.

#include "LuaTestUtil.h"

namespace {

using luatest::FakeEngineObject;
using luatest::LuaTest;
using luatest::PlainObject;

// Checks how shared C++ objects turn into Lua userdata and back. Push reuses one userdata for an
// object, and ToObject and CheckObject give null once the object is gone. Plain objects are kept
// alive by Lua and go in two steps, a garbage collection and then Collect on the state, while
// engine objects are held weakly and can vanish earlier. Further tests cover userdata without an
// object, boxed numbers, byte arrays and lookup from coroutines.
TEST_F(LuaTest, SameObjectPushesTheSameUserdata) {
    auto obj = std::make_shared<PlainObject>(1);
    luart::Push(L, obj);
    luart::Push(L, obj);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    // Built from the same number but a different object: the cache goes by identity, not by
    // content.
    luart::Push(L, std::make_shared<PlainObject>(1));
    EXPECT_FALSE(lua_rawequal(L, -1, -2));
    lua_pop(L, 3);

    // Objects work as table keys.
    luart::Push(L, obj);
    lua_setglobal(L, "a");
    luart::Push(L, obj);
    lua_setglobal(L, "b");
    // t[b] finds the entry stored under t[a] because both globals hold the same userdata.
    Run("t = {}; t[a] = 5; v = t[b]");
    EXPECT_EQ(GlobalNumber("v"), 5);
}

TEST_F(LuaTest, DestroyedEngineObjectsReadAsNone) {
    auto obj = std::make_shared<FakeEngineObject>();
    luart::Push(L, obj);
    lua_setglobal(L, "o");
    lua_getglobal(L, "o");
    EXPECT_EQ(luart::ToObject(L, -1), obj.get());
    EXPECT_EQ(luart::CheckObject<FakeEngineObject>(L, -1), obj.get());
    obj->Destroy();
    // The userdata on the stack has not changed and obj still owns the object; the destroyed mark
    // alone makes the lookup give null.
    EXPECT_EQ(luart::ToObject(L, -1), nullptr);
    EXPECT_EQ(luart::CheckObject<FakeEngineObject>(L, -1), nullptr);
    lua_pop(L, 1);
    luart::Push(L, obj);  // a destroyed object is pushed as nil
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    // The global still holds the old userdata, not nil, and its text becomes "null".
    Run("t = tostring(o)");
    EXPECT_EQ(GlobalString("t"), "null");
}

TEST_F(LuaTest, EngineObjectsAreHeldWeakly) {
    auto obj = std::make_shared<FakeEngineObject>();
    std::weak_ptr<FakeEngineObject> weak = obj;
    luart::Push(L, obj);
    lua_setglobal(L, "o");
    obj.reset();  // the engine dropped it
    // This was the last strong reference in C++, so expiry proves that Lua held none.
    EXPECT_TRUE(weak.expired());
    lua_getglobal(L, "o");
    EXPECT_EQ(luart::ToObject(L, -1), nullptr);
    lua_pop(L, 1);
}

TEST_F(LuaTest, PlainObjectsLiveUntilCollectedAndReleased) {
    bool destroyed = false;
    {
        auto obj = std::make_shared<PlainObject>(7, &destroyed);
        luart::Push(L, obj);
        lua_setglobal(L, "p");
    }
    EXPECT_FALSE(destroyed);
    // Drops the last Lua reference; without this the collection below would find nothing to free.
    Run("p = nil");
    state->FullCollect();
    EXPECT_FALSE(destroyed);  // released by Collect, on the main thread
    // At least 1, since other objects may have been waiting as well.
    EXPECT_GE(state->Collect(), 1);
    EXPECT_TRUE(destroyed);
}

TEST_F(LuaTest, ReleaseMakesTheUserdataCarryNoObject) {
    bool destroyed = false;
    luart::Push(L, std::make_shared<PlainObject>(3, &destroyed));
    // Lua held the only reference to this temporary, so an explicit Release destroys it at once,
    // with no collection or Collect.
    EXPECT_TRUE(state->Context()->Translator().Release(L, -1));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(luart::ToObject(L, -1), nullptr);
    // The class survives the release, so the empty userdata is still recognised as a native one.
    EXPECT_EQ(luart::ObjectTranslator::ClassAt(L, -1), state->Context()->RootClass());
    lua_pop(L, 1);
}

TEST_F(LuaTest, UserdataWithoutObjectAndForeignUserdata) {
    state->Context()->Translator().PushEmpty(L, state->Context()->RootClass());
    EXPECT_EQ(luart::ToObject(L, -1), nullptr);
    EXPECT_NE(luart::ObjectTranslator::ClassAt(L, -1), nullptr);
    lua_pop(L, 1);
    Run("pat = require('lpeg').P('a')");
    lua_getglobal(L, "pat");
    // An LPeg pattern is userdata from another library, so ClassAt gives null, unlike the empty
    // native userdata above, which has a class but no object.
    EXPECT_EQ(luart::ObjectTranslator::ClassAt(L, -1), nullptr);
    EXPECT_EQ(luart::ToObject(L, -1), nullptr);
    lua_pop(L, 1);
}

TEST_F(LuaTest, RePushAfterCollectionBeforeReleaseMakesFreshUserdata) {
    auto obj = std::make_shared<PlainObject>(1);
    luart::Push(L, obj);
    lua_pop(L, 1);
    state->FullCollect();  // the userdata is gone, its slot waits for Collect
    // The cached userdata is dead though its slot is not yet released, so Push has to create a new
    // one instead of reusing the entry.
    luart::Push(L, obj);
    EXPECT_EQ(luart::ToObject(L, -1), obj.get());
    lua_setglobal(L, "again");
    state->Collect();  // releases the old slot only
    lua_getglobal(L, "again");
    EXPECT_EQ(luart::ToObject(L, -1), obj.get());
    luart::Push(L, obj);
    // The late release of the old slot must not remove the cache entry of the new userdata, so a
    // further push still finds it.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 2);
}

TEST_F(LuaTest, BoxedNumbersKeepTheirKind) {
    luart::PushBoxed(L, uint8_t{200});
    // This is 2^53 + 1, which a double cannot hold; it would come back as 9007199254740992 if it
    // passed through one.
    luart::Push(L, int64_t{9007199254740993});
    auto* box = luart::ToObjectAs<luart::BoxedNumber>(L, -2);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Kind(), luart::NumberKind::UInt8);
    EXPECT_EQ(luart::CheckInt64(L, -1), 9007199254740993);
    EXPECT_EQ(luart::GetValueType(L, -1), static_cast<int>(luart::ValueType::Int64));
    lua_pop(L, 2);
}

TEST_F(LuaTest, NativeArraysShareOneClass) {
    auto bytes = std::make_shared<luart::ByteArray>(std::vector<uint8_t>{1, 2, 3});
    luart::Push(L, bytes);
    lua_setglobal(L, "b");
    // Indexes start at 0 as in C++, so b[2] is the last of three elements and b[3] raises the
    // error that pcall catches.
    Run("n = b.length; first = b[0]; b[2] = 9; ok, err = pcall(function() return b[3] end)");
    EXPECT_EQ(GlobalNumber("n"), 3);
    EXPECT_EQ(GlobalNumber("first"), 1);
    // The script's write shows up here because Lua works on the same array, not on a copy.
    EXPECT_EQ(bytes->Bytes()[2], 9);
    EXPECT_FALSE(GlobalBool("ok"));
    EXPECT_EQ(GlobalString("err"), "Index was outside the bounds of the array.");
}

TEST_F(LuaTest, StateIsFoundFromCoroutines) {
    Run("co = coroutine.create(function() end)");
    lua_getglobal(L, "co");
    lua_State* co = lua_tothread(L, -1);
    // A coroutine has its own lua_State pointer, so both lookups must lead from it to the owning
    // state rather than match L directly.
    EXPECT_EQ(luart::LuaState::Get(co), state.get());
    EXPECT_EQ(luart::RawState::FromL(co), state.get());
    lua_pop(L, 1);
}

}  // namespace
