// Function bridges: SetFunction and CheckFuncCount on the slot arrays, the event methods by name
// (also from a template's persistent call), the four argument lists, the sibling component taken
// at start, the Lua class's variables and every error text.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lua_components/LuaCmp.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/ObjectTemplate.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/lua/LuaException.h"
#include "support/LuaTestSupport.h"
#include "support/SteppedPlayer.h"
#include "ui_input/LuaFixture.h"
#include "ui_input/LuaFuncBridge.h"

namespace vask {
namespace {

using torvex::SceneObject;

// `screen:Hit(...)` notes its arguments: the table as T, bridges as B, the rest by tostring.
constexpr const char* kSetup = R"lua(
got = {}
screen = {}
function screen:Hit(...)
    local out = { self == screen and "T" or "?" }
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        if type(v) == "userdata" then out[#out + 1] = "B"
        elseif type(v) == "table" then out[#out + 1] = v.tag or "table"
        else out[#out + 1] = tostring(v) end
    end
    got[#got + 1] = table.concat(out, " ")
end
function screen:Boom() error("the method broke") end
function take() local s = table.concat(got, "|") got = {} return s end
cmp = SceneObject.New("screen"):AddComponent("LuaCmp")
cmp.luaTable = screen
function errorOf(fn, ...)
    local ok, err = pcall(fn, ...)
    return ok and "ok" or tostring(err):match("^[^\n]*")
end
)lua";

class BridgeTest : public ::testing::Test {
protected:
    // The chunk creates the object that Cmp() looks up by name and the globals `screen`, `cmp`,
    // `take` and `errorOf` used in the tests' Lua text, so it must run before each test body.
    void SetUp() override { lua_.Run(kSetup, "setup"); }
    void Run(const std::string& chunk) { lua_.Run(chunk, "bridges"); }
    // Stores the expression's text in a global and reads it back. tostring turns nil and booleans
    // into text that can be compared, such as "nil" or "true".
    std::string Eval(const std::string& expr) {
        Run("__r = tostring(" + expr + ")");
        return testsupport::GlobalString(lua_.L(), "__r");
    }
    template <class T>
    T* Make(const char* global) {
        // The object and the Lua global share one name. Making another "b", as the loop over the
        // slot cases does, points the global at the new bridge. The raw pointer is good as long as
        // its object lives.
        T* b = SceneObject::Create(global)->AddComponent<T>().Get();
        luart::PushObject(lua_.L(), b);
        lua_setglobal(lua_.L(), global);
        return b;
    }
    LuaCmp* Cmp() { return SceneObject::Find("screen")->GetComponent<LuaCmp>().Get(); }

    test::SteppedPlayer sp_;
    test::UiInputLua lua_;
};

TEST_F(BridgeTest, SetFunctionFillsOnlySlotsThatFit) {
    struct Case {
        const char* name;
        int bridge;  // 4 or 8 slots
        bool withCmp;
        std::vector<std::string> before;
        const char* call;
        std::vector<std::string> after;
    };
    // Slot 5 on two names gives six entries, with three empty ones between. A refused call leaves
    // the array as it was; without a component it is not even created. -1 and 1e300 have to be
    // turned away before they are used as an index.
    const Case cases[] = {
        {"no component", 4, false, {}, "b:SetFunction(0, 'Hit')", {}},
        {"slot 5 of 4", 4, true, {}, "b:SetFunction(5, 'Hit')", {}},
        {"slot 5 of 8 with 2 names", 8, true, {"a", "b"}, "b:SetFunction(5, 'Hit')", {"a", "b", "", "", "", "Hit"}},
        {"slot 1 of 4 creates the array", 4, true, {}, "b:SetFunction(1, 'Hit')", {"", "Hit"}},
        {"the index is truncated", 4, true, {"a", "b"}, "b:SetFunction(1.9, 'Hit')", {"a", "Hit"}},
        {"a nil name", 4, true, {"a"}, "b:SetFunction(0, nil)", {"a"}},
        {"an empty name", 4, true, {"a"}, "b:SetFunction(0, '')", {"a"}},
        {"a negative slot", 4, true, {"a"}, "b:SetFunction(-1, 'Hit')", {"a"}},
        {"a huge slot", 8, true, {"a"}, "b:SetFunction(1e300, 'Hit')", {"a"}},
    };
    for (const Case& c : cases) {
        // The casts give both branches of the conditional one common type. The class decides the
        // slot count, and with it whether slot 5 fits.
        LuaFuncBridge* b = c.bridge == 4 ? static_cast<LuaFuncBridge*>(Make<LuaEventBridge4>("b"))
                                         : static_cast<LuaFuncBridge*>(Make<LuaEventBridge8>("b"));
        if (c.withCmp) b->SetLuaCmp(Cmp());
        b->mFuncName = c.before;
        Run(c.call);
        EXPECT_EQ(b->mFuncName, c.after) << c.name;
    }
}

TEST_F(BridgeTest, CheckFuncCountMakesTheArrayExactlyMaxLong) {
    auto* b2 = Make<LuaEventBridge2>("b2");
    // Four names in a two-slot bridge: the Lua call cuts the array to the first two. The same call
    // pads the eight-slot bridge below from two names to eight and the empty one to four.
    b2->mFuncName = {"a", "b", "c", "d"};
    Run("b2:CheckFuncCount()");
    EXPECT_EQ(b2->mFuncName, (std::vector<std::string>{"a", "b"}));
    auto* b8 = Make<LuaEventBridge8>("b8");
    b8->mFuncName = {"a", "b"};
    Run("b8:CheckFuncCount()");
    EXPECT_EQ(b8->mFuncName.size(), 8u);
    EXPECT_EQ(b8->mFuncName[1], "b");
    auto* f4 = Make<LuaFuncBridge4>("f4");
    Run("f4:CheckFuncCount()");
    EXPECT_EQ(f4->mFuncName.size(), 4u);
    // The native form only grows, within the slot count.
    EXPECT_FALSE(b2->CheckFuncCount(3));
    // True although the array is already longer than 3: the count is within the slots, and the
    // array is not cut back to it.
    EXPECT_TRUE(b8->CheckFuncCount(3));
    EXPECT_EQ(b8->mFuncName.size(), 8u);
    // Clear keeps the length, the component, the flag and the parameter.
    b8->SetLuaCmp(Cmp());
    b8->mTransferSelf = true;
    b8->mParam = corelib::Value(3);
    Run("b8:Clear()");
    EXPECT_EQ(b8->mFuncName, std::vector<std::string>(8));
    EXPECT_EQ(b8->luaCmp(), Cmp());
    EXPECT_TRUE(b8->mTransferSelf);
    EXPECT_FALSE(b8->mParam.IsNone());
}

TEST_F(BridgeTest, EventMethodsCallTheirSlotsByName) {
    auto* b8 = Make<LuaEventBridge8>("b8");
    b8->SetLuaCmp(Cmp());
    b8->mFuncName = {"", "Hit"};
    // The result says that the class has a method of this name, not that a Lua function ran. Both
    // calls here return true and record nothing.
    EXPECT_TRUE(b8->CallMethod("LuaEventEight"));
    EXPECT_TRUE(b8->CallMethod("LuaEventOne"));
    EXPECT_EQ(Eval("take()"), "") << "slot 7 lies outside the array, slot 0 is empty";
    // LuaEventTwo uses slot 1, so "Hit" runs.
    EXPECT_TRUE(b8->CallMethod("LuaEventTwo", corelib::Value(true)));
    EXPECT_EQ(Eval("take()"), "T") << "the event's own value is not passed";
    auto* f4 = Make<LuaFuncBridge4>("f4");
    f4->SetLuaCmp(Cmp());
    // "Nope" is not in the Lua table and must be passed over without an error. LuaFuncFour uses
    // slot 3.
    f4->mFuncName = {"Nope", "", "", "Hit"};
    EXPECT_TRUE(f4->CallMethod("LuaFuncOne"));
    EXPECT_TRUE(f4->CallMethod("LuaFuncFour"));
    EXPECT_FALSE(f4->CallMethod("LuaEventOne")) << "the names are the class's own";
    EXPECT_EQ(Eval("take()"), "T");
    // A component without a table calls nothing; a Lua error reaches the sender.
    f4->mFuncName[3] = "Boom";
    EXPECT_THROW(f4->CallFunction(3), luart::LuaException);
    // "Boom" is still in slot 3, so a call that reached Lua would throw; returning quietly is the
    // check.
    Run("cmp.luaTable = nil");
    f4->CallFunction(3);
}

TEST_F(BridgeTest, TheFourArgumentLists) {
    auto* b = Make<LuaEventBridge2>("b");
    b->SetLuaCmp(Cmp());
    b->mFuncName = {"Hit"};
    struct Case {
        bool transferSelf;
        const char* param;  // a Lua expression, or nullptr
        const char* want;
    };
    // The order is the table, then the bridge if the flag is set, then the parameter if there is
    // one: true with "7" gives "T B 7". The setup script notes userdata as B.
    for (const Case c : {Case{false, nullptr, "T"}, Case{true, nullptr, "T B"}, Case{false, "7", "T 7"},
                         Case{true, "7", "T B 7"}, Case{false, "{ tag = 'P' }", "T P"}, Case{true, "'text'", "T B text"}}) {
        Run(std::string("b.transferSelf = ") + (c.transferSelf ? "true" : "false"));
        // One bridge serves all the cases, so a case without a parameter assigns nil to remove
        // what an earlier case may have left.
        Run(std::string("b.param = ") + (c.param ? c.param : "nil"));
        b->CallMethod("LuaEventOne");
        EXPECT_EQ(Eval("take()"), c.want) << c.transferSelf << " " << (c.param ? c.param : "none");
    }
    EXPECT_EQ(Eval("b.param"), "text");
    EXPECT_EQ(Eval("b.transferSelf"), "true");
    Run("b.param = nil");
    EXPECT_TRUE(b->mParam.IsNone());
}

TEST_F(BridgeTest, TheSiblingComponentIsTakenAtStart) {
    SceneObject* go = SceneObject::Find("screen").Get();
    auto* b = go->AddComponent<LuaEventBridge2>().Get();
    // Still null right after AddComponent. The frame below runs the start, which takes the
    // component from the same object.
    EXPECT_EQ(b->luaCmp(), nullptr);
    sp_.Frame(1.0f / 60.0f);
    EXPECT_EQ(b->luaCmp(), Cmp());
    // A component set before the start stays.
    auto* other = SceneObject::Create("other")->AddComponent<LuaCmp>().Get();
    // This object has a component of its own to take, so keeping `other` shows that the start does
    // not replace a reference already set.
    auto* b2 = go->AddComponent<LuaEventBridge4>().Get();
    b2->SetLuaCmp(other);
    sp_.Frame(1.0f / 60.0f);
    EXPECT_EQ(b2->luaCmp(), other);
}

TEST_F(BridgeTest, APersistentTemplateListenerCallsThrough) {
    // The template text names the class as a string, so the class must be registered before Build
    // and Instantiate work with it.
    torvex::ComponentClasses::Register<LuaEventBridge2>();
    // The button's listener is stored as component id 2 plus a method name, and the copy's button
    // has to reach the copy's own bridge.
    auto tpl = torvex::ObjectTemplate::Build(R"(vask-template 2
object 1 "Panel"
  component 2 "LuaEventBridge2"
    mFuncName = ["", "Hit"]
  end
  component 3 "Button"
    m_OnClick = [call(#2, "LuaEventTwo")]
  end
end
)",
                                             {});
    ASSERT_TRUE(tpl);
    auto copy = torvex::Instantiate(tpl.Get());
    auto* bridge = copy->GetComponent<LuaEventBridge2>().Get();
    ASSERT_TRUE(bridge);
    EXPECT_EQ(bridge->mFuncName, (std::vector<std::string>{"", "Hit"}));
    // The test gives the Lua component to the copy's bridge and not to the template's, so the T
    // below shows that the click went through the copy. LuaEventTwo leads to slot 1, "Hit".
    bridge->SetLuaCmp(Cmp());
    sp_.Frame(1.0f / 60.0f);
    torvex::PointerEventData data;
    torvex::ExecuteEvents::Execute(copy.Get(), data, torvex::EventTriggerType::PointerClick);
    EXPECT_EQ(Eval("take()"), "T");
    torvex::DestroyImmediate(tpl.Get());
}

TEST_F(BridgeTest, ErrorTexts) {
    auto* b = Make<LuaEventBridge4>("b");
    b->SetLuaCmp(Cmp());
    struct Case {
        const char* call;
        const char* error;
    };
    // Covers a missing self, a self of another class, a wrong number of arguments and wrong types.
    // The string '1' is refused as an index although Lua could convert it, and a number is refused
    // as a name.
    const Case cases[] = {
        {"b.Clear()", "invalid arguments to method: LuaEventBridge.Clear"},
        {"b.Clear(cmp)", "invalid arguments to method: LuaEventBridge.Clear"},
        {"b:Clear(1)", "invalid arguments to method: LuaEventBridge.Clear"},
        {"b.CheckFuncCount(3)", "invalid arguments to method: LuaEventBridge.CheckFuncCount"},
        {"b:SetFunction(1)", "invalid arguments to method: LuaEventBridge.SetFunction"},
        {"b:SetFunction('1', 'Hit')", "invalid arguments to method: LuaEventBridge.SetFunction"},
        {"b:SetFunction(1, 2)", "invalid arguments to method: LuaEventBridge.SetFunction"},
        {"b.SetFunction(cmp, 1, 'Hit')", "invalid arguments to method: LuaEventBridge.SetFunction"},
        {"b.transferSelf = 1", "invalid arguments to method: LuaEventBridge.SetTransferSelf"},
        {"b.luaCmp = b", "invalid arguments to method: LuaEventBridge.SetLuaContainer"},
        {"b.luaCmp = 'screen'", "invalid arguments to method: LuaEventBridge.SetLuaContainer"},
    };
    for (const Case& c : cases) {
        // The function wrapper lets errorOf catch the error and keep its first line. A call that
        // succeeds gives "ok", which lacks the text and fails the case.
        Run(std::string("__e = errorOf(function() ") + c.call + " end)");
        const std::string got = testsupport::GlobalString(lua_.L(), "__e");
        EXPECT_NE(got.find(c.error), std::string::npos) << c.call << " gave " << got;
    }
    EXPECT_EQ(Eval("b == b"), "true");
    EXPECT_NE(Eval("tostring(b)").find("b"), std::string::npos);
    Run("b.luaCmp = nil");
    EXPECT_EQ(Eval("b.luaCmp"), "nil");
    Run("b.luaCmp = cmp");
    EXPECT_EQ(b->luaCmp(), Cmp());

    // A destroyed bridge refuses every member with its text.
    torvex::DestroyImmediate(b->sceneObject());
    // The Lua global still holds its userdata, but the C++ pointer `b` must not be used from here
    // on. Reads start with `return` because a bare field access is not a Lua statement.
    const Case gone[] = {
        {"b:Clear()", "LuaEventBridge.Clear"},
        {"b:SetFunction(0, 'Hit')", "LuaEventBridge.SetFunction"},
        {"return b.transferSelf", "LuaEventBridge.GetTransferSelf"},
        {"return b.luaCmp", "LuaEventBridge.GetLuaContainer"},
        {"return b.param", "LuaEventBridge.GetParam"},
        {"b.param = 1", "LuaEventBridge.SetParam"},
    };
    for (const Case& c : gone) {
        Run(std::string("__e = errorOf(function() ") + c.call + " end)");
        const std::string got = testsupport::GlobalString(lua_.L(), "__e");
        EXPECT_NE(got.find(c.error), std::string::npos) << c.call << " gave " << got;
    }
}

}  // namespace
}  // namespace vask
