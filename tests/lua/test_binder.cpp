// Classes declared through the binder: overload choice, variables, destroyed receivers, argument
// checks per position, out values and static members.

#include <string>
#include <vector>

#include "LuaTestUtil.h"
#include "platform/lua/Binder.h"

namespace {

using luatest::LuaTest;

// Bound class with a member for each kind of declaration the fixture makes. IsAlive follows a
// public flag, so a test can make the object count as destroyed while its shared_ptr still holds
// it.
class Gadget : public corelib::Object {
public:
    bool IsAlive() const noexcept override { return alive; }

    double x = 0;
    std::string label = "g";
    int32_t serial() const { return 42; }
    float scale() const { return scale_; }
    void SetScale(float s) { scale_ = s; }
    std::string Describe(double a, bool b, const std::string& c) const {
        return std::to_string(static_cast<int>(a)) + (b ? "T" : "F") + c;
    }
    // The non-const references are outputs: Lua passes only whole and gets half and rest back
    // after the bool. For 7, half is 3 by integer division and rest is 1.
    bool Split(int32_t whole, int32_t& half, float& rest) const {
        half = whole / 2;
        rest = static_cast<float>(whole % 2);
        return true;
    }
    bool alive = true;

    // Statics belong to the process, not to a fixture, so a test that changes count or limit has
    // to put 3 and 10 back.
    static inline int32_t count = 3;
    static int32_t limit() { return limit_; }
    static void SetLimit(int32_t v) { limit_ = v; }

private:
    float scale_ = 1;
    static inline int32_t limit_ = 10;
};

class Widget : public Gadget {};

// The overloads of Pick, each naming itself.
std::string PickNone(Gadget&) { return "none"; }
// The receiver arrives as the leading Gadget&, which lets a free function be bound as a method.
std::string PickNumber(Gadget&, double) { return "number"; }
std::string PickText(Gadget&, const std::string&) { return "text"; }
std::string PickVec(Gadget&, torvex::Vec3) { return "vec3"; }
std::string PickGadget(Gadget&, Gadget*) { return "gadget"; }
std::string PickNumberFlag(Gadget&, double, bool) { return "number+flag"; }
// The wrapper type makes nil an error that names no position, unlike a plain string parameter,
// which accepts nil.
std::string Make(luart::NonNullString<"name"> name) { return "made " + name.value; }
std::string MakeSized(luart::NonNullString<"name"> name, int32_t size) {
    return "made " + name.value + "/" + std::to_string(size);
}

class BinderTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        state->BeginModule(nullptr);
        // The order inside Pick matters: among overloads with the same argument count, the first
        // that accepts the values wins. PickNumber stands before PickText so that '1' goes to the
        // number overload, and PickText before PickGadget so that nil goes to the text one.
        luart::Class<"Gadget", Gadget>(*state)
            .Field<"x", &Gadget::x>()
            .Field<"label", &Gadget::label>()
            .ReadOnly<"serial", &Gadget::serial>()
            .Var<"scale", &Gadget::scale, &Gadget::SetScale>()
            .Method<"Describe", &Gadget::Describe>()
            .Method<"Split", &Gadget::Split>()
            .Methods<"Pick", &PickNone, &PickVec, &PickNumber, &PickText, &PickGadget, &PickNumberFlag>()
            .StaticField<"count", &Gadget::count>()
            .StaticVar<"limit", &Gadget::limit, &Gadget::SetLimit>()
            .Fns<"Make", &Make, &MakeSized>()
            .Constant("MAX", 9)
            .End();
        // Gadget is declared first because Widget names it as its base. The empty Ctor list gives
        // Widget.New without arguments.
        luart::Class<"Widget", Widget, Gadget>(*state).Ctor<>().End();
        state->EndModule();
        gadget = std::make_shared<Gadget>();
        // Lua's g and the fixture's gadget are the same object, so tests can write from a script
        // and check the C++ members directly.
        luart::Push(L, gadget);
        lua_setglobal(L, "g");
    }

    std::shared_ptr<Gadget> gadget;
};

TEST_F(BinderTest, OverloadIsChosenByCountThenKinds) {
    struct Case {
        const char* call;
        const char* want;  // the overload, or a part of the error text
    };
    // Matching is strict about booleans: in g:Pick(2, 1) the count fits number+flag, but 1 is not
    // taken as a flag. Gadget.Pick(5) uses a dot, so 5 lands in the receiver's place and no
    // overload fits.
    const std::vector<Case> cases = {
        {"g:Pick()", "none"},
        {"g:Pick(1)", "number"},
        {"g:Pick('1')", "number"},  // a numeric string passes as a number, tried first
        {"g:Pick('one')", "text"},
        {"g:Pick(nil)", "text"},  // nil passes as a string before an object
        {"g:Pick(Vec3.New(1, 2, 3))", "vec3"},
        {"g:Pick(g)", "gadget"},
        {"g:Pick(2, true)", "number+flag"},
        {"g:Pick(2, 1)", "invalid arguments to method: Gadget.Pick"},
        {"g:Pick(true)", "invalid arguments to method: Gadget.Pick"},
        {"g:Pick(1, true, 3)", "invalid arguments to method: Gadget.Pick"},
        {"Gadget.Pick(5)", "invalid arguments to method: Gadget.Pick"},
        {"Gadget.Make('a')", "made a"},
        {"Gadget.Make('a', 3)", "made a/3"},
        {"Gadget.Make(nil)", "Value cannot be null."},
        {"Gadget.Make(1, 2, 3)", "invalid arguments to method: Gadget.Make"},
    };
    for (const Case& c : cases) {
        // A failed assignment leaves the previous case's value in result, so the global is read
        // only when there was no error. Otherwise the error text itself is compared, by substring
        // because it can carry more than the wanted message.
        const std::string err = ErrorOf(std::string("result = ") + c.call);
        const std::string got = err.empty() ? GlobalString("result") : err;
        EXPECT_NE(got.find(c.want), std::string::npos) << c.call << " gave: " << got;
    }
}

TEST_F(BinderTest, VariablesReadAndWriteThroughTheirMembers) {
    Run("g.x = 2.5; g.label = 'top'; g.scale = 3; r1 = g.x; r2 = g.label; r3 = g.scale; r4 = g.serial");
    EXPECT_EQ(gadget->x, 2.5);
    EXPECT_EQ(gadget->label, "top");
    EXPECT_EQ(gadget->scale(), 3.0f);
    EXPECT_EQ(GlobalNumber("r1"), 2.5);
    EXPECT_EQ(GlobalString("r2"), "top");
    EXPECT_EQ(GlobalNumber("r4"), 42);
    EXPECT_NE(ErrorOf("g.serial = 1").find("the variable 'Gadget.serial' is read-only"), std::string::npos);
    // In an assignment the receiver counts as argument 1, so the rejected value is reported as
    // argument 2.
    EXPECT_NE(ErrorOf("g.x = 'wide'").find("bad argument #2"), std::string::npos);
    EXPECT_NE(ErrorOf("g.label = {}").find("(string expected, got table)"), std::string::npos);

    Run("Gadget.count = 8; Gadget.limit = 12; c = Gadget.count; l = Gadget.limit; m = Gadget.MAX");
    EXPECT_EQ(Gadget::count, 8);
    EXPECT_EQ(Gadget::limit(), 12);
    EXPECT_EQ(GlobalNumber("c"), 8);
    EXPECT_EQ(GlobalNumber("l"), 12);
    EXPECT_EQ(GlobalNumber("m"), 9);
    // Restores the starting values for tests that run later in the same process.
    Gadget::count = 3;
    Gadget::SetLimit(10);
}

TEST_F(BinderTest, ADestroyedOrNilReceiverNamesTheMember) {
    Run("held = g");
    // Only the flag changes; the shared_ptr and both globals, g and held, still refer to the
    // object. The errors therefore come from the liveness check and not from a released pointer.
    gadget->alive = false;
    struct Case {
        const char* chunk;
        const char* member;
    };
    const std::vector<Case> cases = {
        {"return held.x", "x"},
        {"held.x = 1", "x"},
        {"return held:Describe(1, true, 'a')", "Describe"},
        {"return held:Pick()", "Pick"},  // an overload set takes a destroyed receiver as nil
        {"return Gadget.Describe(nil, 1, true, 'a')", "Describe"},
    };
    for (const Case& c : cases) {
        const std::string err = ErrorOf(c.chunk);
        EXPECT_NE(err.find(std::string("attempt to index ") + c.member + " on a nil value"), std::string::npos)
            << c.chunk << ": " << err;
    }
}

// Positions and counts include the receiver. With g:Describe({}, true, 'a') the table is the first
// written argument but number 2, and g:Describe(1, true) counts as 3. Called with a dot, the table
// in the receiver's place is number 1.
TEST_F(BinderTest, AWrongKindIsReportedAtItsPosition) {
    struct Case {
        const char* call;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"g:Describe({}, true, 'a')", "bad argument #2 to 'Describe' (number expected, got table)"},
        {"g:Describe(1, 'yes', 'a')", "bad argument #3 to 'Describe' (boolean expected, got string)"},
        {"g:Describe(1, true, {})", "bad argument #4 to 'Describe' (string expected, got table)"},
        {"Gadget.Describe({}, 1, true, 'a')", "bad argument #1 to 'Describe' (Gadget expected, got table)"},
        {"g:Describe(1, true)", "no overload for method takes '3' arguments"},
        {"g:Describe(1, true, 'a', 5)", "no overload for method takes '5' arguments"},
    };
    for (const Case& c : cases) {
        const std::string err = ErrorOf(c.call);
        EXPECT_NE(err.find(c.want), std::string::npos) << c.call << " gave: " << err;
    }
    Run("d = g:Describe(7, false, 'z')");
    EXPECT_EQ(GlobalString("d"), "7Fz");
}

// Output parameters are not counted as arguments: g:Split() is rejected for passing 1, the
// receiver alone, although the C++ signature has three parameters.
TEST_F(BinderTest, OutValuesFollowTheResult) {
    Run("ok, half, rest = g:Split(7)");
    EXPECT_TRUE(GlobalBool("ok"));
    EXPECT_EQ(GlobalNumber("half"), 3);
    EXPECT_EQ(GlobalNumber("rest"), 1);
    EXPECT_NE(ErrorOf("g:Split()").find("no overload for method takes '1' arguments"), std::string::npos);
}

// Widget adds no members, so x, Describe and Pick are all found through Gadget, and w also passes
// where a Gadget pointer is wanted. Widget.New(1) reports 1 argument because a constructor call
// has no receiver to count.
TEST_F(BinderTest, ADerivedClassReachesTheBaseMembersAndConstructs) {
    Run("w = Widget.New(); w.x = 4; wx = w.x; wd = w:Describe(1, true, '!'); wp = w:Pick(w)");
    EXPECT_EQ(GlobalNumber("wx"), 4);
    EXPECT_EQ(GlobalString("wd"), "1T!");
    EXPECT_EQ(GlobalString("wp"), "gadget");
    EXPECT_NE(ErrorOf("Widget.New(1)").find("no overload for method takes '1' arguments"), std::string::npos);
}

}  // namespace
