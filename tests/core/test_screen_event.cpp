/*
 * Tests two static event sources that work by frame. ScreenEvent creates a poller component when a
 * listener is added; on each frame it compares the screen size and orientations with the recorded
 * ones and raises events for the differences. UIGlobalEvent lets at most one pointer-down through
 * per frame. Both keep static state, so the fixtures reset it before and after each test, and the
 * tests move time on by calling Frame on a Player. Listeners append to a vector, which makes the
 * order of events checkable.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "core/Main.h"
#include "core/ModuleStart.h"
#include "core/ScreenEvent.h"
#include "core/ThreadManager.h"
#include "core/UIGlobalEvent.h"
#include "platform/engine/Player.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/engine/SceneObject.h"

namespace vask {
namespace {

using torvex::Screen;

class ScreenEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenEvent::ResetForTest();
        Screen::SetSize(1280, 720);
        // Set before any listener exists, so the baselines recorded later are 1280 by 720 and
        // orientation 3.
        Screen::SetOrientation(3);
        Screen::SetDeviceOrientation(3);
        log.emplace();
    }
    void TearDown() override { ScreenEvent::ResetForTest(); }

    ScreenEvent::ResizeListener Resize(int key) {
        return ScreenEvent::ResizeListener::Keyed([this] { events.push_back("resize"); },
                                                  corelib::DelegateKey::Of(nullptr, key));
    }
    ScreenEvent::RotationListener Rotation(const char* what, int key) {
        return ScreenEvent::RotationListener::Keyed(
            [this, what](int code) { events.push_back(std::string(what) + " " + std::to_string(code)); },
            corelib::DelegateKey::Of(nullptr, key));
    }
    void Frame() { player.Frame(0.016f); }

    torvex::Player player;
    std::optional<test::LogCapture> log;
    std::vector<std::string> events;
};

TEST_F(ScreenEventTest, ResizeComesBeforeRotationAndSafeEdgesFollowTheScreen) {
    ScreenEvent::AddOnResize(Resize(1));
    ScreenEvent::AddOnRotation(Rotation("rotation", 2));
    ScreenEvent::AddOnDeviceRotation(Rotation("device", 3));
    ASSERT_TRUE(ScreenEvent::Instance());
    EXPECT_EQ(ScreenEvent::Instance()->sceneObject()->name(), "ScreenEvent");
    // Without a Main component the poller gets an object of its own, and the failed lookup is
    // logged once.
    EXPECT_EQ(log->CountContaining("main component can not find"), 1u);
    Frame();
    EXPECT_TRUE(events.empty()) << "baselines were recorded when the listeners were added";
    EXPECT_EQ(ScreenEvent::safeEdge(), (torvex::Vec4{0, 0, 0, 0}));

    // The setters run in the reverse of the expected event order, which shows that the poller's
    // own order decides and not the order of the changes.
    Screen::SetDeviceOrientation(4);
    Screen::SetOrientation(4);
    Screen::SetSize(2000, 1000);
    Screen::SetSafeArea({100, 50, 1700, 900});
    Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"resize", "rotation 4", "device 4"}));
    const torvex::Vec4 e = ScreenEvent::safeEdge();
    EXPECT_FLOAT_EQ(e.x, 100.0f / 2000);
    EXPECT_FLOAT_EQ(e.y, 50.0f / 1000);
    // The safe area holds x, y, width and height, and the last two edges are what remains beyond
    // it: (2000 - 100 - 1700) / 2000 = 0.1 here, and (1000 - 50 - 900) / 1000 = 0.05 below.
    EXPECT_FLOAT_EQ(e.z, 200.0f / 2000);
    EXPECT_FLOAT_EQ(e.w, 50.0f / 1000);
    EXPECT_EQ(ScreenEvent::lastScreenOrientation(), 4);
    EXPECT_EQ(ScreenEvent::lastDeviceOrientation(), 4);

    // A safe area reaching past the screen gives zero insets, never negative ones.
    Screen::SetSize(1000, 500);
    // The far edge would be 1000 - 0 - 1200 = -200, which is clamped to 0.
    Screen::SetSafeArea({0, 0, 1200, 600});
    events.clear();
    Frame();
    EXPECT_EQ(events, std::vector<std::string>{"resize"});
    EXPECT_EQ(ScreenEvent::safeEdge(), (torvex::Vec4{0, 0, 0, 0}));
    Frame();
    EXPECT_EQ(events.size(), 1u) << "no change, no event";
}

TEST_F(ScreenEventTest, SafeEdgeStaysZeroUntilASizeChangeWithAResizeListener) {
    ScreenEvent::AddOnRotation(Rotation("rotation", 2));
    Screen::SetSize(1000, 500);
    Screen::SetSafeArea({10, 10, 900, 400});
    Frame();
    // The size did change, but the insets are computed only together with a resize event. With a
    // resize listener the first one would be 10 / 1000 = 0.01.
    EXPECT_EQ(ScreenEvent::safeEdge(), (torvex::Vec4{0, 0, 0, 0}));
}

TEST_F(ScreenEventTest, DeviceOnlyListenersKeepThePollerAndItGoesWithoutListeners) {
    auto device = Rotation("device", 3);
    ScreenEvent::AddOnDeviceRotation(device);
    auto poller = ScreenEvent::Instance();
    ASSERT_TRUE(poller);
    Screen::SetDeviceOrientation(5);
    Frame();
    EXPECT_EQ(events, std::vector<std::string>{"device 5"});
    EXPECT_TRUE(poller);

    // Added twice, removed once: still one registration.
    auto resize = Resize(1);
    ScreenEvent::AddOnResize(resize);
    ScreenEvent::AddOnResize(resize);
    ScreenEvent::RemoveOnResize(resize);
    Screen::SetSize(800, 600);
    Frame();
    EXPECT_EQ(events.back(), "resize");
    // Takes out the second registration; once the device listener is gone too, nothing keeps the
    // poller alive.
    ScreenEvent::RemoveOnResize(resize);
    ScreenEvent::RemoveOnDeviceRotation(device);
    Frame();  // the poll step finds no listener and removes the poller with its object
    Frame();
    // The local reference was not reassigned, so false means that the component itself has been
    // destroyed.
    EXPECT_FALSE(poller);
}

TEST_F(ScreenEventTest, FirstDeviceListenerAddedLaterRecordsTheCurrentOrientation) {
    ScreenEvent::AddOnRotation(Rotation("rotation", 2));
    // Changes while no device listener exists. Had the baseline stayed at the 3 from SetUp, the
    // next listener would get a "device 6" event for a change made before it was added.
    Screen::SetDeviceOrientation(6);
    Frame();
    ScreenEvent::AddOnDeviceRotation(Rotation("device", 3));
    Frame();
    EXPECT_TRUE(events.empty());
}

TEST_F(ScreenEventTest, PollerLivesOnTheRootObjectWhenThereIsOne) {
    ThreadManager::ResetForTest();
    ModuleStart::Reset();
    auto root = torvex::SceneObject::Create("Root")->AddComponent<Main>();
    ScreenEvent::AddOnResize(Resize(1));
    ASSERT_TRUE(ScreenEvent::Instance());
    // With a Main present the poller joins its object instead of creating a separate one.
    EXPECT_EQ(ScreenEvent::Instance()->sceneObject(), root->sceneObject());
    // The fixture's TearDown resets ScreenEvent only, so the thread state touched here has to be
    // reset by hand.
    ThreadManager::ResetForTest();
}

class UIGlobalEventTest : public ::testing::Test {
protected:
    void SetUp() override { UIGlobalEvent::ResetForTest(); }
    void TearDown() override { UIGlobalEvent::ResetForTest(); }
    torvex::Player player;
};

struct PointerData : corelib::Object {};
struct OtherData : corelib::Object {};

TEST_F(UIGlobalEventTest, OnePointerDownPerFrameWithTheFirstData) {
    std::vector<corelib::Object*> seen;
    // Decides which event data is passed on; here only PointerData qualifies, since the cast gives
    // null for other types.
    UIGlobalEvent::SetPointerDataTest([](const corelib::Object& o) { return dynamic_cast<const PointerData*>(&o); });
    PointerData first, second;
    OtherData other;

    player.Frame(0.016f);
    UIGlobalEvent::OnGlobalPointerDown(nullptr, &first);  // no listener: the frame is not used up
    auto handler = UIGlobalEvent::GlobalPointerDown::Keyed([&](corelib::Object* d) { seen.push_back(d); },
                                                           corelib::DelegateKey::Of(nullptr, 1));
    UIGlobalEvent::onGlobalPointerDown().Add(handler);
    UIGlobalEvent::OnGlobalPointerDown(nullptr, &first);
    // Dropped, because the call above has already used up this frame.
    UIGlobalEvent::OnGlobalPointerDown(nullptr, &second);
    EXPECT_EQ(seen, std::vector<corelib::Object*>{&first});

    player.Frame(0.016f);
    UIGlobalEvent::OnGlobalPointerDown(nullptr, &other);
    UIGlobalEvent::OnGlobalPointerDown(nullptr, &second);
    // Data that fails the test still raises the event, with null in its place, and still uses up
    // the frame, so the following call with valid data is dropped.
    EXPECT_EQ(seen, (std::vector<corelib::Object*>{&first, nullptr}));
    EXPECT_EQ(UIGlobalEvent::lastPointerDownFrame(), torvex::Time::frameCount());

    UIGlobalEvent::onGlobalPointerDown().Remove(handler);
    player.Frame(0.016f);
    UIGlobalEvent::OnGlobalPointerDown(nullptr, &first);
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace vask
