// CS reflection from Lua: exact numeric boxes, instances by type name, static and instance
// members by name, and the warnings of wrong argument shapes.

#include <gtest/gtest.h>

#include "lua_host/LuaNativeObjects.h"
#include "platform/engine/SceneObject.h"
#include "test_cs_fixture.h"

namespace vask::test {

// Base of the reflected pair. It holds the members whose lookup through a derived type is in
// question: a static and a private method, which are not found there, and a public method and
// field, which are.
class ReflectBase : public corelib::Object {
public:
    static const corelib::Type& StaticType();
    // Virtual, so an object held through a base pointer reports the type it was created as.
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    static std::string BaseStatic() { return "base"; }
    int32_t Twice(int32_t v) const { return v * 2; }
    int32_t mBase = 1;

private:
    int32_t Hidden() const { return 9; }
};

const corelib::Type& ReflectBase::StaticType() {
    // Registration runs once, at the first call, because t is a function-local static. As a
    // member, this function may name the private Hidden, which is registered as private so that
    // lookups can tell it apart.
    static const corelib::Type& t = corelib::Type::Register<ReflectBase>("Vask.Tests.ReflectBase", "Vask")
                                        .Method("BaseStatic", &ReflectBase::BaseStatic)
                                        .Method("Twice", &ReflectBase::Twice)
                                        .Method("Hidden", &ReflectBase::Hidden, corelib::Visibility::Private)
                                        .Field("mBase", &ReflectBase::mBase)
                                        .Done();
    return t;
}

// Target of the calls from Lua. Its members cover the cases a lookup can meet: constructors with
// and without an argument, overloads under one name, void and null results, properties with
// accessors and plain fields.
class ReflectTarget : public ReflectBase {
public:
    ReflectTarget() = default;
    explicit ReflectTarget(int32_t v) : value(v) {}
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // Statics outlive a test, so the fixture's SetUp puts sCount and sLabel back to these values.
    static inline int32_t sCount = 0;
    static inline std::string sLabel = "start";
    static void Bump() { ++sCount; }
    static int32_t Add(int32_t a, int32_t b) { return a + b; }
    // The four Kind functions are registered under one name and return the name of their parameter
    // type, so the text tells which overload was picked.
    static std::string KindInt(int32_t) { return "Int32"; }
    static std::string KindDouble(double) { return "Double"; }
    static std::string KindByte(uint8_t) { return "Byte"; }
    static std::string KindFloat(float) { return "Single"; }
    static std::string Label() { return sLabel; }
    static void SetLabel(std::string s) { sLabel = std::move(s); }
    // A null from a method that has a return type; to Lua it looks the same as a void call, with
    // no value at all.
    static std::shared_ptr<ReflectTarget> Null() { return nullptr; }
    std::string Greet(std::string who) const { return "hi " + who + " " + std::to_string(value); }
    std::string Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }

    int32_t value = 0;
    std::string name = "t";
};

const corelib::Type& ReflectTarget::StaticType() {
    // The name given here is what Lua passes to find the type. Base links ReflectBase, which is
    // how mBase and Twice are found on a ReflectTarget.
    static const corelib::Type& t = corelib::Type::Register<ReflectTarget>("Vask.Tests.ReflectTarget", "Vask")
                                        .Base<ReflectBase>()
                                        .Constructor<>()
                                        .Constructor<int32_t>()
                                        .StaticField("sCount", &ReflectTarget::sCount)
                                        .Method("Bump", &ReflectTarget::Bump)
                                        .Method("Add", &ReflectTarget::Add)
                                        .Method("Kind", &ReflectTarget::KindInt)
                                        .Method("Kind", &ReflectTarget::KindDouble)
                                        .Method("Kind", &ReflectTarget::KindByte)
                                        .Method("Kind", &ReflectTarget::KindFloat)
                                        .Method("Null", &ReflectTarget::Null)
                                        .Method("Greet", &ReflectTarget::Greet)
                                        .Property("Label", &ReflectTarget::Label, &ReflectTarget::SetLabel)
                                        .Property("Name", &ReflectTarget::Name, &ReflectTarget::SetName)
                                        .Field("value", &ReflectTarget::value)
                                        .Done();
    return t;
}

namespace {

class CsReflect : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        // Registers the type before a chunk asks for it by name; registration happens at the first
        // StaticType() call, not at program start.
        ReflectTarget::StaticType();
        ReflectTarget::sCount = 0;
        ReflectTarget::sLabel = "start";
        Run("T = 'Vask.Tests.ReflectTarget'");
    }
};

TEST_F(CsReflect, NumbersAreBoxedAsExactTypes) {
    struct Case {
        const char* expr;
        const char* expected;
    };
    // Int cuts the fraction and clamps to its range, with NaN giving 0. The narrow types keep the
    // low bits: 257 - 256 = 1, 200 - 256 = -56, 70000 - 65536 = 4464; Byte(1e12) fits a clamp to
    // 2147483647 first, whose low byte is 255. UInt clamps 5e9 to its maximum, but negatives
    // follow the signed range: -1e12 becomes -2147483648, which reads as 2147483648 unsigned.
    const Case cases[] = {
        {"CS.Int(3.9)", "3"},           {"CS.Int(-3.9)", "-3"},       {"CS.Int(1e12)", "2147483647"},
        {"CS.Int(-1e12)", "-2147483648"}, {"CS.Int(0/0)", "0"},        {"CS.Byte(257)", "1"},
        {"CS.Byte(-1)", "255"},         {"CS.Byte(1e12)", "255"},     {"CS.SByte(200)", "-56"},
        {"CS.Short(70000)", "4464"},    {"CS.UShort(-1)", "65535"},   {"CS.UInt(-1)", "4294967295"},
        {"CS.UInt(-1e12)", "2147483648"}, {"CS.UInt(5e9)", "4294967295"}, {"CS.UInt(7.9)", "7"},
        {"CS.Int('12')", "12"},
    };
    // The box is userdata, so ToNumber() is needed to get back a plain Lua number to compare.
    for (const Case& c : cases) EXPECT_EQ(Eval(std::string(c.expr) + ":ToNumber()"), c.expected) << c.expr;
    EXPECT_EQ(Eval("type(CS.Byte(1)), type(CS.Float(1))"), "userdata|userdata");
    EXPECT_EQ(Eval("CS.Float(0.1):ToNumber() == 0.1"), "false");  // rounded to single precision
    // A boxed number keeps its type through a call: it picks the overload of that type.
    EXPECT_EQ(Eval("CS.SCall(T, 'Kind', CS.Int(3)), CS.SCall(T, 'Kind', 3), CS.SCall(T, 'Kind', CS.Byte(3)), "
                   "CS.SCall(T, 'Kind', CS.Float(3))"),
              "Int32|Double|Byte|Single");
    // Each maker refuses two arguments, none, or a table. rfind(expected, 0) == 0 checks just the
    // start of the message, so whatever follows it does not matter.
    for (const char* fn : {"Byte", "SByte", "Short", "UShort", "Int", "UInt", "Float"}) {
        const std::string expected = std::string("invalid arguments to method: LuaReflect.") + fn;
        EXPECT_EQ(ErrorOf(std::string("CS.") + fn + "(1, 2)").rfind(expected, 0), 0u) << fn;
        EXPECT_EQ(ErrorOf(std::string("CS.") + fn + "()").rfind(expected, 0), 0u) << fn;
        EXPECT_EQ(ErrorOf(std::string("CS.") + fn + "({})").rfind(expected, 0), 0u) << fn;
    }
}

TEST_F(CsReflect, CreateInstanceByNameOrTypeObject) {
    // No argument picks the default constructor and leaves value at 0; the boxed 5 picks the Int32
    // one.
    Run("a = CS.CreateInstance(T) b = CS.CreateInstance(T, CS.Int(5))");
    EXPECT_EQ(Eval("CS.GetValue(a, 'value'), CS.GetValue(b, 'value')"), "0|5");
    // A wrapped type object serves in place of the name; it is made a global so that chunks can
    // pass it.
    luart::PushObject(L, std::make_shared<TypeObject>(ReflectTarget::StaticType()));
    lua_setglobal(L, "TT");
    EXPECT_EQ(Eval("CS.GetValue(CS.CreateInstance(TT, CS.Int(7)), 'value')"), "7");
    // A Lua number is a double, which does not narrow to the constructor's Int32.
    EXPECT_NE(ErrorOf("CS.CreateInstance(TT, 7)").find("Constructor on type 'Vask.Tests.ReflectTarget' not found."),
              std::string::npos);
    // A missing or unknown type ends with a warning and no value, while a known type without a
    // fitting constructor raises, as the last check shows.
    EXPECT_EQ(Count("CS.CreateInstance()"), 0);
    EXPECT_EQ(Count("CS.CreateInstance('No.Such')"), 0);
    // Stops the test on a wrong count, because the next lines index into the list.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "create cs instance need param (type/type name, method name, param...)");
    EXPECT_EQ(warnings[1], "create cs instance param must [type] or [type name]");
    EXPECT_NE(ErrorOf("CS.CreateInstance(T, 'x', 'y')"), "");  // no constructor fits
}

TEST_F(CsReflect, StaticMembers) {
    EXPECT_EQ(Count("CS.SCall(T, 'Bump')"), 0);  // void: no value at all
    EXPECT_EQ(ReflectTarget::sCount, 1);
    EXPECT_EQ(Eval("CS.SCall(T, 'Add', CS.Int(2), CS.Int(3))"), "5");
    EXPECT_EQ(Count("CS.SCall(T, 'Null')"), 0);  // a null result gives no value
    EXPECT_EQ(Eval("CS.GetSValue(T, 'sCount')"), "1");
    // Written from Lua and read from the C++ static: the change lands in the variable itself, not
    // in a copy.
    Run("CS.SetSValue(T, 'sCount', CS.Int(41))");
    EXPECT_EQ(ReflectTarget::sCount, 41);
    EXPECT_EQ(Eval("CS.GetSProperty(T, 'Label')"), "start");
    Run("CS.SetSProperty(T, 'Label', 'changed')");
    EXPECT_EQ(ReflectTarget::sLabel, "changed");
    // Members not found: fields and properties end quietly, methods fail.
    EXPECT_EQ(Count("CS.GetSValue(T, 'nothing')"), 0);
    EXPECT_EQ(Count("CS.GetSProperty(T, 'nothing')"), 0);
    EXPECT_EQ(ErrorOf("CS.SetSValue(T, 'nothing', 1) CS.SetSProperty(T, 'nothing', 1)"), "");
    EXPECT_TRUE(warnings.empty());
    EXPECT_NE(ErrorOf("CS.SCall(T, 'Missing')").find("Missing"), std::string::npos);
    // Static lookups search the type itself only.
    EXPECT_NE(ErrorOf("CS.SCall(T, 'BaseStatic')"), "");
    // The same static is found once the base is named as the type.
    EXPECT_EQ(Eval("CS.SCall('Vask.Tests.ReflectBase', 'BaseStatic')"), "base");
    EXPECT_NE(ErrorOf("CS.SetSValue(T, 'sCount', 'text')"), "");  // the value does not convert
}

TEST_F(CsReflect, InstanceMembers) {
    // The boxed 4 lands in value, which Greet appends to its text: "hi bob 4".
    Run("o = CS.CreateInstance(T, CS.Int(4))");
    EXPECT_EQ(Eval("CS.Call(o, 'Greet', 'bob')"), "hi bob 4");
    EXPECT_EQ(Eval("CS.Call(o, 'Twice', CS.Int(21))"), "42");  // inherited public method
    EXPECT_NE(ErrorOf("CS.Call(o, 'Hidden')"), "");            // private methods of bases are not
    // Inherited public fields are found on the instance as well, unlike the statics of a base.
    EXPECT_EQ(Eval("CS.GetValue(o, 'mBase')"), "1");
    Run("CS.SetValue(o, 'value', CS.Int(9)) CS.SetProperty(o, 'Name', 'renamed')");
    EXPECT_EQ(Eval("CS.GetValue(o, 'value'), CS.GetProperty(o, 'Name')"), "9|renamed");
    // The same split as for statics: a missing field or property gives no value, a missing method
    // raises.
    EXPECT_EQ(Count("CS.GetValue(o, 'nothing')"), 0);
    EXPECT_EQ(Count("CS.GetProperty(o, 'nothing')"), 0);
    EXPECT_NE(ErrorOf("CS.Call(o, 'Missing')"), "");
    EXPECT_NE(ErrorOf("CS.GetValue(o, nil)"), "");  // a nil name fails at the lookup
}

// The engine's classes and the localisation table are reached by member name.
TEST_F(CsReflect, EngineClassesAndTheLocalisationTable) {
    auto go = torvex::SceneObject::Create("reflected");
    auto child = torvex::SceneObject::Create("child");
    child->transform()->SetParent(go->transform());
    // Pushed under the type torvex::Object, yet transform is found below, so the lookup does not
    // stop at the type it was pushed as.
    luart::PushObject(L, go.Get(), typeid(torvex::Object));
    lua_setglobal(L, "go");
    Run("tf = CS.GetProperty(go, 'transform')");
    // A vector is converted both ways: the native side sees y = 2, and reading it back in Lua
    // gives z = 3.
    Run("CS.SetProperty(tf, 'localPosition', Vec3.New(1, 2, 3))");
    EXPECT_EQ(go->transform()->localPosition().y, 2.0f);
    EXPECT_EQ(Eval("CS.GetProperty(tf, 'localPosition').z, CS.GetProperty(tf, 'childCount')"), "3|1");
    EXPECT_EQ(Eval("CS.GetProperty(CS.Call(tf, 'GetChild', CS.Int(0)), 'name')"), "child");
    EXPECT_EQ(Eval("CS.GetProperty(CS.GetProperty(tf, 'sceneObject'), 'name')"), "reflected");
    Run("CS.Call(go, 'SetActive', false)");
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(Eval("CS.GetProperty(go, 'activeSelf')"), "false");
    EXPECT_EQ(Eval("type(CS.GetSProperty('Torvex.Time', 'deltaTime')), type(CS.GetSProperty('Torvex.Screen', "
                   "'width')), type(CS.GetSProperty('Torvex.Application', 'persistentDataPath'))"),
              "number|number|string");
    EXPECT_EQ(Eval("CS.GetSProperty('L', 'Language')"), "en");
    EXPECT_EQ(Count("CS.SCall('L', 'Load')"), 0);
    // Checked before the failing write, so that the single warning counted after it is the write's
    // own.
    EXPECT_TRUE(warnings.empty());
    // Setting a member that does not exist says so.
    Run("CS.SetProperty(tf, 'noSuchMember', 1)");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("noSuchMember"), std::string::npos);
}

TEST_F(CsReflect, WrongShapesLogOneWarningAndGiveNoValue) {
    struct Case {
        const char* call;
        const char* warning;
    };
    // Two kinds of misuse have their own text for each function: too few arguments (or, for SCall,
    // a method name that is a table), and a first argument that names no type or is a nil target.
    // Both warn and return instead of raising, and the warning is compared as a whole text.
    const Case cases[] = {
        {"CS.SCall(T)", "call cs static method need param (type/type name, method name, param...)"},
        {"CS.SCall(T, {})", "call cs static method need param (type/type name, method name, param...)"},
        {"CS.SCall('No.Such', 'X')", "call cs static method first param must [type] or [type name]"},
        {"CS.SCall({}, 'X')", "call cs static method first param must [type] or [type name]"},
        {"CS.GetSValue(T)", "get cs static field need param (type/type name, field name)"},
        {"CS.GetSValue('No.Such', 'x')", "get cs static field first param mmust [type] or [type name]"},
        {"CS.GetSProperty(T)", "get cs static property need param (type/type name, property name, index...)"},
        {"CS.GetSProperty('No.Such', 'x')", "get cs static property first param mmust [type] or [type name]"},
        {"CS.SetSValue(T, 'x')", "set cs static field need param (type/type name, field name, value)"},
        {"CS.SetSValue('No.Such', 'x', 1)", "set cs static field first param mmust [type] or [type name]"},
        {"CS.SetSProperty(T, 'x')", "set cs static property need param (type/type name, property name, value, index...)"},
        {"CS.SetSProperty('No.Such', 'x', 1)", "set cs static property first param mmust [type] or [type name]"},
        {"CS.Call(o)", "call cs instance method need param (target, method name, param...)"},
        {"CS.Call(nil, 'Greet')", "call cs instance method target can not be null!"},
        {"CS.GetValue(o)", "get cs instance field need param (target, field name)"},
        {"CS.GetValue(nil, 'value')", "get cs instance field target can not be null!"},
        {"CS.GetProperty(o)", "get cs instance property need param (target, property name, index...)"},
        {"CS.GetProperty(nil, 'Name')", "get cs instance property target can not be null!"},
        {"CS.SetValue(o, 'value')", "set cs instance field need param (target, field name, value)"},
        {"CS.SetValue(nil, 'value', 1)", "set cs instance field target can not be null!"},
        {"CS.SetProperty(o, 'Name')", "set cs instance property need param (target, property name, value, index...)"},
        {"CS.SetProperty(nil, 'Name', 'x')", "set cs instance property target can not be null!"},
    };
    // The rows with o need a real target, so that the missing argument is what causes the warning.
    Run("o = CS.CreateInstance(T)");
    for (const Case& c : cases) {
        // Cleared for each case, so the count of 1 and the text belong to that call alone.
        warnings.clear();
        EXPECT_EQ(Count(c.call), 0) << c.call;
        ASSERT_EQ(warnings.size(), 1u) << c.call;
        EXPECT_EQ(warnings[0], c.warning) << c.call;
    }
}

}  // namespace
}  // namespace vask::test
