/*
 * Drives buttons, toggles, sliders and dropdowns with simulated pointer and key input and checks
 * their values, their tints and the events they raise. Input goes through the event system and the
 * raycaster to the graphic under the pointer, and the control on that object changes its state and
 * calls its listeners. Events hold stored calls, which name a method on a target, and run-time
 * listeners; both write to one shared list of strings, so tests can compare the order. That list
 * outlives a test, so the fixture empties it in its set-up.
 */
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine_ui/ui_fixture.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "platform/engine/assets/ObjectTemplate.h"
#include "platform/engine/assets/TemplateText.h"
#include "platform/engine/ui/CanvasRasterizer.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Text.h"

namespace torvex::test {
namespace {

// One list for the whole process, because the methods of Target and the listeners without captures
// have no fixture to write to.
std::vector<std::string>& Calls() {
    static std::vector<std::string> c;
    return c;
}

// A script target of stored calls: methods by name, one of them throwing.
class Target : public ScriptComponent {
public:
    // First and Boom take no argument, the other two receive the value of the call. The registered
    // names are the ones that stored calls and the template text use, so a change here must be
    // made there too.
    Target() {
        RegisterMethod("First", [] { Calls().push_back("First"); });
        RegisterMethod("Second", [](const corelib::Value& v) { Calls().push_back("Second " + v.DebugString()); });
        RegisterMethod("Got", [](const corelib::Value& v) { Calls().push_back("Got " + v.DebugString()); });
        RegisterMethod("Boom", []() { throw std::runtime_error("a stored call broke"); });
    }
    // Registered on the first call and kept for the rest of the run. The name is the one the
    // template text gives for its component.
    static const corelib::Type& StaticType() {
        static const corelib::Type& t =
            corelib::Type::Register<Target>("ControlsTest.Target", "Tests").Base<ScriptComponent>().Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

// A difference equal to eps already counts as different, and so does a channel that is not a
// number.
bool Near(const Color& a, const Color& b, float eps = 1e-3f) {
    return std::fabs(a.r - b.r) < eps && std::fabs(a.g - b.g) < eps && std::fabs(a.b - b.b) < eps &&
           std::fabs(a.a - b.a) < eps;
}

// Builds controls on the fixture's 800 x 600 canvas. Anchored positions count from the centre, so
// a control at (0, 0) is under pixel (400, 300) and one at (0, 100) under pixel (400, 400).
class ControlsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Calls().clear();
        // The raycaster finds the graphic under the pointer and the event system sends it the
        // input; the clicks in these tests need both.
        root_->AddComponent<GraphicRaycaster>();
        es_ = SceneObject::Create("EventSystem");
        es_->AddComponent<EventSystem>();
    }
    // The image and the control share one object, so the graphic that is hit is also the one that
    // gets tinted. Tests of child parts switch off raycasts on the children to keep it that way.
    template <typename T>
    T* Control(const char* name, Vec2 at, Vec2 size = {100, 50}, Transform* parent = nullptr) {
        auto* img = AddGraphic<Image>(name, size, parent);
        img->rectTransform()->SetAnchoredPosition(at);
        T* c = img->sceneObject()->template AddComponent<T>().Get();
        c->SetTargetGraphic(img);
        return c;
    }
    // The pointer moves first, so press and release land on the same spot. Tests that need them on
    // different controls make the three steps themselves.
    void ClickAt(Vec2 p, int button = 0) {
        MoveTo(p);
        Button(button, true);
        Button(button, false);
    }
    // Returns an index, not the count: Count(index) reads the number later. The word class is
    // needed because the inherited Button method hides the type of that name inside the fixture.
    int Clicks(class Button* b) {
        auto n = std::make_shared<int>(0);
        b->onClick().AddListener([n](const corelib::Value&) { ++*n; });
        // The listener and the fixture share the counter, so it stays valid for both whichever
        // goes first, and the list may grow without moving it.
        counters_.push_back(n);
        return static_cast<int>(counters_.size()) - 1;
    }
    int Count(int counter) const { return *counters_[static_cast<size_t>(counter)]; }

    Ref<SceneObject> es_;
    std::vector<std::shared_ptr<int>> counters_;
};

TEST_F(ControlsTest, TintFollowsTheStatesAndFadesInUnscaledTime) {
    auto* b = Control<class Button>("b", {0, 0});
    auto* g = b->targetGraphic();
    // The graphic's own colour differs in each channel, so a tint written over it, instead of
    // multiplied in while drawing, would show in the check at the end.
    g->SetColor(Color{1, 0.5f, 0.25f, 1});
    ColorBlock block = b->colors();
    block.normalColor = Color{1, 1, 1, 1};
    block.highlightedColor = Color{0, 1, 0, 1};
    block.pressedColor = Color{1, 0, 0, 1};
    block.selectedColor = Color{0, 0, 1, 1};
    block.disabledColor = Color{0.5f, 0.5f, 0.5f, 0.5f};
    block.fadeDuration = 0.1f;
    b->SetColors(block);
    Time::SetTimeScale(0);  // the fade runs on unscaled time
    Frame(0.02f);

    // The steps run in order, each from the state the last one left. After the button has been
    // disabled and enabled again the state is Normal, not Selected, so disabling must also have
    // dropped the selection.
    struct Step {
        const char* what;
        std::function<void()> act;
        SelectionState state;
        Color colour;
    } steps[] = {
        {"enter", [&] { MoveTo({400, 300}); }, SelectionState::Highlighted, block.highlightedColor},
        {"down", [&] { Button(0, true); }, SelectionState::Pressed, block.pressedColor},
        {"up", [&] { Button(0, false); }, SelectionState::Selected, block.selectedColor},
        {"not interactable", [&] { b->SetInteractable(false); }, SelectionState::Disabled, block.disabledColor},
        {"interactable, deselected, outside", [&] { b->SetInteractable(true); MoveTo({10, 10}); },
         SelectionState::Normal, block.normalColor},
    };
    for (auto& s : steps) {
        Color before = b->currentTint();
        s.act();
        // The state switches at once with the input; just the tint takes time to follow.
        EXPECT_EQ(b->currentSelectionState(), s.state) << s.what;
        // The frames of the step took some of the fade; 0.1 s after it started the tint is there.
        for (int i = 0; i < 5; ++i) Frame(0.02f);
        EXPECT_TRUE(Near(b->currentTint(), s.colour)) << s.what;
        EXPECT_TRUE(Near(g->canvasRenderer()->GetColor(), s.colour)) << s.what << ": drawn with the tint";
        // Without this, a tint that had the expected colour beforehand would pass without any
        // fade.
        EXPECT_FALSE(Near(before, s.colour)) << s.what << ": the step changes the tint";
        if (s.state == SelectionState::Pressed) {
            // Drawn: pressed red times the graphic's own colour (top row first).
            Rgba8 px = CanvasRasterizer::RenderScreen({}).At(400, 300);
            // Tint (1, 0, 0) times the own colour (1, 0.5, 0.25) is (1, 0, 0): red is kept whole
            // and the zeros remove green and blue.
            EXPECT_EQ(px, (Rgba8{255, 0, 0, 255}));
        }
    }
    EXPECT_EQ(g->color(), (Color{1, 0.5f, 0.25f, 1})) << "the graphic's own colour stays";

    // Halfway: one 0.05 s frame into a 0.1 s fade from normal to highlighted.
    MoveTo({400, 300});  // starts the fade (this frame's step counts too)
    // Red goes from 1 in the normal colour to 0 in the highlighted one, so half the fade leaves
    // about 0.5. The check accepts anything strictly between the ends and does not depend on the
    // exact step.
    Color mid = b->currentTint();
    EXPECT_GT(mid.g, 0.0f);
    EXPECT_LT(mid.r, 1.0f);
    EXPECT_GT(mid.r, 0.0f) << "mid-fade, not at the end";
    // The scale is global, so it is set back for whatever runs next.
    Time::SetTimeScale(1);
}

TEST_F(ControlsTest, ClickOnlyForALeftPressAndReleaseOnTheSameInteractableButton) {
    // The buttons are 50 high and 100 apart: a covers y 275 to 325 and b covers 375 to 425, so no
    // point hits both.
    auto* a = Control<class Button>("a", {0, 0});
    auto* b = Control<class Button>("b", {0, 100});
    int ca = Clicks(a), cb = Clicks(b);
    Frame();
    // The two numbers are the clicks a case adds to a and to b. A case that switches a off
    // switches it on again before it ends, so the next one starts with a working button.
    struct Case {
        const char* what;
        std::function<void()> act;
        int a, b;
    } cases[] = {
        {"left click on a", [&] { ClickAt({400, 300}); }, 1, 0},
        {"pressed on a, released on b",
         [&] { MoveTo({400, 300}); Button(0, true); MoveTo({400, 400}); Button(0, false); }, 0, 0},
        {"right click on a", [&] { ClickAt({400, 300}, 1); }, 0, 0},
        {"middle click on a", [&] { ClickAt({400, 300}, 2); }, 0, 0},
        {"not interactable", [&] { a->SetInteractable(false); ClickAt({400, 300}); a->SetInteractable(true); }, 0, 0},
        {"submit on the selected b", [&] {
             // The key goes to the selected object, wherever the pointer is. Holding it for a
             // frame and then letting go must give one click, not one per frame.
             EventSystem::current()->SetSelectedGameObject(b->sceneObject());
             Input::PressKey(KeyCode::Return);
             Frame();
             Input::ReleaseKey(KeyCode::Return);
             Frame();
         }, 0, 1},
        {"disabled component", [&] { a->SetEnabled(false); ClickAt({400, 300}); a->SetEnabled(true); }, 0, 0},
    };
    for (auto& c : cases) {
        // Counts are compared with those before the case, so a case does not depend on how many
        // clicks came earlier.
        int before_a = Count(ca), before_b = Count(cb);
        c.act();
        EXPECT_EQ(Count(ca) - before_a, c.a) << c.what;
        EXPECT_EQ(Count(cb) - before_b, c.b) << c.what;
    }
}

TEST_F(ControlsTest, StoredCallsRunFirstAndStayWhenRunTimeListenersGo) {
    auto* b = Control<class Button>("b", {0, 0});
    auto target = SceneObject::Create("target");
    auto* t = target->AddComponent<Target>().Get();
    // A reference to the event's own list, so the calls added here are the ones the click runs.
    auto& calls = b->onClick().persistent()->calls;
    calls.push_back(std::make_shared<PersistentCall>(Ref<Object>(t), "First"));
    // The throwing call stands between two good ones: Second must still run after it. The throwing
    // listener below is placed in the same way.
    calls.push_back(std::make_shared<PersistentCall>(Ref<Object>(t), "Boom"));
    calls.push_back(std::make_shared<PersistentCall>(Ref<Object>(t), "Second", corelib::Value(5)));
    b->onClick().AddListener([](const corelib::Value&) { Calls().push_back("run-time 1"); });
    b->onClick().AddListener([](const corelib::Value&) { throw std::runtime_error("a listener broke"); });
    b->onClick().AddListener([](const corelib::Value&) { Calls().push_back("run-time 3"); });
    Frame();
    ClickAt({400, 300});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"First", "Second Int32(5)", "run-time 1", "run-time 3"}));
    // A throw ends that one call and goes to the log, where it may count as an error or as an
    // exception.
    EXPECT_GE(CountLog(LogType::Error) + CountLog(LogType::Exception), 2u) << "both throws logged";

    Calls().clear();
    // Run-time listeners go, while the three stored calls stay, the throwing one included. The
    // next click therefore gives the same two entries from Target and nothing after them.
    b->onClick().RemoveAllListeners();
    EXPECT_EQ(b->onClick().listenerCount(), 0);
    EXPECT_EQ(b->onClick().GetPersistentEventCount(), 3);
    MoveTo({10, 10});
    ClickAt({400, 300});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"First", "Second Int32(5)"}));

    // A listener removed by its key, and one removed by an earlier listener of the same click.
    Calls().clear();
    auto key = std::make_shared<int>(1);
    // Declared before the listener that reads it, because the id exists only once the second
    // listener has been added. The capture is by reference, so the click sees the id and not the
    // 0.
    uint64_t later = 0;
    b->onClick().AddListener([&](const corelib::Value&) { b->onClick().RemoveListener(later); });
    // This listener is still registered when the click begins and is removed while the listeners
    // are being called. It must not run even in that same click.
    later = b->onClick().AddListener([](const corelib::Value&) { Calls().push_back("removed before it ran"); });
    b->onClick().AddListener([](const corelib::Value&) { Calls().push_back("keyed"); }, key);
    // Removal goes by the key object, not by an id, so code that did not keep the id can still
    // take its listener away.
    b->onClick().RemoveListener(std::shared_ptr<const void>(key));
    MoveTo({10, 10});
    ClickAt({400, 300});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"First", "Second Int32(5)"}));
}

// Covers the kinds of argument a stored call can have here: none, a fixed string, a fixed number,
// and the bare word value, which passes on what the event was raised with. The toggle sits 100
// above the button so that each can be clicked alone.
const char* kControls = R"(vask-template 2
object 1 "Panel"
  component 2 "ControlsTest.Target"
  end
  object 3 "Go"
    sizeDelta (100, 50)
    component 4 "Image"
    end
    component 5 "Button"
      m_TargetGraphic = #4
      m_OnClick = [call(#2, "First"), call(#2, "Second", "fixed")]
    end
  end
  object 6 "Flag"
    sizeDelta (40, 40)
    anchoredPosition (0, 100)
    component 7 "Image"
    end
    component 8 "Toggle"
      m_IsOn = false
      m_TargetGraphic = #7
      onValueChanged = [call(#2, "Got", value), call(#2, "Second", 7)]
    end
  end
end
)";

TEST_F(ControlsTest, StoredCallsComeFromTemplatesAndCopiesCallTheirOwnTargets) {
    // The template names this class by its text name, so it must be registered before the text is
    // built.
    ComponentClasses::Register<Target>();
    auto tpl = ObjectTemplate::Build(kControls, {});
    ASSERT_TRUE(tpl);
    // Placed under the root canvas, so the copy's images are drawn there and can be hit by the
    // raycaster.
    auto copy = Instantiate(tpl, root_->transform());
    Frame();
    auto btn = copy->GetComponentInChildren<class Button>();
    auto toggle = copy->GetComponentInChildren<Toggle>();
    ASSERT_TRUE(btn && toggle);
    EXPECT_EQ(btn->targetGraphic(), copy->transform()->GetChild(0)->sceneObject()->GetComponent<Image>().Get());
    ASSERT_EQ(btn->onClick().GetPersistentEventCount(), 2);
    // The target must be the component of the copy. A call still bound to the template would run
    // the wrong object's method, with the same text in the log.
    EXPECT_EQ(btn->onClick().persistent()->calls[0]->target.Get(), copy->GetComponent<Target>().Get());
    ClickAt({400, 300});
    ClickAt({400, 400});
    // The toggle starts off, so the click turns it on and passes True through value; the call with
    // the fixed 7 ignores the new state.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"First", "Second String(\"fixed\")", "Got Bool(True)", "Second Int32(7)"}));
    EXPECT_TRUE(toggle->isOn());

    // The text writes the event's value back as it was read.
    const std::string once = TemplateText::Write(TemplateText::Parse(kControls));
    EXPECT_NE(once.find(R"(call(#2, "Got", value))"), std::string::npos) << once;
    EXPECT_EQ(TemplateText::Write(TemplateText::Parse(once)), once);
    DestroyImmediate(tpl);
}

TEST_F(ControlsTest, ToggleRaisesOnlyOnAChangeAndShowsItsGraphicWhileOn) {
    auto* t = Control<Toggle>("t", {0, 0});
    auto* mark = AddGraphic<Image>("mark", {20, 20}, t->transform());
    // The mark covers the middle of the toggle, just where the clicks land, and must not take them
    // itself.
    mark->SetRaycastTarget(false);
    t->SetGraphic(mark);
    std::vector<std::string> seen;
    t->onValueChanged().AddListener([&](const corelib::Value& v) { seen.push_back(v.DebugString()); });
    Frame();
    EXPECT_TRUE(t->isOn());
    EXPECT_EQ(mark->canvasRenderer()->GetAlpha(), 1.0f);
    t->SetIsOn(true);  // no change
    t->SetIsOn(false);
    EXPECT_EQ(mark->canvasRenderer()->GetAlpha(), 0.0f);
    // The mark follows the new state, but listeners hear nothing. This also puts the toggle back
    // on, so the click below turns it off and raises the second False.
    t->SetIsOnWithoutNotify(true);
    EXPECT_EQ(mark->canvasRenderer()->GetAlpha(), 1.0f);
    ClickAt({400, 300});
    EXPECT_FALSE(t->isOn());
    ClickAt({400, 300}, 1);  // right button: nothing
    // Two changes were reported out of five attempts: setting the same value, setting without
    // notice and the right click add nothing.
    EXPECT_EQ(seen, (std::vector<std::string>{"Bool(False)", "Bool(False)"}));
}

// The slider is 200 long and centred, so it runs from 300 to 500 across, or 200 to 400 upwards. A
// press at 346 or 246 is 46 / 200 = 0.23 of the way: 2.3 out of 10, or 7.7 when the direction is
// reversed. Whole numbers round these to 2 and 8.
TEST_F(ControlsTest, SliderValueFollowsThePointerForEachDirection) {
    struct Case {
        SliderDirection dir;
        bool whole;
        Vec2 press;
        float value;
    } cases[] = {
        {SliderDirection::LeftToRight, false, {346, 300}, 2.3f},
        {SliderDirection::LeftToRight, true, {346, 300}, 2.0f},
        {SliderDirection::RightToLeft, false, {346, 300}, 7.7f},
        {SliderDirection::RightToLeft, true, {346, 300}, 8.0f},
        {SliderDirection::BottomToTop, false, {400, 246}, 2.3f},
        {SliderDirection::BottomToTop, true, {400, 246}, 2.0f},
        {SliderDirection::TopToBottom, false, {400, 246}, 7.7f},
        {SliderDirection::TopToBottom, true, {400, 246}, 8.0f},
    };
    for (auto& c : cases) {
        bool vertical = c.dir == SliderDirection::BottomToTop || c.dir == SliderDirection::TopToBottom;
        auto* s = Control<Slider>("slider", {0, 0}, vertical ? Vec2{20, 200} : Vec2{200, 20});
        auto area = SceneObject::Create("Fill Area");
        auto areaRt = area->AddComponent<RectTransform>();
        areaRt->SetParent(s->transform(), false);
        // The area is stretched over the whole slider, so the fill's anchors inside it are
        // fractions of the slider's length.
        areaRt->SetAnchorMin({0, 0});
        areaRt->SetAnchorMax({1, 1});
        areaRt->SetSizeDelta({0, 0});
        auto* fill = AddGraphic<Image>("Fill", {0, 0}, areaRt.Get());
        fill->SetRaycastTarget(false);
        s->SetMaxValue(10);
        s->SetDirection(c.dir);
        s->SetWholeNumbers(c.whole);
        s->SetFillRect(fill->rectTransform());
        std::vector<float> seen;
        s->onValueChanged().AddListener([&](const corelib::Value& v) { seen.push_back(v.ToFloat()); });
        Frame();
        MoveTo(c.press);
        Button(0, true);
        // The press alone sets the value; no drag or release is needed.
        EXPECT_NEAR(s->value(), c.value, 1e-3f) << static_cast<int>(c.dir) << " whole " << c.whole;
        ASSERT_FALSE(seen.empty());
        EXPECT_NEAR(seen.back(), c.value, 1e-3f);
        const float nv = s->normalizedValue();
        RectTransform* f = fill->rectTransform();
        const int a = vertical ? 1 : 0;
        const bool rev = c.dir == SliderDirection::RightToLeft || c.dir == SliderDirection::TopToBottom;
        // The fill grows from the end where the value is lowest. In a forward direction its upper
        // anchor is the normalized value; in a reversed one the lower anchor moves instead: 0.77
        // puts it at 1 - 0.77 = 0.23, under the pointer.
        const float placed = rev ? (a ? f->anchorMin().y : f->anchorMin().x) : (a ? f->anchorMax().y : f->anchorMax().x);
        EXPECT_NEAR(placed, rev ? 1 - nv : nv, 1e-5f) << "the fill's anchor";
        // Dragging past the end clamps to the end the pointer went to.
        MoveTo(vertical ? Vec2{400, 600} : Vec2{700, 300});
        Button(0, false);
        EXPECT_EQ(s->value(), rev ? 0.0f : 10.0f) << static_cast<int>(c.dir);
        // The next case puts its slider in the same place, so this one has to go first. Its
        // listener also refers to seen, which ends with this pass of the loop.
        DestroyImmediate(s->sceneObject());
        Frame();
    }
}

TEST_F(ControlsTest, SliderClampsAndRoundsItsValue) {
    auto* s = Control<Slider>("slider", {0, 0}, {200, 20});
    s->SetMinValue(-2);
    s->SetMaxValue(4);
    s->SetValue(9);
    EXPECT_EQ(s->value(), 4.0f);
    // A value that is not a number compares false with both limits, so it needs a defined result:
    // the minimum.
    s->SetValue(std::nanf(""));
    EXPECT_EQ(s->value(), -2.0f);
    s->SetWholeNumbers(true);
    s->SetValue(1.4f);
    EXPECT_EQ(s->value(), 1.0f);
    // Half of the range from -2 to 4 is -2 + 0.5 * 6 = 1, already whole, so rounding changes
    // nothing and the normalized value reads back as 0.5.
    s->SetNormalizedValue(0.5f);
    EXPECT_EQ(s->value(), 1.0f);
    EXPECT_NEAR(s->normalizedValue(), 0.5f, 1e-6f);
}

// Builds a dropdown by hand, with a caption and a hidden template whose single item is copied for
// each option. The test then goes through a whole use: open, choose, open again, press outside,
// and set values outside the range.
TEST_F(ControlsTest, DropdownOpensChoosesClosesOnAPressOutsideAndClampsItsValue) {
    auto* d = Control<Dropdown>("drop", {0, 0}, {160, 30});
    auto* caption = AddGraphic<Text>("Label", {160, 30}, d->transform());
    caption->SetRaycastTarget(false);
    d->SetCaptionText(caption);
    // The template: an item with a toggle and its text, 30 high, below the dropdown.
    auto tpl = SceneObject::Create("Template");
    auto tplRt = tpl->AddComponent<RectTransform>();
    tplRt->SetParent(d->transform(), false);
    tplRt->SetSizeDelta({160, 90});
    // The template is 90 high and centred 60 below the dropdown, so its top edge meets the
    // dropdown's bottom edge, 15 below the centre. The item fills its top 30.
    tplRt->SetAnchoredPosition({0, -60});
    auto* itemBack = AddGraphic<Image>("Item", {160, 30}, tplRt.Get());
    itemBack->rectTransform()->SetAnchoredPosition({0, 30});
    auto* itemToggle = itemBack->sceneObject()->AddComponent<Toggle>().Get();
    itemToggle->SetTargetGraphic(itemBack);
    auto* itemLabel = AddGraphic<Text>("Item Label", {160, 30}, itemBack->transform());
    itemLabel->SetRaycastTarget(false);
    d->SetTemplate(tplRt.Get());
    d->SetItemText(itemLabel);
    d->AddOptions({"red", "green", "blue"});
    std::vector<int> seen;
    d->onValueChanged().AddListener([&](const corelib::Value& v) { seen.push_back(v.ToInt32()); });
    // Setting the value from code raises the event too, which is the 1 at the front of seen later
    // on.
    d->SetValue(1);
    EXPECT_EQ(caption->text(), "green");
    Frame();
    // The template was made active; the dropdown itself has to switch it off.
    EXPECT_FALSE(tpl->activeSelf()) << "the template stays hidden";

    ClickAt({400, 300});
    ASSERT_TRUE(d->IsExpanded());
    SceneObject* list = d->list();
    std::vector<Toggle*> items;
    // The items belong to the open list, so these pointers are used only until the choice below
    // closes it.
    for (auto& t : list->GetComponentsInChildren<Toggle>()) items.push_back(t.Get());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->sceneObject()->name(), "Item 0: red");
    EXPECT_EQ(items[2]->sceneObject()->GetComponentInChildren<Text>()->text(), "blue");
    // The toggle that is on marks the current value, 1, so the list opens with green chosen.
    EXPECT_EQ((std::vector<bool>{items[0]->isOn(), items[1]->isOn(), items[2]->isOn()}),
              (std::vector<bool>{false, true, false}));

    // Choosing the third item.
    Vec3 at = items[2]->transform()->position();
    ClickAt({at.x, at.y});
    Frame();
    EXPECT_EQ(d->value(), 2);
    EXPECT_EQ(caption->text(), "blue");
    EXPECT_FALSE(d->IsExpanded());
    // The choice raises one event with the index of the option, after the 1 from the call in code.
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));

    // Open again, press elsewhere: closed, nothing chosen, and the press reached nothing below.
    MoveTo({10, 10});
    ClickAt({400, 300});
    ASSERT_TRUE(d->IsExpanded());
    ClickAt({700, 550});
    Frame();
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_EQ(d->value(), 2);
    EXPECT_EQ(seen.size(), 2u);

    // Values are limited to the indices of the three options: 10 becomes 2 and -3 becomes 0.
    d->SetValue(10);
    EXPECT_EQ(d->value(), 2);
    d->SetValue(-3);
    EXPECT_EQ(d->value(), 0);
    d->ClearOptions();
    // With no options left there is no valid index, and the value rests at 0.
    EXPECT_EQ(d->value(), 0);
    EXPECT_EQ(caption->text(), "");
}

}  // namespace
}  // namespace torvex::test
