// Lua buttons: the arguments a handler receives, the occasions that reach it, the slots and the
// table binding, the UI variables and every error text, driven from Lua and by the event
// system's dispatch.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/lua/Stack.h"
#include "support/LuaTestSupport.h"
#include "support/SteppedPlayer.h"
#include "ui_input/LuaButton.h"
#include "ui_input/LuaFixture.h"

namespace vask {
namespace {

using torvex::EventTriggerType;
using torvex::PointerButton;
using torvex::PointerEventData;
using torvex::Ref;
using torvex::SceneObject;

// `rec(...)` notes one call: the screen's tables as T, the button as B, the rest by tostring.
constexpr const char* kSetup = R"lua(
got = {}
screen = { name = "screen" }
screen2 = { name = "screen2" }
function rec(tag)
    return function(...)
        local out = {tag}
        for i = 1, select("#", ...) do
            local v = select(i, ...)
            if v == screen or v == screen2 then out[#out + 1] = "T"
            elseif type(v) == "userdata" and v == b then out[#out + 1] = "B"
            elseif type(v) == "userdata" and v == other then out[#out + 1] = "O"
            else out[#out + 1] = tostring(v) end
        end
        got[#got + 1] = table.concat(out, " ")
    end
end
function take() local s = table.concat(got, "|") got = {} return s end
b = SceneObject.New("btn"):AddComponent("LuaButtonCom")
d = SceneObject.New("drag"):AddComponent("LuaButtonDrag")
other = SceneObject.New("other")
cmp = SceneObject.New("screen"):AddComponent("LuaCmp")
cmp.luaTable = screen
b.luaCmp = cmp
d.luaCmp = cmp
)lua";

// Fixture for the button tests. The setup chunk leaves the globals b, d, other, cmp and the two
// screens in Lua; a test puts recording handlers into the slots, fires them either from Lua or
// through Send, and reads back with Take what the handlers saw. The records are plain text such as
// "click T P", so one string comparison checks which handlers ran, in which order and with which
// arguments.
class ButtonTest : public ::testing::Test {
protected:
    // The handlers, objects and tables are built anew here, so a slot, parameter or record left by
    // one test can't reach the next.
    void SetUp() override { lua_.Run(kSetup, "setup"); }
    void Run(const std::string& chunk) { lua_.Run(chunk, "buttons"); }
    // Reading also empties the records, so each expectation covers just the calls since the
    // previous Take. The Lua result goes through the global "taken", because Run hands nothing
    // back.
    std::string Take() {
        Run("taken = take()");
        return testsupport::GlobalString(lua_.L(), "taken");
    }
    // Fires one occasion straight at the named object's handlers, with no raycast or input in
    // between. The press raycast is left unset, so a drag sent this way has no press camera and
    // its delta reaches the handler in screen pixels.
    void Send(const char* object, EventTriggerType kind, int clickCount = 1, PointerButton button = PointerButton::Left,
              torvex::Vec2 delta = {}) {
        auto data = std::make_shared<PointerEventData>();
        data->clickCount = clickCount;
        data->button = button;
        data->delta = delta;
        torvex::ExecuteEvents::Execute(SceneObject::Find(object).Get(), *data, kind);
    }
    // The name must belong to a living object, since the result of Find is dereferenced at once.
    // The raw pointer doesn't keep the component alive, so don't hold it past the object's
    // destruction.
    template <class T>
    T* Component(const char* object) {
        return SceneObject::Find(object)->GetComponent<T>().Get();
    }

    // Declared before lua_ on purpose: members are built in this order and destroyed in reverse,
    // so the Lua state is made with the player running and goes before it.
    vask::test::SteppedPlayer sp_;
    vask::test::UiInputLua lua_;
};

TEST_F(ButtonTest, TheArgumentsAHandlerReceives) {
    struct Case {
        bool function;  // a function in the slot, else a method name of the table
        bool transfer;
        bool param;
    };
    // The eight combinations of slot kind, transfer and parameter. The same button serves them in
    // turn, so each round has to set or clear everything the one before it touched.
    for (const Case c : {Case{true, false, false}, Case{true, true, false}, Case{true, false, true},
                         Case{true, true, true}, Case{false, false, false}, Case{false, true, false},
                         Case{false, false, true}, Case{false, true, true}}) {
        std::string set = c.function ? "b:SetClick(rec('click')) b:SetPress(rec('press'))"
                                     : "screen.OnC = rec('click') screen.OnP = rec('press') b:SetClick('OnC') "
                                       "b:SetPress('OnP')";
        // False is what clears the transfer here; assigning nil is an error, as EveryErrorText
        // shows. The parameter, in contrast, is cleared with nil.
        set += c.transfer ? " b.transfer = other" : " b.transfer = false";
        set += c.param ? " b.param = 'P'" : " b.param = nil";
        Run(set);
        Send("btn", EventTriggerType::PointerClick);
        Send("btn", EventTriggerType::PointerDown);
        // The transfer comes before the parameter, and both follow the occasion's own arguments.
        // With a method name, transfer and parameter set, the records are "click T O P|press T
        // true O P".
        const std::string extra = std::string(c.transfer ? " O" : "") + (c.param ? " P" : "");
        EXPECT_EQ(Take(), "click T" + extra + "|press T true" + extra)
            << "function " << c.function << " transfer " << c.transfer << " param " << c.param;
    }
}

// Covers which occasions get through to a handler: the click count, the pointer button of a drag
// and the enabled flag each filter calls that come from the event system.
TEST_F(ButtonTest, ClickCountsDragButtonsAndADisabledButton) {
    Run("b:SetClick(rec('click')) b:SetDoubleClick(rec('double')) b:SetSelect(rec('select'))");
    // A count of exactly 2 runs the click handler first and the double-click handler after it. A
    // count of 3 runs the click handler alone, so the double click is tied to the number 2 and not
    // to "2 or more".
    Send("btn", EventTriggerType::PointerClick, 2);
    EXPECT_EQ(Take(), "click T|double T");
    Send("btn", EventTriggerType::PointerClick, 3);
    EXPECT_EQ(Take(), "click T");
    // Both occasions share the select slot; the boolean tells the handler which of the two it was.
    Send("btn", EventTriggerType::Select);
    Send("btn", EventTriggerType::Deselect);
    EXPECT_EQ(Take(), "select T true|select T false");

    Run("d:SetBeginDrag(rec('begin')) d:SetDrag(rec('drag')) d:SetEndDrag(rec('end'))");
    for (PointerButton other : {PointerButton::Right, PointerButton::Middle}) {
        Send("drag", EventTriggerType::BeginDrag, 0, other);
        Send("drag", EventTriggerType::Drag, 0, other, {3, 4});
        Send("drag", EventTriggerType::EndDrag, 0, other);
    }
    EXPECT_EQ(Take(), "") << "right and middle drags call nothing";
    Send("drag", EventTriggerType::BeginDrag);
    Send("drag", EventTriggerType::Drag, 0, PointerButton::Left, {3, 4});
    Send("drag", EventTriggerType::EndDrag);
    EXPECT_EQ(Take(), "begin T|drag T Vec2(3, 4)|end T") << "without a press camera: screen pixels";

    // The click below is sent with a count of 2, which would fire both the click and the
    // double-click handler on an enabled button, so the empty record covers both slots.
    Run("b.isEnabled = false");
    for (EventTriggerType k : {EventTriggerType::PointerClick, EventTriggerType::PointerDown,
                               EventTriggerType::PointerUp, EventTriggerType::Select})
        Send("btn", k, 2);
    EXPECT_EQ(Take(), "");
    Run("b:Click() b:Select(true) enabled = tostring(b.isEnabled)");
    EXPECT_EQ(Take(), "click T|select T true") << "firing from Lua ignores the enabled flag";
    EXPECT_EQ(testsupport::GlobalString(lua_.L(), "enabled"), "false");
}

// Checks DragVector directly, with a press raycast whose raycaster has an event camera; the drags
// sent elsewhere in these tests take the path without one.
TEST_F(ButtonTest, TheDragVectorThroughThePressCamera) {
    auto camGo = SceneObject::Create("cam");
    camGo->transform()->SetPosition({10, 20, -10});
    auto* cam = camGo->AddComponent<torvex::Camera>().Get();
    cam->SetOrthographic(true);
    auto canvasGo = SceneObject::Create("canvas");
    canvasGo->AddComponent<torvex::RectTransform>();
    auto* canvas = canvasGo->AddComponent<torvex::Canvas>().Get();
    canvas->SetRenderMode(torvex::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(cam);
    auto* caster = canvasGo->AddComponent<torvex::GraphicRaycaster>().Get();
    // An assertion, not an expectation: without an event camera the rest would measure the wrong
    // path, so the test stops here.
    ASSERT_EQ(caster->eventCamera(), cam);

    auto* drag = Component<LuaButtonDrag>("drag");
    // The rotation and the scale are set together so that the result tells them apart: the
    // rotation has to be undone, while a scale that was applied would halve the numbers.
    drag->transform()->SetLocalEulerAngles({0, 0, 90});
    drag->transform()->SetLocalScale({2, 2, 2});
    PointerEventData d;
    d.delta = {3, 4};
    d.pointerPressRaycast.module = caster;
    // The expected vector is built from the whole world point for screen (3, 4, 0), so the
    // camera's position at (10, 20) is part of it.
    const torvex::Vec3 world = cam->ScreenToWorldPoint({3, 4, 0});
    const torvex::Vec2 got = drag->DragVector(d);
    // A quarter turn about z takes world (x, y) to local (y, -x); the scale does not enter.
    EXPECT_NEAR(got.x, world.y, 1e-3);
    EXPECT_NEAR(got.y, -world.x, 1e-3);
}

// Follows one click slot through its states. A slot can hold a name and a function at once, the
// function is preferred, and binding a table drops the function so that the name is looked up in
// the new table.
TEST_F(ButtonTest, SlotsAndTheTableBinding) {
    // A function, then a name: the function is let go and the name serves.
    Run("screen.OnC = rec('name') b:SetClick(rec('fn')) b:Click() b:SetClick('OnC') b:Click()");
    EXPECT_EQ(Take(), "fn T|name T");
    auto* b = Component<LuaButtonCom>("btn");
    // Setting a name released the function, so it isn't merely hidden behind the name.
    EXPECT_FALSE(b->HasFunc(LuaButtonCom::IDX_CLICK));
    // A name, then a function: the function serves until the table is bound again.
    Run("b:SetClick(rec('fn')) b:Click() screen2.OnC = rec('name2') cmp.luaTable = screen2 b:Click()");
    EXPECT_EQ(Take(), "fn T|name2 T");
    // The name stored earlier survived SetClick with a function. That is why the call after the
    // rebinding found OnC in screen2 and recorded "name2".
    EXPECT_EQ(b->FuncName(LuaButtonCom::IDX_CLICK), "OnC");
    // A third argument replaces the parameter of every slot.
    Run("b:SetClick(rec('click'), 'A') b:SetPress(rec('press'), 'B') b:Click() b:Press(false)");
    // The parameter belongs to the button and not to a slot: 'A' was given with the click handler,
    // yet the later 'B' reaches both handlers.
    EXPECT_EQ(Take(), "click T B|press T false B");
    // ClearEvent empties the names, the functions and the parameter.
    Run("b:ClearEvent() b:Click() p = tostring(b.param)");
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(testsupport::GlobalString(lua_.L(), "p"), "nil");
    EXPECT_EQ(b->FuncName(LuaButtonCom::IDX_CLICK), "");
    // Setting the same component again changes nothing; another component drops the functions.
    Run("b:SetClick(rec('kept')) b.luaCmp = cmp b:Click()");
    EXPECT_EQ(Take(), "kept T");
    // ClearEvent emptied the name before, so once the function is dropped nothing is left in the
    // slot and the click does nothing, without an error.
    Run("b.luaCmp = nil b:Click() none = tostring(b.luaCmp)");
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(testsupport::GlobalString(lua_.L(), "none"), "nil");
}

// The button's start keeps the functions set before it: no table was bound since.
TEST_F(ButtonTest, FunctionsSetBeforeTheStartServeAfterIt) {
    Run(R"(
        fresh = SceneObject.New("fresh"):AddComponent("LuaButtonCom")
        fresh.luaCmp = cmp
        fresh:SetClick(rec("fn"))
    )");
    // Frames are run so that the new button gets its start before the click is sent.
    sp_.Frame(0.1f);
    sp_.Frame(0.1f);
    Send("fresh", EventTriggerType::PointerClick);
    EXPECT_EQ(Take(), "fn T");
    Run("cmp.luaTable = screen2 fresh:Click()");
    // The slot never had a method name, so there is nothing to look up in screen2 once the
    // function is gone.
    EXPECT_EQ(Take(), "") << "a new table still drops them";
}

// A live LuaCmp without a table leaves the table out of a function slot's call, as no
// component does.
TEST_F(ButtonTest, AComponentWithoutATableLeavesTheTableOut) {
    Run(R"(
        bare = SceneObject.New("bare"):AddComponent("LuaCmp")
        b.luaCmp = bare
        b:SetClick(rec("click"), "P")
        b:Click()
        b.luaCmp = nil
        b:SetClick(rec("click"))
        b:Click()
    )");
    // The second SetClick passes no parameter, and the "P" from the first one stays: leaving the
    // argument out keeps the old value instead of clearing it.
    EXPECT_EQ(Take(), "click P|click P");
}

// Assigning true to transfer means the button itself, but only when no transfer is set: after
// other was assigned, true keeps other. Setting transferSelf to false then clears the transfer,
// although it held other and not the button.
TEST_F(ButtonTest, TransferAndTheUiVariables) {
    Run(R"(
        b.transfer = true
        self1 = tostring(b.transferSelf) .. " " .. tostring(b.transfer == b)
        b.transfer = other
        b.transfer = true
        kept = tostring(b.transfer == other)
        b.transferSelf = false
        gone = tostring(b.transfer) .. " " .. tostring(b.transferSelf)
        noColor = tostring(b.color) .. " " .. tostring(b.uiBtn) .. " " .. tostring(b.label) .. " " ..
            tostring(b.text) .. " " .. tostring(b.textColor)
    )");
    EXPECT_EQ(testsupport::GlobalString(lua_.L(), "self1"), "true true");
    EXPECT_EQ(testsupport::GlobalString(lua_.L(), "kept"), "true");
    EXPECT_EQ(testsupport::GlobalString(lua_.L(), "gone"), "nil false");
    // The bare object has no UI components yet, so these variables read as nil instead of raising
    // an error.
    EXPECT_EQ(testsupport::GlobalString(lua_.L(), "noColor"), "nil nil nil nil nil");

    auto go = SceneObject::Find("btn");
    go->AddComponent<torvex::RectTransform>();
    auto* image = go->AddComponent<torvex::Image>().Get();
    auto* button = go->AddComponent<torvex::Button>().Get();
    // The button's target graphic is what links b.color to the image checked below.
    button->SetTargetGraphic(image);
    // Hands Lua the very button made here, so the chunk can assign it to uiBtn.
    luart::Push(lua_.L(), static_cast<torvex::Component*>(button));
    lua_setglobal(lua_.L(), "uiButton");
    Run(R"(
        b.uiBtn = other.transform
        ignored = tostring(b.uiBtn)
        b.uiBtn = uiButton
        b.color = Color.New(1, 0, 0, 1)
        b.isEnabled = false
    )");
    // A component of the wrong type is ignored silently, while a value that is no component, such
    // as 5, raises an error (see EveryErrorText).
    EXPECT_EQ(testsupport::GlobalString(lua_.L(), "ignored"), "nil") << "another component leaves it unchanged";
    EXPECT_EQ(image->color(), torvex::Color(1, 0, 0, 1));
    EXPECT_EQ(button->colors().normalColor, torvex::Color(1, 0, 0, 1)) << "the colour set written back";
    // With uiBtn set, isEnabled is passed on to the engine button's interactable flag.
    EXPECT_FALSE(button->interactable());
}

// One chunk per way to misuse the binding. In a method call the button itself is argument 1, so
// "bad argument #2" points at the first value the script wrote. The last case shows that a
// handler's own error passes through b:Click() to the calling script.
TEST_F(ButtonTest, EveryErrorText) {
    struct Case {
        const char* chunk;
        const char* error;
    };
    const Case cases[] = {
        {"b:SetClick()", "invalid arguments to method: LuaButton.SetClick"},
        {"LuaButton.SetEndDrag(b)", "invalid arguments to method: LuaButton.SetEndDrag"},
        {"b:SetClick({})", "bad argument #2"},
        {"LuaButton.SetClick(other, 'x')", "bad argument #1"},
        {"b:SetDrag('OnDrag')", "the event [Drag] not support for LuaButtonCom"},
        {"b:Drag(Vec2.New(1, 1))", "the event [Drag] not support for LuaButtonCom"},
        {"d:Click()", "the event [Click] not support for LuaButtonDrag"},
        {"LuaButton.Click()", "invalid arguments to method: LuaButton.Click"},
        {"LuaButton.EndDrag()", "invalid arguments to method: LuaButton.EndDrag"},
        {"b:Press()", "invalid arguments to method: LuaButton.Press"},
        {"b:Select()", "invalid arguments to method: LuaButton.Select"},
        {"d:Drag()", "invalid arguments to method: LuaButton.Drag"},
        {"b:Press(1)", "bad argument #2"},
        {"d:Drag(5)", "bad argument #2"},
        {"b:ClearEvent(1)", "invalid arguments to method: Button.ClearEvent"},
        {"LuaButton.ClearEvent(other)", "invalid arguments to method: Button.ClearEvent"},
        {"b.luaCmp = 5", "invalid arguments to method: Button.set_luaCmp"},
        {"b.luaCmp = other", "invalid arguments to method: Button.set_luaCmp"},
        {"b.transfer = nil", "invalid arguments to method: Button.set_transfer"},
        {"b.transfer = 'x'", "invalid arguments to method: Button.set_transfer"},
        {"b.isEnabled = 1", "invalid arguments to method: Button.isEnabled"},
        {"b.transferSelf = 1", "bad argument #2"},
        {"b.color = 1", "bad argument #2"},
        {"b.textColor = 'red'", "bad argument #2"},
        {"b.uiBtn = 5", "bad argument #2"},
        {"b.label = {}", "bad argument #2"},
        {"b.text = {}", "bad argument #2"},
        {"b:SetClick(function() error('handler broke') end) b:Click()", "handler broke"},
    };
    for (const Case& c : cases) {
        const std::string err = testsupport::LuaErrorOf([&] { Run(c.chunk); });
        // Searches for the text instead of comparing the whole message, since Lua may put the
        // chunk's name and line around it.
        EXPECT_NE(err.find(c.error), std::string::npos) << c.chunk << " gave: " << err;
    }
}

// A failing handler on an engine occasion is logged by the dispatch; the next occasion runs.
TEST_F(ButtonTest, AFailingHandlerOnAnOccasionIsLogged) {
    Run("b:SetClick(function() error('handler broke') end) b:SetPress(rec('press'))");
    // Unlike b:Click() from Lua, the dispatch doesn't let the error out, so the test goes on to
    // the press.
    Send("btn", EventTriggerType::PointerClick);
    Send("btn", EventTriggerType::PointerDown);
    EXPECT_EQ(Take(), "press T true");
    bool logged = false;
    // The message was recorded by the Lua fixture's log subscription; other entries may stand
    // beside it, so the whole list is searched.
    for (const std::string& m : lua_.log) logged = logged || m.find("handler broke") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Destroying the button lets go of its parameter and functions and of its component.
TEST_F(ButtonTest, DestroyedButtonsAndComponents) {
    Run(R"(
        b:SetClick(rec("click"), {})
        SceneObject.DestroyImmediate(b.sceneObject)
        okClick = tostring(pcall(function() b:Click() end))
        d:SetBeginDrag("OnBegin")
        screen.OnBegin = rec("begin")
        SceneObject.DestroyImmediate(cmp.sceneObject)
        d:BeginDrag()
    )");
    // The userdata outlives the destroyed button, and using it raises a Lua error that pcall turns
    // into false.
    EXPECT_EQ(testsupport::GlobalString(lua_.L(), "okClick"), "false");
    // The drag button is still alive here, but its slot holds just a name and the component that
    // supplied the table is gone, so BeginDrag finds nothing to call and raises no error.
    EXPECT_EQ(Take(), "") << "a destroyed component calls nothing";
}

}  // namespace
}  // namespace vask
