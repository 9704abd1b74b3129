// Window buttons and link buttons: the operations a click sends, the refresh cool-down on the
// player's clock, the URL opener, "Win.Open" with the parsed parameter and DoString's chunk name.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "lua_host/LuaHostTestUtil.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/UrlOpener.h"
#include "platform/engine/ui/EventSystem.h"
#include "support/LuaTestSupport.h"
#include "support/SteppedPlayer.h"
#include "ui_input/LuaFixture.h"
#include "ui_input/WindowScripts.h"
#include "ui_input/LuaWin.h"
#include "ui_input/UiInputLibrary.h"
#include "ui_widgets/UiWidgetsLibrary.h"
#include "ui_input/WinButtons.h"

namespace vask {
namespace {

using torvex::SceneObject;

// Replaces the cool-down hook with a counter, so a test can tell a refresh that started a
// cool-down from one that ran without it.
class CountingWinButton : public WinButton {
public:
    void OnRefreshCD() override { ++cooldowns; }
    int cooldowns = 0;
};


class WinButtonTest : public ::testing::Test {
protected:
    void SetUp() override { lua_.Run(test::kWindowScripts, "setup"); }
    void Run(const std::string& chunk) { lua_.Run(chunk, "winbuttons"); }
    // The value travels through the Lua global __r, which each call overwrites. Because of
    // tostring, nil arrives as "nil" and a boolean as "true" or "false", so results are compared
    // as text.
    std::string Eval(const std::string& expr) {
        Run("__r = tostring(" + expr + ")");
        return testsupport::GlobalString(lua_.L(), "__r");
    }
    // Returns the operations noted so far, joined by "|", and empties the record, so each check
    // sees just what happened since the one before.
    std::string Take() { return Eval("take()"); }
    // Publishes the new component under a Lua global, so chunks and C++ work on the same instance.
    // lua_setglobal pops what PushObject pushed, which keeps the stack level.
    template <class T>
    T* Make(const char* global, const char* objName) {
        T* c = SceneObject::Create(objName)->AddComponent<T>().Get();
        luart::PushObject(lua_.L(), c);
        lua_setglobal(lua_.L(), global);
        return c;
    }
    // Goes through the event system instead of calling OnClick, so the button's handling of
    // pointer events is covered too.
    void Click(SceneObject* o) {
        auto data = std::make_shared<torvex::PointerEventData>();
        data->button = torvex::PointerButton::Right;  // any button clicks
        torvex::ExecuteEvents::Execute(o, *data, torvex::EventTriggerType::PointerClick);
    }

    // Declared before lua_ and therefore destroyed after it: the player is still there while the
    // Lua state goes down.
    vask::test::SteppedPlayer sp_;
    vask::test::UiInputLua lua_;
};

TEST_F(WinButtonTest, EachActionSendsItsOperation) {
    LuaWin* w = Make<LuaWin>("w", "win");
    Run("w.luaTable = Script({'Exit', 'Return', 'Refresh', 'Help', 'Enter'})");
    auto* b = Make<CountingWinButton>("b", "btn");
    b->mWin = torvex::Ref<torvex::ScriptComponent>(w);
    struct Case {
        WinButton::Action action;
        const char* calls;
    };
    // The table has a function for each operation, so an empty result for None and for the cast
    // value 9 means that nothing was sent, not that the function was missing.
    for (const Case c : {Case{WinButton::Action::Close, "Exit"}, Case{WinButton::Action::Return, "Return"},
                         Case{WinButton::Action::Refresh, "Refresh"}, Case{WinButton::Action::Help, "Help"},
                         Case{WinButton::Action::None, ""}, Case{static_cast<WinButton::Action>(9), ""}}) {
        b->mAction = c.action;
        Click(b->sceneObject());
        EXPECT_EQ(Take(), c.calls) << static_cast<int>(c.action);
    }
    // Refresh was sent once in the loop, yet the hook did not run, because mRefreshCd was left at
    // its default.
    EXPECT_EQ(b->cooldowns, 0) << "no cool-down set";
    // Return without a table function "Return" closes.
    Run("w.luaTable = Script({'Exit'})");
    b->mAction = WinButton::Action::Return;
    b->OnClick();
    EXPECT_EQ(Take(), "Exit");
}

TEST_F(WinButtonTest, RefreshCoolDownFollowsThePlayersClock) {
    Make<LuaWin>("w", "win");
    Run("w.luaTable = Script({'Refresh'})");
    auto* b = Make<CountingWinButton>("b", "btn");
    Run("b.win = w b.action = WinButton.Action.Refresh b.refreshCd = 2");
    sp_.Frame(0.1f);
    b->OnClick();
    // Five frames of 0.1 s put the second click inside the 2 s cool-down. It is dropped whole: one
    // Refresh is noted and the hook has run once.
    sp_.Frames(5, 0.1f);  // 0.5 s later
    b->OnClick();
    EXPECT_EQ(Take(), "Refresh");
    EXPECT_EQ(b->cooldowns, 1);
    // With 15 frames the click would land on the 2 s boundary itself, where the rounding of summed
    // 0.1f steps could decide the outcome.
    sp_.Frames(16, 0.1f);  // 2.1 s after the first
    b->OnClick();
    EXPECT_EQ(Take(), "Refresh");
    EXPECT_EQ(b->cooldowns, 2);

    // A cool-down of zero takes effect at once, although the click just before started one of 2 s.
    // Three clicks within one frame all pass, and the hook count stays at 2.
    Run("b.refreshCd = 0");
    for (int i = 0; i < 3; ++i) b->OnClick();
    EXPECT_EQ(Take(), "Refresh|Refresh|Refresh");
    EXPECT_EQ(b->cooldowns, 2);
    EXPECT_EQ(Eval("b.refreshCd .. ' ' .. tostring(b.action == WinButton.Action.Refresh)"), "0 true");
}

TEST_F(WinButtonTest, ATargetThatIsNoWindowDoesNothing) {
    // A script component that is not a LuaWin. Its table does have Refresh and Exit, so a button
    // that called it regardless would show up in Take.
    auto* cmp = Make<LuaCmp>("c", "plain");
    Run("c.luaTable = Script({'Refresh', 'Exit'})");
    auto* b = Make<CountingWinButton>("b", "btn");
    Run("b.win = c");
    // The Lua getter filters by type while the field does not: b.win reads nil, but mWin still
    // refers to the component.
    EXPECT_EQ(Eval("b.win"), "nil") << "kept, but read as no window";
    EXPECT_EQ(b->mWin.Get(), cmp);
    b->mAction = WinButton::Action::Refresh;
    b->mRefreshCd = 2.0f;
    b->OnClick();
    b->mAction = WinButton::Action::Close;
    b->OnClick();
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(b->cooldowns, 1) << "the cool-down is taken before the target is looked at";
    // Not a script component: stored as none. A destroyed window: nothing.
    Run("b.win = b.transform");
    EXPECT_FALSE(b->mWin);
    LuaWin* w = Make<LuaWin>("w", "win");
    // The action is still Close from above, so a live window would answer the click with Exit.
    Run("w.luaTable = Script({'Exit'}) b.win = w");
    EXPECT_EQ(Eval("b.win == w"), "true");
    // Destroyed at once, so the button's reference is already dead when the click comes.
    torvex::DestroyImmediate(w->sceneObject());
    b->OnClick();
    EXPECT_EQ(Take(), "");
}

TEST(AnnoButtonParse, IntegersAndNumbers) {
    struct IntCase {
        const char* text;
        std::optional<int32_t> value;
    };
    // Blanks around the number and a leading sign are accepted; fractions and group commas are
    // not. 2147483648 is one above the int32 maximum and gives no value instead of wrapping, while
    // -2147483648 still fits.
    for (const IntCase c : {IntCase{"12", 12}, IntCase{" -7 ", -7}, IntCase{"+3", 3}, IntCase{"2147483647", 2147483647},
                            IntCase{"-2147483648", INT32_MIN}, IntCase{"2147483648", std::nullopt},
                            IntCase{"1.5", std::nullopt}, IntCase{"1,234", std::nullopt}, IntCase{"abc", std::nullopt},
                            IntCase{"-", std::nullopt}, IntCase{" ", std::nullopt}})
        EXPECT_EQ(AnnoButton::ParseInt(c.text), c.value) << c.text;
    struct NumCase {
        const char* text;
        std::optional<double> value;
    };
    // Unlike ParseInt this accepts a comma after a digit, so "1,234.5" gives 1234.5, but ",5"
    // fails. An exponent needs digits, and 1e999, too large for a double, gives no value instead
    // of infinity. The expected values are exact in binary, so comparing with EXPECT_EQ is sound.
    for (const NumCase c : {NumCase{"12", 12.0}, NumCase{"1,234.5", 1234.5}, NumCase{" -0.5e2 ", -50.0},
                            NumCase{".25", 0.25}, NumCase{"abc", std::nullopt}, NumCase{"1e", std::nullopt},
                            NumCase{",5", std::nullopt}, NumCase{"inf", std::nullopt}, NumCase{"nan", std::nullopt},
                            NumCase{"0x10", std::nullopt}, NumCase{"1e999", std::nullopt}, NumCase{"", std::nullopt}})
        EXPECT_EQ(AnnoButton::ParseNumber(c.text), c.value) << c.text;
}

// With a started host: "Win.Open" and DoString reach the scripts.
class LuaAnnoButtonTest : public test::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        LuaComponentsLibrary::Register();
        UiWidgetsLibrary::Register();  // it declares the grid's hook that this library fills
        UiInputLibrary::Register();
        // The list of opened addresses outlives a test, so it is cleared on both sides; the size
        // checks below count from zero.
        torvex::UrlOpener::Reset();
    }
    void TearDown() override {
        torvex::UrlOpener::Reset();
        HostTest::TearDown();
    }
    LuaAnnoButton* MakeButton(AnnoButton::Option option, const std::string& function, const std::string& param) {
        auto* b = SceneObject::Create("anno")->AddComponent<LuaAnnoButton>().Get();
        b->option = option;
        b->function = function;
        b->param = param;
        return b;
    }
};

constexpr const char* kEntry = R"lua(
opened = {}
Win = {}
function Win.Open(name, ...)
    local n = select("#", ...)
    local v = ...
    opened[#opened + 1] = name .. ":" .. n .. ":" .. type(v) .. ":" .. tostring(v)
    if name == "broken" then error("open broke") end
end
LUA_M.DoString = function(chunk, name) opened[#opened + 1] = "do:" .. chunk .. ":" .. name end
)lua";

TEST_F(LuaAnnoButtonTest, OpenWinPassesTheParameterAsANumberOrAText) {
    StartHost(kEntry);
    struct Case {
        const char* param;
        const char* seen;
    };
    // The parameter becomes a number when it parses as one, otherwise it stays text. An empty one
    // is left out of the call, hence the count 0.
    for (const Case c : {Case{"12", "w:1:number:12"}, Case{"1,234.5", "w:1:number:1234.5"},
                         Case{"abc", "w:1:string:abc"}, Case{"", "w:0:nil:nil"}}) {
        Run("opened = {}");
        MakeButton(AnnoButton::Option::OpenWin, "w", c.param)->OnClick();
        EXPECT_EQ(Eval("table.concat(opened, ',')"), c.seen) << c.param;
    }
    // Taken before the raising call, to show that neither the error path nor the two "not find"
    // paths leave values on the Lua stack.
    const int top = lua_gettop(S().L());
    try {
        MakeButton(AnnoButton::Option::OpenWin, "broken", "")->OnClick();
        FAIL() << "no exception";
    } catch (const luart::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("open broke"), std::string::npos) << e.what();
    }
    EXPECT_EQ(lua_gettop(S().L()), top);
    Run("Win = nil");
    MakeButton(AnnoButton::Option::OpenWin, "w", "1")->OnClick();
    EXPECT_EQ(log->CountContaining("AnnoButton.OpenAnno : Win.Open not find"), 1u);
    // An Open that is not a function is reported like a missing one. The log is not cleared
    // between the cases, so the count goes from 1 to 2.
    Run("Win = { Open = 3 }");
    MakeButton(AnnoButton::Option::OpenWin, "w", "1")->OnClick();
    EXPECT_EQ(log->CountContaining("AnnoButton.OpenAnno : Win.Open not find"), 2u);
    EXPECT_EQ(lua_gettop(S().L()), top);
}

TEST_F(LuaAnnoButtonTest, DoScriptNamesTheChunkAndUrlsGoToTheOpener) {
    StartHost(kEntry);
    // For DoScript, function holds the chunk's text and param its name; an empty param gives the
    // name "AnnoButton".
    MakeButton(AnnoButton::Option::DoScript, "x = 1", "")->OnClick();
    MakeButton(AnnoButton::Option::DoScript, "y = 2", "mine")->OnClick();
    EXPECT_EQ(Eval("table.concat(opened, ',')"), "do:x = 1:AnnoButton,do:y = 2:mine");
    MakeButton(AnnoButton::Option::OpenURL, "https://example.org/news", "")->OnClick();
    ASSERT_EQ(torvex::UrlOpener::opened().size(), 1u);
    EXPECT_EQ(torvex::UrlOpener::opened()[0], "https://example.org/news");

    // An empty function does nothing, whatever the option; so does a plain AnnoButton's OpenWin.
    Run("opened = {}");
    // param is filled in each case, so it is the empty function alone that stops the click.
    for (auto option : {AnnoButton::Option::None, AnnoButton::Option::OpenURL, AnnoButton::Option::OpenWin,
                        AnnoButton::Option::DoScript, static_cast<AnnoButton::Option>(7)})
        MakeButton(option, "", "p")->OnClick();
    auto* plain = SceneObject::Create("plain")->AddComponent<AnnoButton>().Get();
    plain->option = AnnoButton::Option::OpenWin;
    plain->function = "w";
    plain->param = "3";
    auto data = std::make_shared<torvex::PointerEventData>();
    torvex::ExecuteEvents::Execute(plain->sceneObject(), *data, torvex::EventTriggerType::PointerClick);
    // The plain button ignores DoScript as well; running scripts takes the Lua subclass.
    plain->option = AnnoButton::Option::DoScript;
    plain->OnClick();
    EXPECT_EQ(Eval("#opened"), "0");
    EXPECT_EQ(torvex::UrlOpener::opened().size(), 1u);
}

TEST_F(LuaAnnoButtonTest, WithoutAMainStateNothingHappens) {
    // StartHost is not called in this test, so there is no main state. The click then returns
    // before the lookup of Win.Open, which is why not even the "not find" message is logged.
    MakeButton(AnnoButton::Option::OpenWin, "w", "1")->OnClick();
    MakeButton(AnnoButton::Option::DoScript, "x = 1", "")->OnClick();
    EXPECT_EQ(log->CountContaining("Win.Open not find"), 0u);
}

}  // namespace
}  // namespace vask
