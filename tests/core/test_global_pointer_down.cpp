/*
 * Presses two mouse buttons in one simulated frame and checks that the handler on the pressed
 * object runs for both, while the global event fires once with the data of the first press. A
 * keyed listener copies what it needs from the event data into a local list, which the assertions
 * read after the frame. The global event is static, so the fixture resets it before and after the
 * test.
 */
#include <vector>

#include "core/UIGlobalEvent.h"
#include "engine_ui/ui_fixture.h"
#include "platform/engine/Input.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"

namespace vask {
namespace {

class DownTaker : public torvex::Behaviour, public torvex::IPointerDownHandler {
public:
    void OnPointerDown(torvex::PointerEventData&) override { ++downs; }
    int downs = 0;
};

class GlobalPointerDownTest : public torvex::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        UIGlobalEvent::ResetForTest();
    }
    void TearDown() override {
        UIGlobalEvent::ResetForTest();
        UiTest::TearDown();
    }
};

// Two pointer-downs delivered in one frame raise the global event once, with the first press's
// data: its press target and press hit are set.
TEST_F(GlobalPointerDownTest, RaisedOncePerFrameWithPressTargetAndHit) {
    root_->AddComponent<torvex::GraphicRaycaster>();
    canvas_->SetSortingOrder(4);
    auto es = torvex::SceneObject::Create("EventSystem");
    es->AddComponent<torvex::EventSystem>();
    auto* img = AddGraphic<torvex::Image>("button");
    auto* taker = img->sceneObject()->AddComponent<DownTaker>().Get();

    // Plain values are copied out during the callback, so no pointer to the event data is kept.
    // The -1 defaults differ from the expected order 4 and button 0.
    struct Seen {
        std::string press, hit;
        int order = -1;
        int button = -1;
    };
    std::vector<Seen> seen;
    auto listener = UIGlobalEvent::GlobalPointerDown::Keyed(
        [&](corelib::Object* d) {
            auto* p = dynamic_cast<torvex::PointerEventData*>(d);
            // On failure this returns from the lambda before the null pointer is used; nothing is
            // recorded, so the size check below fails as well.
            ASSERT_TRUE(p) << "pointer data reaches the listener";
            seen.push_back({p->pointerPress ? p->pointerPress->name() : "",
                            p->pointerPressRaycast.gameObject ? p->pointerPressRaycast.gameObject->name() : "",
                            p->pointerPressRaycast.sortingOrder, static_cast<int>(p->button)});
        },
        corelib::DelegateKey::Of(nullptr, 7));
    UIGlobalEvent::onGlobalPointerDown().Add(listener);

    // One frame without a press comes first, so the next one sees the buttons change from up to
    // down.
    Frame();
    torvex::Input::SetMousePosition({400, 300, 0});
    torvex::Input::SetMouseButton(0, true);
    torvex::Input::SetMouseButton(1, true);
    Frame();
    // Two handler calls against one recorded event: the press of button 1 reaches the object
    // without raising the global event again.
    EXPECT_EQ(taker->downs, 2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].press, "button");
    EXPECT_EQ(seen[0].hit, "button");
    EXPECT_EQ(seen[0].order, 4);
    EXPECT_EQ(seen[0].button, 0);

    // The next press, in a later frame, raises it again.
    torvex::Input::SetMouseButton(0, false);
    // A frame with both buttons up is needed here, because a button that stays held gives no new
    // press.
    torvex::Input::SetMouseButton(1, false);
    Frame();
    torvex::Input::SetMouseButton(1, true);
    Frame();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].button, 1);
    // The listener refers to the local list, so it is removed before that list goes out of scope.
    UIGlobalEvent::onGlobalPointerDown().Remove(listener);
}

}  // namespace
}  // namespace vask
