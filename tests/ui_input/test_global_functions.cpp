// Controls bound to global Lua functions by dotted name (CallLuaFunction), event triggers, page
// buttons and tutorial anchors, with a started host whose entry script records every call.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lua_components/LuaComponentsLibrary.h"
#include "lua_host/LuaHostTestUtil.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/corelib/Text.h"
#include "ui_input/CallLuaFunction.h"
#include "ui_input/GoToPage.h"
#include "ui_input/GuideObject.h"
#include "ui_input/LuaEventTrigger.h"
#include "ui_input/UiInputLibrary.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace vask {
namespace {

using torvex::EventTriggerType;
using torvex::Ref;
using torvex::SceneObject;
using Comp = CallLuaFunction::Comp;
using GuideType = GuideObject::GuideType;

// Every function appends "name(arg, arg, ...)" to `calls`; a transform reads "tr:<object>", a
// native array "[a, b]".
constexpr const char* kEntry = R"lua(
calls = {}
local function desc(v)
    if type(v) == "userdata" then
        local ok, len = pcall(function() return v.length end)
        if ok and type(len) == "number" then
            local parts = {}
            for i = 0, len - 1 do parts[#parts + 1] = desc(v[i]) end
            return "[" .. table.concat(parts, ", ") .. "]"
        end
        local okName, name = pcall(function() return v.sceneObject.name end)
        if okName then return "tr:" .. name end
        return tostring(v)
    end
    return tostring(v)
end
local function rec(name)
    return function(...)
        local parts = {}
        for i = 1, select("#", ...) do parts[#parts + 1] = desc((select(i, ...))) end
        calls[#calls + 1] = name .. "(" .. table.concat(parts, ", ") .. ")"
    end
end
UI = { Panel = { Click = rec("click"), Value = rec("value"), Begin = rec("begin"), Move = rec("move"),
                 Other = rec("other") } }
UI.Panel.Upper = function(tr, text, index, code)
    calls[#calls + 1] = "validate(" .. text .. ", " .. index .. ", " .. code .. ")"
    if code == string.byte("x") then return 0 end
    return code - 32
end
UI.Panel.Broken = function() error("a handler broke") end
GameTool = { GoToPage = rec("page") }
GameData = { GuideObject = rec("guide") }
)lua";

class GlobalFunctionsTest : public test::HostTest {
protected:
    // The libraries are registered before the host starts. Starting it comes last and runs the
    // entry script, which creates `calls`, `UI`, `GameTool` and `GameData`; no test can read
    // `calls` before that.
    void SetUp() override {
        HostTest::SetUp();
        LuaComponentsLibrary::Register();
        UiWidgetsLibrary::Register();  // it declares the grid's hook that this library fills
        UiInputLibrary::Register();
        GoToPage::mLastClickTime = -1000.0;  // no click blocked by the start of the run
        StartHost(kEntry);
    }
    // The anchor list is static, so anchors left in it would show up in the next test. Destroying
    // the front one until the list is empty relies on a destroyed anchor leaving the list;
    // otherwise the loop would not end.
    void TearDown() override {
        while (!GuideObject::list().empty()) torvex::DestroyImmediate(GuideObject::list().front());
        HostTest::TearDown();
    }
    // Returns the recorded calls and empties the record, so a check sees just what happened since
    // the one before. An empty string means that nothing was called.
    std::string Calls() {
        const std::string c = Eval("table.concat(calls, '; ')");
        Run("calls = {}");
        return c;
    }
    // An object with control T (added inactive, so the settings come before the set-up) and a
    // CallLuaFunction of kind `typ` with its names.
    template <class T>
    std::pair<T*, CallLuaFunction*> Bound(const char* name, Comp typ, const std::string& click,
                                          const std::string& value, const std::string& validate = "",
                                          const std::string& endEdit = "") {
        // SetActive(true) at the end runs the set-up, which reads `typ` and the four names, so
        // they must be filled in by then. A name changed after Bound returns is changed after the
        // binding.
        auto go = SceneObject::Create(name);
        go->AddComponent<torvex::RectTransform>();
        T* control = go->AddComponent<T>().Get();
        go->SetActive(false);
        auto* c = go->AddComponent<CallLuaFunction>().Get();
        c->typ = typ;
        c->onClick = click;
        c->onValueChanged = value;
        c->onValidateInput = validate;
        c->onEndEdit = endEdit;
        go->SetActive(true);
        // Raw pointers into the new object, good as long as it lives. The control comes first,
        // which the structured bindings in the tests rely on.
        return {control, c};
    }
};

TEST_F(GlobalFunctionsTest, ButtonListenersAreReplacedAndAnEmptyNameNeverCalls) {
    auto go = SceneObject::Create("Btn");
    go->AddComponent<torvex::RectTransform>();
    auto button = go->AddComponent<torvex::Button>();
    int runtime = 0;
    // Added before the set-up runs, so the count shows whether binding a button keeps earlier
    // run-time listeners. It has to stay 0.
    button->onClick().AddListener([&](const corelib::Value&) { ++runtime; });
    go->SetActive(false);
    auto c = go->AddComponent<CallLuaFunction>();
    c->typ = Comp::Button;
    c->onClick = "UI.Panel.Click";
    // Activation runs the set-up, which binds the click because `onClick` has a name at this
    // moment.
    go->SetActive(true);
    button->onClick().Invoke();
    EXPECT_EQ(Calls(), "click(tr:Btn)");
    EXPECT_EQ(runtime, 0) << "the run-time listener was replaced";
    c->onClick = "UI.Panel.Other";
    button->onClick().Invoke();
    EXPECT_EQ(Calls(), "other(tr:Btn)") << "the name is read when the event comes";
    // The path breaks at a table in the middle, not just at the last name, and the lookup must not
    // raise an error there either.
    c->onClick = "UI.Nowhere.Click";
    button->onClick().Invoke();
    EXPECT_EQ(Calls(), "") << "a missing function calls nothing";

    auto [silent, sc] = Bound<torvex::Button>("Silent", Comp::Button, "", "");
    // Filling in the name now comes too late: no listener was bound at set-up, so nothing reads
    // it. The button above could change its name because it already had a listener.
    sc->onClick = "UI.Panel.Click";
    silent->onClick().Invoke();
    EXPECT_EQ(Calls(), "") << "empty at set-up: never bound";
    EXPECT_EQ(silent->onClick().listenerCount(), 0);
}

TEST_F(GlobalFunctionsTest, SliderCallsWithAndWithoutAStringParameter) {
    auto [slider, c] = Bound<torvex::Slider>("Vol", Comp::Slider, "", "UI.Panel.Value");
    // 0.5 and 0.25 are exact as floats, so their text in the record has no rounding digits.
    slider->SetValue(0.5f);
    EXPECT_EQ(Calls(), "value(tr:Vol, 0.5)");
    // The parameter follows the slider's own value in the call and takes effect without another
    // set-up.
    c->SetParam(corelib::Value(std::string("volume")));
    slider->SetValue(0.25f);
    EXPECT_EQ(Calls(), "value(tr:Vol, 0.25, volume)");
}

TEST_F(GlobalFunctionsTest, TheSetUpTablePerControl) {
    auto [toggle, tc] = Bound<torvex::Toggle>("Tog", Comp::Toggle, "", "UI.Panel.Value");
    // Flips the toggle whatever its starting state, so the value does change. The expected text is
    // built from the new state.
    toggle->SetIsOn(!toggle->isOn());
    auto [drop, dc] = Bound<torvex::Dropdown>("Drop", Comp::Dropdown, "", "UI.Panel.Value");
    // The options come first, so that 1 is the index of an existing entry, "b".
    drop->AddOptions({"a", "b"});
    drop->SetValue(1);
    EXPECT_EQ(Calls(), "value(tr:Tog, " + std::string(toggle->isOn() ? "true" : "false") + "); value(tr:Drop, 1)");

    // The scroll view keeps its other run-time listeners; a reset does not bind twice.
    auto go = SceneObject::Create("Scroll");
    go->AddComponent<torvex::RectTransform>();
    auto scroll = go->AddComponent<torvex::ScrollRect>();
    int kept = 0;
    // Unlike the button's listener, this one must survive the set-up, so the scroll view has to be
    // bound without clearing the event.
    scroll->onValueChanged().AddListener([&](const corelib::Value&) { ++kept; });
    go->SetActive(false);
    auto sc = go->AddComponent<CallLuaFunction>();
    sc->typ = Comp::ScrollRect;
    sc->onValueChanged = "UI.Panel.Value";
    go->SetActive(true);
    // The set-up already ran at activation. A second run must leave two listeners, the counter and
    // the bound one, and not three.
    sc->Reset();
    EXPECT_EQ(scroll->onValueChanged().listenerCount(), 2);
    // The event is raised by hand with a Vec2 wrapped in a value. Both listeners get it: the
    // counter goes to 1, and Lua receives a vector, not two numbers.
    scroll->onValueChanged().Invoke(corelib::Value::FromStruct(corelib::Type::Of<torvex::Vec2>(), torvex::Vec2{0.5f, 1.0f}));
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(Calls(), "value(tr:Scroll, Vec2(0.5, 1))");

    // A kind whose control is missing binds nothing; None binds nothing.
    auto [other, oc] = Bound<torvex::Toggle>("NoSlider", Comp::Slider, "", "UI.Panel.Value");
    // The object has a toggle, but its kind asks for a slider. Changing the toggle must record
    // nothing, and the set-up must cope with the control it does not find.
    other->SetIsOn(!other->isOn());
    // Here the button and a good function name are both present, and the kind alone prevents the
    // binding.
    auto [none, nc] = Bound<torvex::Button>("None", Comp::None, "UI.Panel.Click", "");
    none->onClick().Invoke();
    EXPECT_EQ(Calls(), "");
}

TEST_F(GlobalFunctionsTest, InputFieldRowsAndTheValidator) {
    auto [field, c] = Bound<torvex::InputField>("Name", Comp::InputField, "", "UI.Panel.Value", "UI.Panel.Upper",
                                                "UI.Panel.Other");
    // The validator gets the text so far, the position and the character code. 'c' is 99 and comes
    // back as 67, 'C'. 'x' gives 0 and is dropped, so 'd' (100) is again asked about at position 1
    // and becomes 68, 'D'. The change event comes once, after the whole string.
    field->Append(std::string_view("cxd"));
    EXPECT_EQ(field->text(), "CD") << "0 drops the character";
    EXPECT_EQ(Calls(), "validate(, 0, 99); validate(C, 1, 120); validate(C, 1, 100); value(tr:Name, CD)");
    // Append did not raise the end-edit event, as the record above shows, so it is raised by hand.
    field->onEndEdit().Invoke(corelib::Value(std::string("CD")));
    EXPECT_EQ(Calls(), "other(tr:Name, CD)");

    // The validator's name is set but leads to no function. The field then takes no character at
    // all, while a missing listener function is simply passed over.
    auto [missing, mc] = Bound<torvex::InputField>("Missing", Comp::InputField, "", "", "UI.Panel.NoSuchCheck");
    missing->Append(std::string_view("aZ1"));
    EXPECT_EQ(missing->text(), "") << "a missing validator drops every character";
    EXPECT_EQ(missing->onValueChanged().listenerCount(), 0) << "the empty rows bind nothing";
}

TEST_F(GlobalFunctionsTest, ALuaErrorReachesTheCallerAndTheStackIsKept) {
    auto [button, c] = Bound<torvex::Button>("Bad", Comp::Button, "UI.Panel.Broken", "");
    // The depth is taken before the failing call. Whatever the call pushed, the error message
    // included, must be gone when the exception reaches C++.
    const int top = lua_gettop(S().L());
    EXPECT_THROW(c->Call(c->onClick), luart::LuaException);
    EXPECT_EQ(lua_gettop(S().L()), top);
    button->onClick().Invoke();  // the control logs it
    // The direct call above threw to its caller without a log line, so the single line counted
    // here comes from the button's Invoke.
    EXPECT_EQ(log->CountContaining("a handler broke"), 1u);
}

// ---- LuaEventTrigger ----

class TriggerTest : public GlobalFunctionsTest {
protected:
    // Builds an object whose trigger entries are in place before activation registers them. The
    // handlers are called through the CallLuaFunction beside the trigger, and `withCaller` set to
    // false leaves it out.
    Ref<LuaEventTrigger> Trigger(const char* name, std::vector<std::pair<EventTriggerType, std::vector<std::string>>> entries,
                                 bool withCaller = true) {
        auto go = SceneObject::Create(name);
        go->AddComponent<torvex::RectTransform>();
        if (withCaller) go->AddComponent<CallLuaFunction>();
        go->SetActive(false);
        auto t = go->AddComponent<LuaEventTrigger>();
        for (auto& [kind, names] : entries) {
            // Entries are handed on as given, with repeated kinds included, because dealing with
            // those is the trigger's job and one test checks it.
            auto info = std::make_shared<LuaEventTrigger::FunctionInfo>();
            info->Type = kind;
            info->FunctionNames = names;
            t->mFunctionInfos.push_back(info);
        }
        go->SetActive(true);
        return t;
    }
    // Sends one event through ExecuteEvents instead of calling the trigger directly, so the
    // trigger's choice of entry by kind is part of the test.
    void Send(const Ref<LuaEventTrigger>& t, EventTriggerType kind) {
        torvex::PointerEventData data;
        torvex::ExecuteEvents::Execute(t->sceneObject(), data, kind);
    }
};

TEST_F(TriggerTest, BeginDragAndDragCallTheirOwnFunctions) {
    auto t = Trigger("Drag", {{EventTriggerType::BeginDrag, {"UI.Panel.Begin"}}, {EventTriggerType::Drag, {"UI.Panel.Move", "UI.Panel.Move"}}});
    Send(t, EventTriggerType::BeginDrag);
    Send(t, EventTriggerType::Drag);
    Send(t, EventTriggerType::Drag);
    // No entry exists for EndDrag, so it adds nothing. The expected record is one begin plus two
    // Drag events times two names, which makes four moves.
    Send(t, EventTriggerType::EndDrag);
    EXPECT_EQ(Calls(), "begin(tr:Drag); move(tr:Drag); move(tr:Drag); move(tr:Drag); move(tr:Drag)")
        << "a name listed twice is called twice";
    // The two equal names share a single handle, while the calls still follow the list of names.
    EXPECT_EQ(t->Entry(EventTriggerType::Drag)->mFunctions.size(), 1u) << "one handle per name";

    auto lone = Trigger("Lone", {{EventTriggerType::PointerClick, {"UI.Panel.Click"}}}, false);
    Send(lone, EventTriggerType::PointerClick);
    EXPECT_EQ(Calls(), "") << "without a CallLuaFunction nothing is called";
}

TEST_F(TriggerTest, ARepeatedKindIsLoggedAndSkippedAndTheRestRegister) {
    // The first entry of a kind wins: a click calls click, not other. PointerDown stands behind
    // the repeated entry to show that registration goes on after the skipped one.
    auto t = Trigger("Twice", {{EventTriggerType::PointerClick, {"UI.Panel.Click"}},
                               {EventTriggerType::PointerClick, {"UI.Panel.Other"}},
                               {EventTriggerType::PointerDown, {"UI.Panel.Begin"}}});
    EXPECT_EQ(log->CountContaining("LuaEventTrigger on Twice lists the event PointerClick twice"), 1u);
    Send(t, EventTriggerType::PointerClick);
    Send(t, EventTriggerType::PointerDown);
    EXPECT_EQ(Calls(), "click(tr:Twice); begin(tr:Twice)");
}

TEST_F(TriggerTest, SetParamsFromLua) {
    auto t = Trigger("Params", {{EventTriggerType::PointerClick, {"UI.Panel.Click", "UI.Panel.Other"}}});
    // This parameter belongs to the CallLuaFunction and is separate from the values set on the
    // trigger, so both can arrive in one call.
    t->sceneObject()->GetComponent<CallLuaFunction>()->SetParam(corelib::Value(std::string("p")));
    // Registers the class with the Lua state, so that the chunks below can reach `LuaEventTrigger`
    // and its enum numbers as a global.
    S().BeginModule(nullptr);
    LuaEventTrigger::Register(S());
    S().EndModule();
    Run(R"lua(
        local t = SceneObject.Find("Params"):GetComponent("LuaEventTrigger")
        t:SetParams(LuaEventTrigger.enum_PointerClick, 7, "seven")
    )lua");
    Send(t, EventTriggerType::PointerClick);
    // The values set for the kind arrive as one array behind the transform, and the
    // CallLuaFunction's own parameter comes last. Both functions of the entry get the same
    // arguments.
    EXPECT_EQ(Calls(), "click(tr:Params, [7, seven], p); other(tr:Params, [7, seven], p)");
    // 4 is the number of PointerClick. Given without values, it removes the ones set before, so
    // the next click carries `p` alone. Values for Drop, which has no entry, must not create one.
    // The four bad calls are a foreign self, two without a kind, and a kind given as a string.
    Run(R"lua(
        local t = SceneObject.Find("Params"):GetComponent("LuaEventTrigger")
        t:SetParams(4)
        t:SetParams(LuaEventTrigger.enum_Drop, 1)
        calls[#calls + 1] = tostring(LuaEventTrigger.enum_Cancel) .. " " .. tostring(LuaEventTrigger.enum_PointerEnter)
        local text = "invalid arguments to method: LuaEventTrigger.SetParams"
        local c = SceneObject.Find("Params"):GetComponent("CallLuaFunction")
        for _, f in ipairs({ function() LuaEventTrigger.SetParams(c, 4) end, function() t:SetParams() end,
                             function() t.SetParams(t) end, function() t:SetParams("4") end }) do
            local ok, err = pcall(f)
            if ok or not string.find(tostring(err), text, 1, true) then error("expected the error, got " .. tostring(err)) end
        end
    )lua");
    Send(t, EventTriggerType::PointerClick);
    EXPECT_EQ(Calls(), "16 0; click(tr:Params, p); other(tr:Params, p)");
    EXPECT_EQ(t->Entry(EventTriggerType::Drop), nullptr);
}

// ---- GoToPage ----

TEST_F(GlobalFunctionsTest, GoToPageCallsTheGameToolWithItsNameAndLogsIt) {
    auto go = SceneObject::Create("ShopPage");
    go->AddComponent<torvex::RectTransform>();
    // The image has to be there before GoToPage is added, because the button that comes with it
    // takes this image as its target graphic.
    go->AddComponent<torvex::Image>();
    auto page = go->AddComponent<GoToPage>();
    auto button = go->GetComponent<torvex::Button>();
    ASSERT_TRUE(button) << "a button was added";
    EXPECT_EQ(button->targetGraphic(), go->GetComponent<torvex::Image>().Get());
    button->onClick().Invoke();
    // The test never set winName before the click. Opening filled it with the object's name, and
    // the same name went to Lua.
    EXPECT_EQ(page->winName, "ShopPage");
    EXPECT_EQ(Calls(), "page(ShopPage)");
    EXPECT_EQ(log->CountContaining("ShopPage     ShopPage"), 1u);
    // The first call passes the scene object where the component is expected; the error text
    // checked below names CancelOpen. The interval is set to 0 because the click just made could
    // otherwise block this Open. The new winName is used in place of the object's name.
    Run(R"lua(
        local ok, err = pcall(function() GoToPage.Open(SceneObject.Find("ShopPage")) end)
        calls[#calls + 1] = tostring(ok) .. " " .. tostring(err):match("^[^\n]*")
        local p = SceneObject.Find("ShopPage"):GetComponent("GoToPage")
        p.winName = "Bag"
        p.mClickInterval = 0
        p:Open()
    )lua");
    EXPECT_EQ(Calls(), "false invalid arguments to method: CancelOpen; page(Bag)");
}

// ---- GuideObject ----

class GuideTest : public GlobalFunctionsTest {
protected:
    // The default check "-" matches no name used here, so the anchor stays quiet when activated
    // and a test can open it later with an empty check. The parent is set before activation, since
    // the check made then may look at the ancestors.
    Ref<GuideObject> Anchor(const char* name, const std::string& sn, GuideType typ, torvex::Transform* parent = nullptr,
                            const std::string& check = "-", int level = 0) {
        auto go = SceneObject::Create(name);
        if (parent) go->transform()->SetParent(parent, false);
        go->SetActive(false);
        auto a = go->AddComponent<GuideObject>();
        a->mSn = sn;
        a->mTyp = typ;
        a->mCheck = check;
        a->mCheckLevel = level;
        go->SetActive(true);
        return a;
    }
};

TEST_F(GuideTest, SerialsMatchWholePiecesOfTheRightType) {
    auto a = Anchor("A", "101,205", GuideType::Battle);
    auto blank = Anchor("B", "101, 205", GuideType::Battle);
    // An empty check lets an anchor pass. Changing the field calls nothing by itself, as the empty
    // record shows; the anchors answer when CheckObject asks.
    a->mCheck = "";
    blank->mCheck = "";
    EXPECT_EQ(Calls(), "");
    // Serials are cut at commas and compared as whole pieces without trimming: "20" does not match
    // "205", and " 205" matches just the list with a blank after its comma. An integer is compared
    // as its text. Lua receives the anchor's full serial, "101,205", and not the matching piece.
    struct Case {
        const char* what;
        std::function<void()> ask;
        const char* calls;
    } cases[] = {
        {"205 as text", [] { GuideObject::CheckObject(std::string("205"), GuideType::Battle); }, "guide(tr:A, 101,205, Battle)"},
        {"205 as integer", [] { GuideObject::CheckObject(205, GuideType::Battle); }, "guide(tr:A, 101,205, Battle)"},
        {"205 with Guide", [] { GuideObject::CheckObject(std::string("205"), GuideType::Guide); }, ""},
        {"20", [] { GuideObject::CheckObject(std::string("20"), GuideType::Battle); }, ""},
        {"the blank piece", [] { GuideObject::CheckObject(std::string(" 205"), GuideType::Battle); }, "guide(tr:B, 101, 205, Battle)"},
        {"empty", [] { GuideObject::CheckObject(std::string(""), GuideType::Battle); }, ""},
    };
    // Both anchors are open in each case, so the record shows which of them matched. Calls()
    // empties it before the next case.
    for (const Case& c : cases) {
        c.ask();
        EXPECT_EQ(Calls(), c.calls) << c.what;
    }
}

TEST_F(GuideTest, CheckLevelsAndACallAtCreation) {
    // Builds the chain WorldMapRoot, Mid, Low, with the pins below Low. Counted from a pin, Low is
    // level 1, Mid is level 2 and WorldMapRoot is level 3.
    auto top = SceneObject::Create("WorldMapRoot");
    auto mid = SceneObject::Create("Mid");
    mid->transform()->SetParent(top->transform(), false);
    auto low = SceneObject::Create("Low");
    low->transform()->SetParent(mid->transform(), false);
    // Level 2 is Mid. "Mi" is just a part of that name, which is enough for an ancestor, whereas
    // level 0 compares the anchor's own whole name.
    auto two = Anchor("Pin", "7", GuideType::Guide, low->transform(), "Mi", 2);
    auto own = Anchor("Pin", "7", GuideType::Guide, low->transform(), "Pin", 0);
    auto part = Anchor("Pin2", "7", GuideType::Guide, low->transform(), "Pin", 0);
    // "Map" is part of WorldMapRoot, but level 5 lies past the top of the chain. The check has to
    // fail there and not settle for the highest ancestor.
    auto deep = Anchor("Pin", "7", GuideType::Guide, low->transform(), "Map", 5);
    EXPECT_EQ(Calls(), "guide(tr:Pin, 7, Guide); guide(tr:Pin, 7, Guide)") << "level 2 and the own name pass at creation";
    EXPECT_TRUE(two->CheckOut());
    EXPECT_TRUE(own->CheckOut());
    EXPECT_FALSE(part->CheckOut()) << "level 0 wants the whole name";
    EXPECT_FALSE(deep->CheckOut()) << "fewer than five ancestors";
    Anchor("Free", "8", GuideType::Guide, nullptr, "");
    EXPECT_EQ(Calls(), "guide(tr:Free, 8, Guide)") << "an empty check calls at creation";
    auto lost = Anchor("Lost", "9", GuideType::Guide, nullptr, "");
    EXPECT_EQ(Calls(), "guide(tr:Lost, 9, Guide)");
    // The default function was already called at creation. The name changes after that, so the
    // next request is the one that finds no function and logs it.
    lost->mFunc = "GameData.NoSuchFunction";
    GuideObject::CheckObject(9, GuideType::Guide);
    EXPECT_EQ(log->CountContaining("找不到GameData.NoSuchFunction"), 1u);
}

TEST_F(GuideTest, TheWalkLogsAFailureGoesOnAndVisitsASnapshot) {
    // `made` limits Spawn to a single child, since the child uses Spawn too and would otherwise
    // create another in the next walk. The child's check "nothing" does not match, so activating
    // it in the middle of the walk calls nothing.
    Run(R"lua(
        made = 0
        function GameData.Boom() error("anchor broke") end
        function GameData.Spawn(tr, sn, typ)
            calls[#calls + 1] = "spawn(" .. tr.sceneObject.name .. ")"
            if made == 0 then
                made = 1
                local go = SceneObject.New("Child")
                go:SetActive(false)
                local g = go:AddComponent("GuideObject")
                g.Sn = "5"
                g.Typ = GuideObject.GuideType.Battle
                g.Func = "GameData.Spawn"
                g.Check = "nothing"
                go:SetActive(true)
            end
        end
    )lua");
    // The walk follows the order of creation, and the expected record depends on it: the anchor
    // that destroys comes first and its victim fourth.
    auto first = Anchor("First", "5", GuideType::Battle);
    auto broken = Anchor("Broken", "5", GuideType::Battle);
    auto spawner = Anchor("Spawner", "5", GuideType::Battle);
    auto gone = Anchor("Gone", "5", GuideType::Battle);
    auto last = Anchor("Last", "5", GuideType::Battle);
    // The checks are opened after creation, so no anchor has called Lua before the walk starts.
    for (auto* a : {first.Get(), broken.Get(), spawner.Get(), gone.Get(), last.Get()}) a->mCheck = "";
    broken->mFunc = "GameData.Boom";
    spawner->mFunc = "GameData.Spawn";
    Run(R"lua(
        function GameData.DestroyNext(tr) calls[#calls + 1] = "destroy(" .. tr.sceneObject.name .. ")"
            EngineObject.DestroyImmediate(SceneObject.Find("Gone")) end
    )lua");
    first->mFunc = "GameData.DestroyNext";
    // One walk meets every disturbance: First destroys Gone, Broken raises an error that is
    // logged, Spawner adds Child, and Last is still reached.
    GuideObject::CheckObject(std::string("5"), GuideType::Battle);
    EXPECT_EQ(Calls(), "destroy(First); spawn(Spawner); guide(tr:Last, 5, Battle)")
        << "the destroyed anchor is skipped, the new one is not visited, the walk finishes";
    EXPECT_EQ(log->CountContaining("anchor broke"), 1u);
    EXPECT_EQ(GuideObject::list().size(), 5u) << "four left and the new one";
    // The new anchor takes part in the next walk (its check now passes).
    for (const auto& a : GuideObject::list())
        if (a && a->sceneObject()->name() == "Child") a->mCheck = "";
    // Searches for the child's call alone, because the other anchors are asked again and add
    // entries of their own.
    GuideObject::CheckObject(std::string("5"), GuideType::Battle);
    EXPECT_NE(Calls().find("spawn(Child)"), std::string::npos);
}

}  // namespace
}  // namespace vask

namespace vask {
namespace {

TEST_F(GlobalFunctionsTest, TheCallLuaFunctionClassFromLua) {
    // Call takes a name, then nothing, one value, or a text, an index and a code; that last form
    // returns a number, here 97 - 32 = 65. `param` and `mParam` are one field, so nil through one
    // clears what was set through the other. GetLuaFunction gives nil for a missing name and also
    // for `calls`, which is a table.
    Run(R"lua(
        local go = SceneObject.New("Clf")
        go:AddComponent(RectTransform)
        local b = go:AddComponent(Button)
        go:SetActive(false)
        local c = go:AddComponent("CallLuaFunction")
        c.typ = CallLuaFunction.Comp.Button
        c.onClick = "UI.Panel.Click"
        go:SetActive(true)
        local out = {}
        out[#out + 1] = tostring(c.typ == CallLuaFunction.Comp.Button)
        c:Call("UI.Panel.Value")
        c:Call("UI.Panel.Value", true)
        c:Call("UI.Panel.Value", "text")
        c:Call("UI.Panel.Value", 2.5)
        c:Call("UI.Panel.Value", Vec2.New(1, 2))
        c.param = 9
        out[#out + 1] = tostring(c:Call("UI.Panel.Upper", "ab", 2, 97))
        c:Call("UI.Panel.Value")
        c.mParam = nil
        out[#out + 1] = tostring(c.param)
        out[#out + 1] = type(c:GetLuaFunction("UI.Panel.Click"))
        out[#out + 1] = tostring(c:GetLuaFunction("UI.Panel.Nothing"))
        out[#out + 1] = tostring(c:GetLuaFunction("calls"))
        c.param = function() end
        c.param = nil
        c.onClick = ""
        c:Reset()
        local text = "invalid arguments to method: CallLuaFunction.Call"
        for _, f in ipairs({ function() c:Call() end, function() c:Call(3) end, function() c:Call("a", {}) end,
                             function() c:Call("a", "b", 1) end, function() c:Call("a", 1, 2, 3) end }) do
            local ok, err = pcall(f)
            if ok or not string.find(tostring(err), text, 1, true) then error("expected the error, got " .. tostring(err)) end
        end
        calls[#calls + 1] = table.concat(out, " ")
    )lua");
    // The last entry holds the script's own notes in order: the kind compares equal, the
    // validator's 65, the cleared parameter, the type of a found function and two failed lookups.
    EXPECT_EQ(Calls(), "value(tr:Clf); value(tr:Clf, true); value(tr:Clf, text); value(tr:Clf, 2.5); "
                       "value(tr:Clf, Vec2(1, 2)); validate(ab, 2, 97); value(tr:Clf, 9); true 65 nil function nil nil");
    auto go = SceneObject::Find("Clf");
    // The listener bound at activation reads the name when the click comes, so a name set after
    // the reset is called, and called once.
    go->GetComponent<CallLuaFunction>()->onClick = "UI.Panel.Other";
    go->GetComponent<torvex::Button>()->onClick().Invoke();
    EXPECT_EQ(Calls(), "other(tr:Clf)") << "the reset with an empty name left the one listener in place";
}

}  // namespace
}  // namespace vask
