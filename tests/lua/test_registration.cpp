// Registration from C: modules, classes with base chains, variables, enums, constants, __eq.

#include "LuaTestUtil.h"
#include "platform/lua/Guard.h"

namespace {

using luatest::FakeEngineObject;
using luatest::LuaTest;
using luatest::PlainObject;

// Registers C++ classes, variables, functions, modules and enums, then uses them from Lua scripts.
// The legs accessors tell instance access from static access by the argument count and log each
// call in gLastCall, while gStaticLegs holds the static value. SetUp pairs each Begin with its End
// inside the global module, and later tests repeat that nesting to reopen or add classes and
// modules. Objects reach the scripts through Push followed by lua_setglobal.
class Animal : public corelib::Object {
public:
    std::string name = "animal";
    int legs = 4;
    std::string ToString() const override { return "Animal " + name; }
};
class Dog : public Animal {};
class Stone : public corelib::Object {};

enum class Mood { Calm = 0, Angry = 7 };

// Records how the variable was called: number of arguments and whether arg 1 is an object.
std::string gLastCall;
// Differs from the instance default of 4, so a result shows which of the two was read.
int gStaticLegs = 2;

// No arguments means a static read through the class; otherwise argument 1 is the object.
int GetLegs(lua_State* L) {
    return luart::Guarded(L, [](lua_State* s) {
        int n = lua_gettop(s);
        gLastCall = "get/" + std::to_string(n);
        if (n == 0) {
            lua_pushnumber(s, gStaticLegs);
            return 1;
        }
        auto* a = luart::CheckObject<Animal>(s, 1);
        // CheckObject can give null, for instance for a destroyed engine object, and -1 then
        // stands out from a real count.
        lua_pushnumber(s, a ? a->legs : -1);
        return 1;
    });
}

// A static write passes just the value, at index 1. An instance write passes the object at 1 and
// the value at 2, and other counts fall through to CheckArgsCount.
int SetLegs(lua_State* L) {
    return luart::Guarded(L, [](lua_State* s) {
        int n = lua_gettop(s);
        gLastCall = "set/" + std::to_string(n);
        if (n == 1) {
            gStaticLegs = luart::CheckInt32(s, 1);
            return 0;
        }
        luart::CheckArgsCount(s, 2);
        // With a null object the write is skipped without an error.
        if (auto* a = luart::CheckObject<Animal>(s, 1)) a->legs = luart::CheckInt32(s, 2);
        return 0;
    });
}

int GetName(lua_State* L) {
    return luart::Guarded(L, [](lua_State* s) {
        auto* a = luart::CheckObject<Animal>(s, 1);
        luart::Push(s, a ? a->name : std::string());
        return 1;
    });
}

int Speak(lua_State* L) {
    return luart::Guarded(L, [](lua_State* s) {
        auto* a = luart::CheckObject<Animal>(s, 1);
        luart::Push(s, "I am " + (a ? a->name : std::string("nobody")));
        return 1;
    });
}

// Bark ignores its arguments, so it can be registered under another name, as the shadowing test
// does with Speak.
int Bark(lua_State* L) {
    lua_pushliteral(L, "woof");
    return 1;
}

int ReturnOne(lua_State* L) {
    lua_pushnumber(L, 1);
    return 1;
}
int ReturnTwo(lua_State* L) {
    lua_pushnumber(L, 2);
    return 1;
}

class RegistrationTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        gStaticLegs = 2;  // tests set it; each starts from the same value
        gLastCall.clear();
        // A null name opens the global scope, which is why scripts can write Animal and Dog
        // without a prefix.
        state->BeginModule(nullptr);
        state->BeginClass<Animal>("Animal");
        state->RegFunction("Speak", Speak);
        state->RegVar("legs", GetLegs, SetLegs);
        // Passing null for the setter makes the variable read-only.
        state->RegVar("name", GetName, nullptr);
        state->EndClass();
        // The second type names the base class, where lookups continue when Dog lacks a member.
        state->BeginClass<Dog, Animal>("Dog");
        state->RegFunction("Bark", Bark);
        state->EndClass();
        state->BeginClass<Stone>("Stone");
        state->EndClass();
        state->EndModule();
    }
};

TEST_F(RegistrationTest, FourVariableCallConventions) {
    auto dog = std::make_shared<Dog>();
    luart::Push(L, dog);
    lua_setglobal(L, "dog");

    // Access through an object passes that object, giving one argument on a read and two on a
    // write. Access through the class table passes none on a read and just the value on a write.
    Run("v = dog.legs");
    EXPECT_EQ(gLastCall, "get/1");
    EXPECT_EQ(GlobalNumber("v"), 4);

    Run("dog.legs = 3");
    EXPECT_EQ(gLastCall, "set/2");
    EXPECT_EQ(dog->legs, 3);

    Run("s = Animal.legs");
    EXPECT_EQ(gLastCall, "get/0");
    EXPECT_EQ(GlobalNumber("s"), 2);

    Run("Animal.legs = 5");
    EXPECT_EQ(gLastCall, "set/1");
    EXPECT_EQ(gStaticLegs, 5);
    // The static write of 5 must leave the instance at the 3 set before it.
    EXPECT_EQ(dog->legs, 3);
}

TEST_F(RegistrationTest, ReadOnlyVariableRejectsWrites) {
    luart::Push(L, std::make_shared<Animal>());
    lua_setglobal(L, "a");
    Run("n = a.name");
    EXPECT_EQ(GlobalString("n"), "animal");
    // The two failures have different texts: name is registered without a setter, while nothing is
    // not registered at all.
    EXPECT_NE(ErrorOf("a.name = 'x'").find("read-only"), std::string::npos);
    EXPECT_NE(ErrorOf("a.nothing = 1").find("does not exist"), std::string::npos);
}

TEST_F(RegistrationTest, MembersAreFoundAlongTheBaseChain) {
    auto dog = std::make_shared<Dog>();
    dog->name = "rex";
    luart::Push(L, dog);
    lua_setglobal(L, "dog");
    Run("a = dog:Speak(); b = dog:Bark(); c = dog.name; d = Dog.Speak == Animal.Speak; e = Dog.legs");
    EXPECT_EQ(GlobalString("a"), "I am rex");
    EXPECT_EQ(GlobalString("b"), "woof");
    EXPECT_EQ(GlobalString("c"), "rex");
    EXPECT_TRUE(GlobalBool("d"));
    // Dog registers no legs of its own, so the read goes on to Animal's getter, still as a static
    // read without arguments.
    EXPECT_EQ(GlobalNumber("e"), gStaticLegs);
    // The dynamic type picks the class even when pushed through the base type.
    std::shared_ptr<Animal> asBase = std::make_shared<Dog>();
    luart::Push(L, asBase);
    lua_setglobal(L, "other");
    // Only Dog has Bark, so this call fails if the userdata was given Animal's class.
    Run("f = other:Bark()");
    EXPECT_EQ(GlobalString("f"), "woof");
}

TEST_F(RegistrationTest, DerivedMemberShadowsBaseMember) {
    state->BeginModule(nullptr);
    state->BeginClass<Dog, Animal>("Dog");  // re-opened: extends the open class
    EXPECT_EQ(state->CurrentClass()->name, "Dog");
    // The new entry belongs to Dog alone; the cat below, a plain Animal, must still answer with
    // the original Speak.
    state->RegFunction("Speak", Bark);
    state->EndClass();
    state->EndModule();
    luart::Push(L, std::make_shared<Dog>());
    lua_setglobal(L, "dog");
    luart::Push(L, std::make_shared<Animal>());
    lua_setglobal(L, "cat");
    Run("a = dog:Speak(); b = cat:Speak()");
    EXPECT_EQ(GlobalString("a"), "woof");
    EXPECT_EQ(GlobalString("b"), "I am animal");
}

TEST_F(RegistrationTest, ToStringUsesTheObjectsText) {
    luart::Push(L, std::make_shared<Animal>());
    lua_setglobal(L, "a");
    Run("t = tostring(a)");
    EXPECT_EQ(GlobalString("t"), "Animal animal");
}

TEST_F(RegistrationTest, SharedEqualityAcrossTwoClasses) {
    auto stone = std::make_shared<Stone>();
    auto dog = std::make_shared<Dog>();
    luart::Push(L, stone);
    lua_setglobal(L, "stone");
    luart::Push(L, dog);
    lua_setglobal(L, "dog");
    // Older Lua versions call __eq only when both operands carry the very same function, so
    // classes need one shared function for mixed comparisons to reach it.
    Run("same = getmetatable(stone).__eq == getmetatable(dog).__eq; diff = (stone == dog)");
    EXPECT_TRUE(GlobalBool("same"));
    EXPECT_FALSE(GlobalBool("diff"));

    // Two destroyed engine objects of different classes compare equal; a live one does not.
    state->BeginModule(nullptr);
    state->BeginClass<FakeEngineObject>("Thing");
    state->EndClass();
    state->EndModule();
    auto a = std::make_shared<FakeEngineObject>("a");
    auto b = std::make_shared<FakeEngineObject>("b");
    luart::Push(L, a);
    lua_setglobal(L, "ea");
    luart::Push(L, b);
    lua_setglobal(L, "eb");
    Run("live = (ea == eb); liveDog = (ea == dog)");
    EXPECT_FALSE(GlobalBool("live"));
    EXPECT_FALSE(GlobalBool("liveDog"));
    // They are destroyed only after being pushed, because a destroyed object would arrive as nil
    // and leave no userdata to compare.
    a->Destroy();
    b->Destroy();
    Run("dead = (ea == eb)");
    EXPECT_TRUE(GlobalBool("dead"));
}

TEST_F(RegistrationTest, ReopenedModuleKeepsItsTable) {
    state->BeginModule(nullptr);
    state->BeginModule("CS");
    state->RegFunction("One", ReturnOne);
    state->EndModule();
    state->EndModule();
    // Keeps the first table under another name, so the later rawequal can show that reopening did
    // not replace it.
    Run("first = CS");
    state->BeginModule(nullptr);
    state->BeginModule("CS");
    state->RegFunction("Two", ReturnTwo);
    state->RegConstant("Seventeen", 17);
    state->EndModule();
    state->EndModule();
    Run("same = rawequal(first, CS); sum = CS.One() + CS.Two() + CS.Seventeen");
    EXPECT_TRUE(GlobalBool("same"));
    // 1 + 2 + 17 = 20, which also needs One, registered before the module was reopened, to be
    // present still.
    EXPECT_EQ(GlobalNumber("sum"), 20);
}

TEST_F(RegistrationTest, StaticLibraryVariablesTakeNoArguments) {
    state->BeginModule(nullptr);
    state->BeginStaticLibs("ThreadManager");
    state->RegVar("legs", GetLegs, nullptr);
    state->EndStaticLibs();
    state->EndModule();
    gStaticLegs = 9;
    // A static library has no instance, so the getter gets no arguments and returns gStaticLegs,
    // now 9.
    Run("n = ThreadManager.legs");
    EXPECT_EQ(gLastCall, "get/0");
    EXPECT_EQ(GlobalNumber("n"), 9);
}

TEST_F(RegistrationTest, EnumsHaveNamesAndRoundTrip) {
    state->BeginModule(nullptr);
    // Animal is reopened so that the enum nests inside it and is reached as Animal.Mood.
    state->BeginClass<Animal>("Animal");
    state->BeginEnum<Mood>("Mood");
    state->RegEnumValue("Calm", 0);
    state->RegEnumValue("Angry", 7);
    state->EndEnum();
    state->EndClass();
    state->EndModule();
    // IntToEnum(7) must return the same userdata as the named value, since rawequal compares
    // identity and skips __eq.
    Run("n = tostring(Animal.Mood.Angry); same = rawequal(Animal.Mood.IntToEnum(7), Animal.Mood.Angry);"
        "i = Animal.Mood.Angry:ToInt()");
    EXPECT_EQ(GlobalString("n"), "Angry");
    EXPECT_TRUE(GlobalBool("same"));
    EXPECT_EQ(GlobalNumber("i"), 7);
    luart::PushEnum(L, Mood::Calm);
    EXPECT_EQ(luart::CheckEnum<Mood>(L, -1), Mood::Calm);
    // CheckEnum also takes a plain number: 7 reads as Angry.
    lua_pushnumber(L, 7);
    EXPECT_EQ(luart::CheckEnum<Mood>(L, -1), Mood::Angry);
    lua_pop(L, 2);
}

TEST_F(RegistrationTest, RegistrationWorksBeforeTheBootstrap) {
    // A separate state whose classes are registered before Start; the script after it shows that
    // starting keeps them.
    luart::LuaState fresh;
    fresh.BeginModule(nullptr);
    fresh.BeginClass<Animal>("Animal");
    fresh.RegFunction("Speak", Speak);
    fresh.EndClass();
    fresh.EndModule();
    fresh.Start();
    luart::Push(fresh.L(), std::make_shared<Animal>());
    lua_setglobal(fresh.L(), "a");
    fresh.DoString("s = a:Speak()", "t");
    lua_getglobal(fresh.L(), "s");
    EXPECT_STREQ(lua_tostring(fresh.L(), -1), "I am animal");
}

}  // namespace
