/*
 * Drives the UI event system with simulated mouse, touch and keyboard input and checks which
 * objects receive which events, in what order. Recorder and ClickOnly components append (kind,
 * object name) pairs to one static log, which the tests read back and empty through Take.
 * Positions are screen pixels: a box anchored at (0, 0) on the root is centred on (400, 300), so
 * at 100 x 50 it covers x 350 to 450 and y 275 to 325. Boxes are laid out and a Frame is run
 * before the first cast or pointer move.
 */
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine_ui/ui_fixture.h"
#include "platform/engine/Input.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Mask.h"

namespace torvex::test {
namespace {

using Seen = std::vector<std::pair<EventTriggerType, std::string>>;
// One log for all handlers, so events of different objects keep their relative order. It is a
// function static and outlives a test, which is why SetUp clears it.
Seen& Log_() {
    static Seen s;
    return s;
}

// Records every event it receives as (kind, object name).
class Recorder : public Behaviour,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IDragHandler,
                 public IDropHandler,
                 public IScrollHandler,
                 public IUpdateSelectedHandler,
                 public ISelectHandler,
                 public IDeselectHandler,
                 public IMoveHandler,
                 public IInitializePotentialDragHandler,
                 public IBeginDragHandler,
                 public IEndDragHandler,
                 public ISubmitHandler,
                 public ICancelHandler {
public:
    // Every Recorder handler ends up here. The casts pick out pointer and axis data at run time;
    // data of neither type leaves last and lastMove as they were.
    void Note(EventTriggerType k, BaseEventData& d) {
        Log_().emplace_back(k, sceneObject()->name());
        if (auto* p = dynamic_cast<PointerEventData*>(&d)) last = *p;
        if (auto* a = dynamic_cast<AxisEventData*>(&d)) lastMove = a->moveDir;
        // Throws only after the entry is logged, so a test can still see that a failing handler
        // was reached.
        if (throws) throw std::runtime_error("handler broke");
    }
    void OnPointerEnter(PointerEventData& d) override { Note(EventTriggerType::PointerEnter, d); }
    void OnPointerExit(PointerEventData& d) override { Note(EventTriggerType::PointerExit, d); }
    void OnPointerDown(PointerEventData& d) override { Note(EventTriggerType::PointerDown, d); }
    void OnPointerUp(PointerEventData& d) override { Note(EventTriggerType::PointerUp, d); }
    void OnPointerClick(PointerEventData& d) override { Note(EventTriggerType::PointerClick, d); }
    void OnDrag(PointerEventData& d) override { Note(EventTriggerType::Drag, d); }
    void OnDrop(PointerEventData& d) override { Note(EventTriggerType::Drop, d); }
    void OnScroll(PointerEventData& d) override { Note(EventTriggerType::Scroll, d); }
    void OnUpdateSelected(BaseEventData& d) override { Note(EventTriggerType::UpdateSelected, d); }
    void OnSelect(BaseEventData& d) override { Note(EventTriggerType::Select, d); }
    void OnDeselect(BaseEventData& d) override { Note(EventTriggerType::Deselect, d); }
    void OnMove(AxisEventData& d) override { Note(EventTriggerType::Move, d); }
    void OnInitializePotentialDrag(PointerEventData& d) override {
        Note(EventTriggerType::InitializePotentialDrag, d);
    }
    void OnBeginDrag(PointerEventData& d) override { Note(EventTriggerType::BeginDrag, d); }
    void OnEndDrag(PointerEventData& d) override { Note(EventTriggerType::EndDrag, d); }
    void OnSubmit(BaseEventData& d) override { Note(EventTriggerType::Submit, d); }
    void OnCancel(BaseEventData& d) override { Note(EventTriggerType::Cancel, d); }

    // Turned on by a test to make every later event on this recorder fail.
    bool throws = false;
    // A copy of the data as it stood at the latest pointer event, readable after the handler has
    // returned.
    PointerEventData last;
    MoveDirection lastMove = MoveDirection::None;
};

// Only clicks.
class ClickOnly : public Behaviour, public IPointerClickHandler {
public:
    // Implements no other handler interface, so an object with only this component can receive a
    // click but no enter, down or up.
    void OnPointerClick(PointerEventData&) override {
        Log_().emplace_back(EventTriggerType::PointerClick, sceneObject()->name());
    }
};

class Holey : public Image {
public:
    // The point is in screen pixels, not local ones: for a box centred on x = 400 the left half
    // refuses and the right half accepts.
    bool IsRaycastLocationValid(Vec2 p, const Camera*) const override { return p.x >= 400; }
};

using E = EventTriggerType;

class EventTest : public UiTest {
protected:
    // The raycaster goes on the root canvas because a canvas without an enabled one yields no
    // hits. es_ holds the reference to the event system's object, while system_ is just a plain
    // pointer to its component.
    void SetUp() override {
        UiTest::SetUp();
        Log_().clear();
        root_->AddComponent<GraphicRaycaster>();
        es_ = SceneObject::Create("EventSystem");
        system_ = es_->AddComponent<EventSystem>().Get();
    }
    // The hook and the observer are lambdas that capture locals of the test body by reference.
    // Those locals are gone by now, so both are removed before the base class tears the scene down
    // and could cause more events.
    void TearDown() override {
        ExecuteEvents::SetPointerDownHook(nullptr);
        ExecuteEvents::SetDeliveryObserver(nullptr);
        UiTest::TearDown();
    }
    // The position is an offset from the parent's centre, as both use the default anchors. A box
    // made later lies in front of an earlier sibling.
    Image* Box(const char* name, Vec2 at, Vec2 size = {100, 50}, Transform* parent = nullptr) {
        auto* img = AddGraphic<Image>(name, size, parent);
        img->rectTransform()->SetAnchoredPosition(at);
        return img;
    }
    Recorder* Rec(Graphic* g) { return g->sceneObject()->AddComponent<Recorder>().Get(); }
    // Casts directly, without the pointer or any event, and keeps the order of the hits.
    std::vector<std::string> HitNames(Vec2 p) {
        std::vector<std::string> n;
        for (auto& h : EventSystem::RaycastAll(p)) n.push_back(h.gameObject->name());
        return n;
    }
    // The events seen since the last call; selection kinds only when asked for.
    Seen Take(bool withSelection = false) {
        // Empties the log in the same step as reading it. Selection entries that are filtered out
        // are therefore lost, not kept for a later Take(true).
        Seen all = std::exchange(Log_(), {}), out;
        for (auto& e : all)
            if (withSelection || (e.first != E::Select && e.first != E::Deselect && e.first != E::UpdateSelected))
                out.push_back(e);
        return out;
    }

    Ref<SceneObject> es_;
    EventSystem* system_ = nullptr;
};

// Pins the numeric value of each kind, so inserting or reordering an enumerator fails here. The
// name is printed with a mismatch to show which kind moved.
TEST_F(EventTest, KindsCarryTheirNumbers) {
    const std::pair<E, int> table[] = {
        {E::PointerEnter, 0}, {E::PointerExit, 1},   {E::PointerDown, 2}, {E::PointerUp, 3},
        {E::PointerClick, 4}, {E::Drag, 5},          {E::Drop, 6},        {E::Scroll, 7},
        {E::UpdateSelected, 8}, {E::Select, 9},      {E::Deselect, 10},   {E::Move, 11},
        {E::InitializePotentialDrag, 12}, {E::BeginDrag, 13}, {E::EndDrag, 14}, {E::Submit, 15},
        {E::Cancel, 16}};
    for (auto [k, n] : table) EXPECT_EQ(static_cast<int>(k), n) << EventTriggerTypeName(k);
    EXPECT_STREQ(EventTriggerTypeName(E::InitializePotentialDrag), "InitializePotentialDrag");
}

// The two boxes overlap in part: "back" spans x 350 to 450 and "front" 370 to 470. So x = 410 hits
// both and x = 360 only "back".
TEST_F(EventTest, HitsAreTopmostFirstInsideACanvasAndAcrossCanvases) {
    Box("back", {0, 0});
    Box("front", {20, 0});
    Frame();
    EXPECT_EQ(HitNames({410, 300}), (std::vector<std::string>{"front", "back"}));
    EXPECT_EQ(HitNames({360, 300}), (std::vector<std::string>{"back"}));
    EXPECT_TRUE(HitNames({10, 10}).empty());

    // A second root canvas sorted above the first: its graphic comes first though made later.
    auto top = SceneObject::Create("Top");
    top->AddComponent<RectTransform>();
    auto* c2 = top->AddComponent<Canvas>().Get();
    c2->SetSortingOrder(5);
    top->AddComponent<GraphicRaycaster>();
    Box("over", {0, 0}, {100, 50}, top->transform());
    Frame();
    EXPECT_EQ(HitNames({410, 300}), (std::vector<std::string>{"over", "front", "back"}));
    auto hits = EventSystem::RaycastAll({410, 300});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].sortingOrder, 5);
    EXPECT_EQ(hits[1].sortingOrder, 0);
    EXPECT_EQ(hits[0].depth, 0);
    EXPECT_EQ(hits[2].depth, 2);
    EXPECT_EQ(hits[0].screenPosition, (Vec2{410, 300}));
    EXPECT_EQ(hits[0].worldPosition.x, 410.0f);

    // Lower it below: the order turns.
    c2->SetSortingOrder(-1);
    // No Frame runs between the change and the cast, so the new sorting order has to take effect
    // at once.
    EXPECT_EQ(HitNames({410, 300}), (std::vector<std::string>{"front", "back", "over"}));
    // A canvas without a ray caster is not cast against.
    top->GetComponent<GraphicRaycaster>()->SetEnabled(false);
    EXPECT_EQ(HitNames({410, 300}), (std::vector<std::string>{"front", "back"}));
}

// Checks three separate reasons for a graphic under the point to be left out. The clip covers x
// 380 to 420 and y 430 to 470, while its child reaches from x 300 to 500; x = 470 is thus on the
// child but outside the clip.
TEST_F(EventTest, RaycastTargetClipAndLocationFilterEachRefuse) {
    auto* flagOff = Box("flag", {-200, 0});
    flagOff->SetRaycastTarget(false);

    auto* clip = Box("clip", {0, 150}, {40, 40});
    clip->SetRaycastTarget(false);
    clip->sceneObject()->AddComponent<RectMask2D>();
    Box("clipped", {0, 0}, {200, 40}, clip->transform());  // wider than its clip

    auto holeObj = SceneObject::Create("holey");
    auto hrt = holeObj->AddComponent<RectTransform>();
    hrt->SetParent(root_->transform(), false);
    hrt->SetSizeDelta({100, 50});
    holeObj->AddComponent<Holey>();
    Frame();

    struct Case {
        Vec2 at;
        std::vector<std::string> hits;
    } cases[] = {
        {{200, 300}, {}},                 // raycast target off
        {{400, 450}, {"clipped"}},        // inside the clip
        {{470, 450}, {}},                 // on the graphic, outside its clip
        {{420, 300}, {"holey"}},          // the filter accepts
        {{380, 300}, {}},                 // the filter refuses
    };
    for (auto& c : cases) EXPECT_EQ(HitNames(c.at), c.hits) << c.at.x << "," << c.at.y;
    // Turning the flag back on shows that it alone kept this box from being hit, again without a
    // Frame in between.
    flagOff->SetRaycastTarget(true);
    EXPECT_EQ(HitNames({200, 300}), (std::vector<std::string>{"flag"}));
}

// MoveTo and Button each run a frame, so every step's events are already logged when the next one
// starts. The last move leaves the box, which adds the exit.
TEST_F(EventTest, PressAndReleaseGiveEnterDownPotentialDragUpClick) {
    auto* b = Box("button", {0, 0});
    Rec(b);
    Frame();
    MoveTo({400, 300});
    Button(0, true);
    Button(0, false);
    MoveTo({10, 10});
    EXPECT_EQ(Take(), (Seen{{E::PointerEnter, "button"},
                            {E::PointerDown, "button"},
                            {E::InitializePotentialDrag, "button"},
                            {E::PointerUp, "button"},
                            {E::PointerClick, "button"},
                            {E::PointerExit, "button"}}));
}

// "dragged" is made last and starts at x 350 to 450, and "target" covers 500 to 600. The press at
// x = 400 fixes the point from which the drag distance is measured.
TEST_F(EventTest, DragPastTheThresholdDropsOnTheObjectBelow) {
    auto* target = Box("target", {150, 0});
    auto* dragged = Box("dragged", {0, 0});
    Rec(target);
    auto* r = Rec(dragged);
    system_->SetPixelDragThreshold(10);
    Frame();
    MoveTo({400, 300});
    Button(0, true);
    // Drops the enter, down and potential drag of the press, so the lists below hold only what the
    // moves cause.
    Take();
    MoveTo({405, 300});  // below the threshold: nothing
    EXPECT_EQ(Take(), Seen{});
    // Carry the dragged graphic along, then release it over the target.
    dragged->rectTransform()->SetAnchoredPosition({150, 0});
    // The dragged box now covers the target exactly. Unless it stops taking casts, it would be hit
    // itself and the target would get neither the enter nor the drop.
    dragged->SetRaycastTarget(false);
    MoveTo({550, 300});
    Button(0, false);
    // The move of 150 pixels passes the threshold of 10, so the begin and the first drag come in
    // one frame, after exit and enter. The up goes to the pressed object, not to the one under the
    // pointer, and no click follows a drag.
    EXPECT_EQ(Take(), (Seen{{E::PointerExit, "dragged"},
                            {E::PointerEnter, "target"},
                            {E::BeginDrag, "dragged"},
                            {E::Drag, "dragged"},
                            {E::PointerUp, "dragged"},
                            {E::Drop, "target"},
                            {E::EndDrag, "dragged"}}));
    // The left mouse button's pointer data is kept under id -1.
    EXPECT_FALSE(system_->pointerData(-1)->dragging) << "the end of the drag clears the flag";
    EXPECT_FALSE(system_->pointerData(-1)->pointerDrag);
    // The press position stays where the drag began, although the pointer ended at x = 550.
    EXPECT_EQ(r->last.pressPosition, (Vec2{400, 300}));
}

// The panel takes no casts itself, so the hit is always the icon. The icon has no handler, and the
// click is passed up to its parent.
TEST_F(EventTest, HandlerOnAnAncestorTakesTheEvent) {
    auto* panel = Box("panel", {0, 0}, {300, 200});
    panel->SetRaycastTarget(false);
    Box("icon", {0, 0}, {50, 50}, panel->transform());
    panel->sceneObject()->AddComponent<ClickOnly>();
    Frame();
    MoveTo({400, 300});
    Button(0, true);
    Button(0, false);
    EXPECT_EQ(Take(), (Seen{{E::PointerClick, "panel"}}));
    // A disabled handler is passed over.
    panel->sceneObject()->GetComponent<ClickOnly>()->SetEnabled(false);
    Button(0, true);
    Button(0, false);
    // With the one click handler disabled, no other ancestor takes the click, so the log stays
    // empty.
    EXPECT_EQ(Take(), Seen{});
}

// The second click comes within a few frames and counts as 2. Twenty frames of 0.02 s then exceed
// the interval, and the count starts again at 1 instead of going on to 3.
TEST_F(EventTest, ClickCountRisesWithinTheIntervalOnly) {
    auto* r = Rec(Box("b", {0, 0}));
    Frame();
    MoveTo({400, 300});
    Button(0, true);
    Button(0, false);
    EXPECT_EQ(r->last.clickCount, 1);
    Button(0, true);
    Button(0, false);
    EXPECT_EQ(r->last.clickCount, 2);
    for (int i = 0; i < 20; ++i) Frame();  // 0.4 s
    Button(0, true);
    Button(0, false);
    EXPECT_EQ(r->last.clickCount, 1);
}

TEST_F(EventTest, RightAndMiddleButtonsAreCarriedInTheData) {
    auto* r = Rec(Box("b", {0, 0}));
    Frame();
    MoveTo({400, 300});
    for (auto [b, want] : {std::pair{1, PointerButton::Right}, std::pair{2, PointerButton::Middle}}) {
        // In the first round this also throws away the enter from MoveTo, which would otherwise
        // head the expected list.
        Take();
        Button(b, true);
        EXPECT_EQ(r->last.button, want);
        Button(b, false);
        EXPECT_EQ(r->last.button, want);
        EXPECT_EQ(Take(), (Seen{{E::PointerDown, "b"},
                                {E::InitializePotentialDrag, "b"},
                                {E::PointerUp, "b"},
                                {E::PointerClick, "b"}}));
    }
    // The data copied at the final click still carries the hit of the press.
    EXPECT_TRUE(r->last.pointerPressRaycast.isValid());
}

// "a" covers x 150 to 250 and "b" 550 to 650. Takes with selection kinds included, since the order
// of select, deselect and update is the point here.
TEST_F(EventTest, SelectionFollowsPressesAndKeysNavigate) {
    auto* a = Box("a", {-200, 0});
    auto* b = Box("b", {200, 0});
    Rec(a);
    auto* rb = Rec(b);
    Frame();
    MoveTo({200, 300});
    Take(true);
    Button(0, true);
    Seen s = Take(true);
    // Pointer events follow in the same list, so only its start is checked. No update comes first,
    // because nothing was selected when the frame began.
    ASSERT_GE(s.size(), 1u);
    EXPECT_EQ(s[0], (std::pair{E::Select, std::string("a")}));
    EXPECT_EQ(system_->currentSelectedGameObject(), a->sceneObject());
    Button(0, false);
    Take(true);
    Frame();
    EXPECT_EQ(Take(true), (Seen{{E::UpdateSelected, "a"}}));

    MoveTo({600, 300});
    Take(true);
    Button(0, true);
    s = Take(true);
    ASSERT_GE(s.size(), 3u);
    // The old selection still gets its update for this frame before the press is handled; only
    // then does it lose the selection, and the deselect precedes the new select.
    EXPECT_EQ(s[0], (std::pair{E::UpdateSelected, std::string("a")}));
    EXPECT_EQ(s[1], (std::pair{E::Deselect, std::string("a")}));
    EXPECT_EQ(s[2], (std::pair{E::Select, std::string("b")}));
    Button(0, false);
    Take(true);

    // All three keys go down before one Frame, so a single pass must deliver the move, the submit
    // and the cancel to the selected object, after its update.
    Input::PressKey(KeyCode::LeftArrow);
    Input::PressKey(KeyCode::Return);
    Input::PressKey(KeyCode::Escape);
    Frame();
    EXPECT_EQ(Take(true), (Seen{{E::UpdateSelected, "b"}, {E::Move, "b"}, {E::Submit, "b"}, {E::Cancel, "b"}}));
    EXPECT_EQ(rb->lastMove, MoveDirection::Left);

    // A press on nothing deselects.
    MoveTo({10, 10});
    Take(true);
    Button(0, true);
    EXPECT_EQ(Take(true), (Seen{{E::UpdateSelected, "b"}, {E::Deselect, "b"}}));
    EXPECT_EQ(system_->currentSelectedGameObject(), nullptr);
    Button(0, false);
    Input::PressKey(KeyCode::Return);
    Frame();
    EXPECT_EQ(Take(true), Seen{}) << "no submit without a selection";
}

// The recorder is added first and throws on each event, and ClickOnly sits behind it on the same
// object. If an exception stopped delivery, the second click entry would be missing.
TEST_F(EventTest, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    auto* b = Box("b", {0, 0});
    auto* first = Rec(b);
    first->throws = true;
    b->sceneObject()->AddComponent<ClickOnly>();
    Frame();
    MoveTo({400, 300});
    Button(0, true);
    Button(0, false);
    size_t errors = CountLog(LogType::Exception);
    EXPECT_GE(errors, 4u) << "enter, down, potential drag, up, click each threw";
    Seen s = Take();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.back(), (std::pair{E::PointerClick, std::string("b")})) << "the second click handler ran";
    // The last two entries are both clicks on "b": the recorder's, logged before it threw, and
    // then the one from ClickOnly.
    EXPECT_EQ(s[s.size() - 2], (std::pair{E::PointerClick, std::string("b")}));
}

// Delivery is counted by object, not by handler: the click on "b" runs two handlers but must be
// observed once.
TEST_F(EventTest, DeliveryObserverSeesEachReceivingObjectOnceAfterItsHandlers) {
    auto* b = Box("b", {0, 0});
    Rec(b);
    b->sceneObject()->AddComponent<ClickOnly>();  // two click handlers on one object
    Box("plain", {-200, 0});                       // no handler at all
    Frame();
    Seen observed;
    size_t handledBefore = 0;
    ExecuteEvents::SetDeliveryObserver([&](EventTriggerType kind, SceneObject& receiver) {
        if (kind == E::Select || kind == E::Deselect || kind == E::UpdateSelected) return;  // the recorder selects
        // Overwritten at each event, so after the release it holds the log size seen at the click.
        // Had the observer run between the two click handlers, it would be one short of the final
        // size.
        handledBefore = Log_().size();
        observed.emplace_back(kind, receiver.name());
    });
    MoveTo({400, 300});
    Button(0, true);
    Button(0, false);
    EXPECT_EQ(observed, (Seen{{E::PointerEnter, "b"},
                              {E::PointerDown, "b"},
                              {E::InitializePotentialDrag, "b"},
                              {E::PointerUp, "b"},
                              {E::PointerClick, "b"}}));
    EXPECT_EQ(handledBefore, Log_().size()) << "the observer runs after both click handlers";
    observed.clear();
    // Moves on to "plain", which has no handlers, so the exit from "b" is the only delivery left
    // to observe.
    MoveTo({200, 300});
    Button(0, true);
    Button(0, false);
    EXPECT_EQ(observed, (Seen{{E::PointerExit, "b"}})) << "a press nothing handles is not observed";
}

// The hook must find the press target and the hit already filled in, so both have to be set before
// the down event is sent.
TEST_F(EventTest, PointerDownHookRunsAfterEachReceiverWithPressTargetAndHit) {
    auto* b = Box("b", {0, 0});
    Rec(b);
    // Names are copied out during the call, so the later checks do not depend on the event data.
    struct Call {
        Component* handler;
        std::string press;
        bool hitValid;
        std::string hitObject;
    };
    std::vector<Call> calls;
    ExecuteEvents::SetPointerDownHook([&](Component* h, corelib::Object* data) {
        auto* p = dynamic_cast<PointerEventData*>(data);
        // ASSERT macros return from the enclosing function, here the lambda, so a failure skips
        // the rest of this call but not the rest of the test.
        ASSERT_TRUE(p);
        ASSERT_FALSE(Log_().empty());
        EXPECT_EQ(Log_().back().first, E::PointerDown) << "after the receiver";
        calls.push_back({h, p->pointerPress ? p->pointerPress->name() : "", p->pointerPressRaycast.isValid(),
                         p->pointerPressRaycast.gameObject ? p->pointerPressRaycast.gameObject->name() : ""});
    });
    Frame();
    MoveTo({400, 300});
    // Left and right pressed in the same frame: two pointer-downs.
    Input::SetMouseButton(0, true);
    Input::SetMouseButton(1, true);
    Frame();
    ASSERT_EQ(calls.size(), 2u);
    for (auto& c : calls) {
        EXPECT_EQ(c.handler, b->sceneObject()->GetComponent<Recorder>().Get());
        EXPECT_EQ(c.press, "b");
        EXPECT_TRUE(c.hitValid);
        EXPECT_EQ(c.hitObject, "b");
    }
}

// A touch has no hovering: its enter comes with the begin and its exit with the end, unlike the
// mouse, which has to move away to leave.
TEST_F(EventTest, TouchesPressAndWheelScrolls) {
    Rec(Box("b", {0, 0}));
    Frame();
    Input::SetTouches({Touch{3, {400, 300}, {}, TouchPhase::Began}});
    Frame();
    Input::SetTouches({Touch{3, {400, 300}, {}, TouchPhase::Ended}});
    Frame();
    // The touch list is emptied by hand before the mouse takes over in the second half.
    Input::SetTouches({});
    EXPECT_EQ(Take(), (Seen{{E::PointerEnter, "b"},
                            {E::PointerDown, "b"},
                            {E::InitializePotentialDrag, "b"},
                            {E::PointerUp, "b"},
                            {E::PointerClick, "b"},
                            {E::PointerExit, "b"}}));
    MoveTo({400, 300});
    Take();
    Input::SetMouseScrollDelta({0, 2});
    Frame();
    EXPECT_EQ(Take(), (Seen{{E::Scroll, "b"}}));
    Frame();
    EXPECT_EQ(Take(), Seen{}) << "the wheel's delta lasts one frame";
}

// Uses no fixture, so it resets the static Input state itself, first against leftovers from other
// tests and at the end to drop the pressed key. The second string is one character of two UTF-8
// bytes, which must be joined on unchanged.
TEST(InputText, TypedCharactersQueueForOneFrame) {
    Input::Reset();
    Input::TypeText("h");
    Input::TypeText("\xc3\xa9");
    EXPECT_EQ(Input::inputString(), "h\xc3\xa9");
    Input::EndFrame();
    EXPECT_EQ(Input::inputString(), "");
    Input::PressKey(KeyCode::Delete);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Delete));
    Input::Reset();
}

}  // namespace
}  // namespace torvex::test
