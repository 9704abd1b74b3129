// The debug window: console queue and counts, window rectangles, the page tree and the
// resource page's release.

#include <gtest/gtest.h>

#include <memory>

#include "core/CoreTestUtil.h"
#include "core/DebugCmp.h"
#include "platform/engine/Log.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/gui/Gui.h"

namespace vask {
namespace {

using torvex::Gui;
using torvex::GuiElement;
using Kind = GuiElement::Kind;

// The captions are spelled as UTF-8 bytes, so the comparisons do not depend on the encoding
// assumed for this source. They serve both as expected text and as keys for scripted clicks and
// toggles, so a caption changed in the window must be changed here too.
const std::string kRoot = "\xE8\xB0\x83\xE8\xAF\x95\xE5\x99\xA8";
const std::string kConsole = "\xE6\x8E\xA7\xE5\x88\xB6\xE5\x8F\xB0";
const std::string kRes = "\xE8\xB5\x84\xE6\xBA\x90";
const std::string kOpen = "\xE6\x89\x93\xE5\xBC\x80";
const std::string kClose = "\xE2\x9C\x95";
const std::string kKeep = "\xE4\xBF\x9D\xE6\x8C\x81\xE6\x9C\x80\xE6\x96\xB0";
const std::string kRefresh = "\xE5\x88\xB7\xE6\x96\xB0";

// Each test drives a fresh DebugCmp through real player frames. Input is scripted on Gui before a
// frame and taken while that frame draws, so its effect on the drawing is often visible only one
// frame later; that is why many tests call Frame twice. Messages can be fed straight to console_
// or sent through the engine log.
class DebugWindowTest : public ::testing::Test {
protected:
    // The clock and empty hooks are in place before the component is created, so nothing it does
    // on creation can see values left by another test. The fixed clock makes message times
    // predictable.
    void SetUp() override {
        clock_ = std::make_shared<corelib::FakeClock>(1'700'000'000'123);
        corelib::Clock::Install(clock_);
        player_ = std::make_unique<torvex::Player>();
        torvex::Screen::SetSize(1920, 1080);
        Gui::Reset();
        DebugCmp::SetHooks({});
        cmp_ = torvex::SceneObject::Create("debug")->AddComponent<DebugCmp>();
        // console_ does not own the page: the node's val does, so the pointer is good only while
        // the component's tree lives. The first node must be a file node, because the inner cast
        // is dereferenced at once; only the outer cast can leave null, which the first test
        // checks.
        console_ = dynamic_cast<DebugCmp::ConsoleWin*>(
            std::dynamic_pointer_cast<DebugCmp::FileNode>(cmp_->mDir->ns[0])->val.get());
    }
    // The player goes first, while the fake clock and the hooks are still installed, so whatever
    // runs on its destruction still finds them.
    void TearDown() override {
        player_.reset();
        DebugCmp::SetHooks({});
        Gui::Reset();
        corelib::Clock::Install(nullptr);
    }
    // Clearing first makes the element queries describe this pass alone. Scripted input survives
    // it, since tests queue that input before calling Frame.
    void Frame() {
        Gui::Clear();
        player_->Frame(0.02f);
    }
    // The first frame lets the component learn the screen size, without which no open button is
    // drawn; the second delivers the click. A failed assertion here leaves only this helper, not
    // the calling test.
    void Open() {
        Frame();
        Gui::ScriptClick(kOpen);
        Frame();
        ASSERT_TRUE(cmp_->mIsOpen);
    }
    // Captions come back in drawing order. The console's four switches come first, then one toggle
    // with an empty caption for each listed entry.
    std::vector<std::string> Toggles() {
        std::vector<std::string> out;
        for (const auto& e : Gui::ElementsOf(Kind::Toggle)) out.push_back(e.text);
        return out;
    }

    std::shared_ptr<corelib::FakeClock> clock_;
    std::unique_ptr<torvex::Player> player_;
    torvex::Ref<DebugCmp> cmp_;
    DebugCmp::ConsoleWin* console_ = nullptr;
};

TEST_F(DebugWindowTest, TreeHoldsTheConsoleAndResourcePages) {
    EXPECT_EQ(cmp_->mDir->nm, kRoot);
    ASSERT_EQ(cmp_->mDir->ns.size(), 2u);
    EXPECT_EQ(cmp_->mDir->ns[0]->nm, kConsole);
    EXPECT_EQ(cmp_->mDir->ns[1]->nm, kRes);
    ASSERT_NE(console_, nullptr);
}

TEST_F(DebugWindowTest, ConsoleKeepsAtMostOneMoreThanItsCap) {
    // Every third message is a warning (2), the rest are logs (3). Of m0 to m1001 only m0 is
    // dropped, leaving 1001 entries: 333 warnings and 668 logs.
    for (int i = 0; i < 1002; ++i) console_->OnLogMessageReceived("m" + std::to_string(i), "", i % 3 == 0 ? 2 : 3);
    EXPECT_EQ(console_->mInfos.size(), 1001u);
    EXPECT_EQ(console_->mInfos.front()->condition, "m1");
    EXPECT_EQ(console_->mInfos.back()->condition, "m1001");
    // Recounting the queue shows that dropping m0, a warning, also lowered its counter; counters
    // that only grew would report 334 warnings.
    int32_t warnings = 0, logs = 0;
    for (const auto& info : console_->mInfos) (info->type == 2 ? warnings : logs)++;
    EXPECT_EQ(console_->mWarningQty, warnings);
    EXPECT_EQ(console_->mLogQty, logs);
    EXPECT_EQ(console_->mErrorQty, 0);
}

TEST_F(DebugWindowTest, ErrorsAssertsAndExceptionsFoldToErrorsInRed) {
    // These go through the engine's log rather than straight to the page, so the test also covers
    // the page's subscription. Exceptions and asserts are stored as type 0, the same as errors,
    // giving 3 errors from three different kinds.
    torvex::Log::Write(torvex::LogType::Exception, "boom", "at A");
    torvex::Log::Write(torvex::LogType::Assert, "assert", "");
    torvex::Log::Write(torvex::LogType::Error, "err", "");
    torvex::Log::Write(torvex::LogType::Warning, "warn", "");
    torvex::Log::Write(torvex::LogType::Log, "info", "");
    ASSERT_EQ(console_->mInfos.size(), 5u);
    EXPECT_EQ(console_->mErrorQty, 3);
    EXPECT_EQ(console_->mWarningQty, 1);
    EXPECT_EQ(console_->mLogQty, 1);
    EXPECT_EQ(console_->mInfos[0]->type, 0);
    EXPECT_EQ(console_->mInfos[1]->type, 0);
    // 1'700'000'000'123 ms is 22:13:20.123 UTC; the fake clock's offset is 0.
    EXPECT_EQ(DebugCmp::ConsoleWin::RichText(*console_->mInfos[0], false), "<color=#ff0000ff>[22:13:20.123] boom</color>");
    EXPECT_EQ(DebugCmp::ConsoleWin::RichText(*console_->mInfos[3], false), "<color=#ffff00ff>[22:13:20.123] warn</color>");
    EXPECT_EQ(DebugCmp::ConsoleWin::RichText(*console_->mInfos[4], false), "<color=#ffffffff>[22:13:20.123] info</color>");
    // The flag appends the stack after a newline, outside the colour tag, so only the message line
    // is coloured.
    EXPECT_EQ(DebugCmp::ConsoleWin::RichText(*console_->mInfos[0], true),
              "<color=#ff0000ff>[22:13:20.123] boom</color>\nat A");
    // Types 1 and 4 are passed here without being folded to 0 first, and must not move the error
    // count: it stays 3 rather than becoming 8 or 13.
    console_->SetInfoInc(1, 5);
    console_->SetInfoInc(4, 5);
    EXPECT_EQ(console_->mErrorQty, 3);
}

TEST_F(DebugWindowTest, ClosedWindowShowsTheOpenButtonOnceTheSizeIsKnown) {
    cmp_->OnGUI();  // before the first frame's size check
    EXPECT_TRUE(Gui::Elements().empty());
    Frame();
    auto windows = Gui::ElementsOf(Kind::Window);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].id, 0);
    EXPECT_EQ(windows[0].text, kRoot);
    EXPECT_EQ(windows[0].rect.x, 30);
    EXPECT_EQ(windows[0].rect.width, 60);
    auto buttons = Gui::ElementsOf(Kind::Button);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].text, kOpen);
    EXPECT_EQ(buttons[0].width, 100);
    EXPECT_EQ(buttons[0].height, 40);
    // The layout's rectangle is kept.
    Gui::ScriptWindowRect(0, torvex::Rect(200, 100, 60, 60));
    // This pass hands the scripted rectangle back to the component, which stores it in mIconRect.
    // The following pass draws from the stored value, so x 200 shows in the recorded window only
    // then.
    Frame();
    EXPECT_EQ(cmp_->mIconRect.x, 200);
    Frame();
    EXPECT_EQ(Gui::ElementsOf(Kind::Window)[0].rect.x, 200);
}

TEST_F(DebugWindowTest, WindowRectanglesFollowTheDeviceOrientation) {
    // The expected sizes follow from a margin of 30 on both sides. A full side is the screen side
    // less 60, so 1080 gives 1020 and 1920 gives 1860; a halved side is half the screen less 30,
    // so 1920 gives 930. Landscape halves the width, upside down halves the height, and the other
    // orientations listed halve neither.
    struct {
        int w, h, orientation;
        float width, height;
    } cases[] = {
        {1920, 1080, 3, 930, 1020},  // landscape left
        {1920, 1080, 4, 930, 1020},  // landscape right
        {1080, 1920, 1, 1020, 1860},  // portrait
        {1080, 1920, 2, 1020, 930},   // upside down
        {1080, 1920, 5, 1020, 1860},  // face up
        {1080, 1920, 0, 1020, 1860},  // unknown
    };
    for (const auto& c : cases) {
        // The rectangle is worked out only when the screen size changes, so cases that share a
        // size would otherwise keep the previous result. The orientation is set before the second
        // frame, where the real size arrives.
        torvex::Screen::SetSize(c.w + 1, c.h);  // a new size makes the rule run again
        Frame();
        torvex::Screen::SetSize(c.w, c.h);
        torvex::Screen::SetDeviceOrientation(c.orientation);
        Frame();
        EXPECT_EQ(cmp_->mWidth, c.w);
        EXPECT_EQ(cmp_->mWinRect.x, 30);
        EXPECT_EQ(cmp_->mWinRect.y, 30);
        EXPECT_EQ(cmp_->mWinRect.width, c.width) << c.orientation;
        EXPECT_EQ(cmp_->mWinRect.height, c.height) << c.orientation;
    }
    // The same size keeps the rectangle even when the orientation changes.
    torvex::Screen::SetDeviceOrientation(3);
    Frame();
    EXPECT_EQ(cmp_->mWinRect.height, 1860);
}

TEST_F(DebugWindowTest, OpenWindowDrawsTheToolbarAndTheConsole) {
    // The orientation must be set before Open, since its first frame fixes the rectangle; setting
    // it afterwards at the same size would have no effect.
    torvex::Screen::SetDeviceOrientation(3);
    Open();
    Frame();
    auto windows = Gui::ElementsOf(Kind::Window);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].text, kRoot);
    EXPECT_EQ(windows[0].rect.width, 930);
    auto bars = Gui::ElementsOf(Kind::Toolbar);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].captions, (std::vector<std::string>{kConsole, kRes}));
    EXPECT_EQ(bars[0].height, 30);
    auto buttons = Gui::ElementsOf(Kind::Button);
    // The root's close button is drawn before the page's own buttons, so index 0 is the window's
    // and index 1 the console's. The lower bound leaves the page free to draw more.
    ASSERT_GE(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].text, kClose);
    EXPECT_EQ(buttons[0].width, 30);
    EXPECT_EQ(buttons[1].text, "Clear");
    EXPECT_EQ(Toggles(), (std::vector<std::string>{kKeep, "Log 0", "Warning 0", "Error 0"}));
    EXPECT_EQ(Gui::ElementsOf(Kind::BeginVertical)[0].text, "box");

    Gui::ScriptClick(kClose);
    Frame();
    EXPECT_FALSE(cmp_->mIsOpen);
}

TEST_F(DebugWindowTest, KeepNewestPinsTheScrollUntilSwitchedOff) {
    Open();
    console_->OnLogMessageReceived("a", "", 3);
    Frame();
    EXPECT_EQ(Gui::ElementsOf(Kind::BeginScrollView)[0].scroll.y, Gui::kScrollEnd);
    // The first frame takes the user's scroll and the second shows what the page made of it: back
    // at the end, although no new message came in.
    Gui::ScriptScroll(torvex::Vec2(0, 40));  // the user scrolls: pinned again next pass
    Frame();
    Frame();
    EXPECT_EQ(Gui::ElementsOf(Kind::BeginScrollView)[0].scroll.y, Gui::kScrollEnd);

    // The switch takes effect in this frame, so the scroll scripted after it is the first one the
    // page keeps.
    Gui::ScriptToggle(kKeep, false);
    Frame();
    EXPECT_FALSE(console_->mIsLockConScroll);
    Gui::ScriptScroll(torvex::Vec2(0, 50));
    Frame();
    // A new message is what would pull a pinned view to the end; with the switch off, the offset
    // stays at 50.
    console_->OnLogMessageReceived("b", "", 3);
    Frame();
    EXPECT_EQ(Gui::ElementsOf(Kind::BeginScrollView)[0].scroll.y, 50);
}

TEST_F(DebugWindowTest, SwitchedOffKindsAreHiddenButStillCounted) {
    Open();
    console_->OnLogMessageReceived("w1", "", 2);
    console_->OnLogMessageReceived("l1", "", 3);
    // The switch's caption carries the live count, so it reads "Warning 1" only once w1 has
    // arrived. Scripting it before that message would need "Warning 0".
    Gui::ScriptToggle("Warning 1", false);
    Frame();
    console_->OnLogMessageReceived("w2", "", 2);
    Frame();
    EXPECT_FALSE(console_->mHasWarningInfo);
    // Index 2 is the warning switch, after keep-newest and Log. The count reaches 2 although w2
    // arrived while warnings were hidden, because the filter acts on drawing and not on the queue.
    EXPECT_EQ(Toggles()[2], "Warning 2");
    auto labels = Gui::Labels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_NE(labels[0].find("l1"), std::string::npos);
}

TEST_F(DebugWindowTest, SelectingShowsTheStackAndDroppingClearsTheSelection) {
    Open();
    // With a cap of 2 the queue still holds three entries: the third message is kept, and the
    // fourth pushes out the first.
    console_->mMaxQty = 2;
    console_->OnLogMessageReceived("first", "stack-1", 3);
    console_->OnLogMessageReceived("second", "stack-2", 3);
    Gui::ScriptToggle("", true);  // the first entry's selection toggle
    Frame();
    ASSERT_EQ(console_->mSltInfo, console_->mInfos[0]);
    Frame();
    auto labels = Gui::Labels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_NE(labels[0].find("</color>\nstack-1"), std::string::npos);
    EXPECT_EQ(labels[1].find("stack-2"), std::string::npos);
    // Indices 0 to 3 are the console's switches, so row 4 belongs to the first entry, the selected
    // one.
    auto rows = Gui::ElementsOf(Kind::Toggle);
    EXPECT_TRUE(rows[4].value);
    EXPECT_EQ(rows[4].width, 20);
    console_->OnLogMessageReceived("third", "", 3);
    EXPECT_EQ(console_->mInfos.size(), 3u);
    // The dropped entry was the selected one, so the selection must go with it, or the page would
    // keep an entry that is no longer in the queue. One log in and one out leaves the count at 3.
    console_->OnLogMessageReceived("fourth", "", 3);  // drops "first"
    EXPECT_EQ(console_->mSltInfo, nullptr);
    EXPECT_EQ(console_->mLogQty, 3);

    Gui::ScriptClick("Clear");
    Frame();
    EXPECT_TRUE(console_->mInfos.empty());
    EXPECT_EQ(console_->mLogQty, 0);
}

TEST_F(DebugWindowTest, ResourcePageListsOnRefreshAndForcesAFullRelease) {
    std::vector<int32_t> releases;
    DebugCmp::Hooks hooks;
    hooks.getAvailableAssets = [] {
        return std::vector<DebugCmp::ResWin::Entry>{{"ui/main", nullptr}, {"fx/hit", nullptr}};
    };
    // The hook records the level it is given, which lets the test check the argument without
    // releasing anything.
    hooks.releaseAsset = [&](int32_t level) { releases.push_back(level); };
    DebugCmp::SetHooks(hooks);
    Open();
    Gui::ScriptToolbar(kRes);
    Frame();
    // The toolbar choice is stored in the same pass as the click, but the page is checked after
    // one more frame, when it has been drawn.
    EXPECT_EQ(cmp_->mDir->idx, 1);
    Frame();
    EXPECT_TRUE(Gui::Labels().empty());  // nothing until refreshed
    Gui::ScriptClick(kRefresh);
    Frame();
    Frame();
    // An entry takes two labels, its zero-based index and then its name, so two entries give four
    // labels.
    EXPECT_EQ(Gui::Labels(), (std::vector<std::string>{"0", "ui/main", "1", "fx/hit"}));
    EXPECT_EQ(Gui::ElementsOf(Kind::Label)[0].width, 240);
    Gui::ScriptClick("Release Asset");
    Frame();
    EXPECT_EQ(releases, std::vector<int32_t>{100});
}

TEST_F(DebugWindowTest, PagesAddedUnderPaths) {
    test::LogCapture log;
    struct Page : DebugCmp::DebugWin {
        void Draw() override { Gui::Label("page"); }
    };
    auto& root = *cmp_->mDir;
    // Four additions are refused, with one logged error apiece and no change to the tree: a name
    // already taken, an empty path, a null page, and a path that goes through a page as if it were
    // a directory.
    root.AddFileNode(kConsole, std::make_shared<Page>());
    root.AddFileNode("", std::make_shared<Page>());
    root.AddFileNode("x", nullptr);
    root.AddFileNode(kConsole + "/deeper", std::make_shared<Page>());
    EXPECT_EQ(log.Messages(torvex::LogType::Error), std::vector<std::string>(4, "error"));
    EXPECT_EQ(root.ns.size(), 2u);

    // The missing directory "a" is created on the way and appended after the two built-in pages,
    // hence index 2. Adding "a/c" later reuses it instead of making a second "a".
    root.AddFileNode("a/b", std::make_shared<Page>());
    ASSERT_EQ(root.ns.size(), 3u);
    auto dir = std::dynamic_pointer_cast<DebugCmp::DirNode>(root.ns[2]);
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(dir->nm, "a");
    ASSERT_EQ(dir->ns.size(), 1u);
    EXPECT_EQ(dir->ns[0]->nm, "b");
    EXPECT_NE(std::dynamic_pointer_cast<DebugCmp::FileNode>(dir->ns[0]), nullptr);
    root.AddFileNode("a/c", std::make_shared<Page>());
    EXPECT_EQ(dir->ns.size(), 2u);

    // Nested directories show one toolbar row per level.
    Open();
    Gui::ScriptToolbar("a");
    Frame();
    Frame();
    auto bars = Gui::ElementsOf(Kind::Toolbar);
    // The root row and the row of "a" are both drawn, but a single label shows that only one of
    // the two pages under "a" was.
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[1].captions, (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(Gui::Labels(), std::vector<std::string>{"page"});
    EXPECT_EQ(Gui::ElementsOf(Kind::Button)[0].text, kClose);
    EXPECT_EQ(Gui::ElementsOf(Kind::Button).size(), 1u);  // no close button below the root
}

TEST_F(DebugWindowTest, ConsoleDetachesWhenReleased) {
    size_t before = torvex::Log::mainThreadMessage().Count();
    // Destroying the scene object must remove exactly one log handler. One left behind would go on
    // being called for a page that is gone.
    torvex::DestroyImmediate(cmp_->sceneObject());
    EXPECT_EQ(torvex::Log::mainThreadMessage().Count(), before - 1);
}

}  // namespace
}  // namespace vask
