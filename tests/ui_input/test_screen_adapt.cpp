// Screen layout adaptation: letterbox margins, edge mapping, safe-area margins, the portrait
// and landscape layouts, and the animated change, on the settable screen with stepped time.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/ScreenEvent.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/Object.h"
#include "platform/engine/assets/ObjectTemplate.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "support/SteppedPlayer.h"
#include "ui_input/ScreenAdapt.h"

namespace vask {
namespace {

using torvex::RectTransform;
using torvex::Ref;
using torvex::SceneObject;
using torvex::Screen;
using torvex::Vec2;
using Fit = BaseUIAdapt::Fit;
using SA = BaseUIAdapt::SafeArea;

// Four of these steps make the 0.2 s animation, so one frame is a quarter of it and two frames are
// half.
constexpr float kDt = 0.05f;

// A scoped enum has no built-in |, so the flags are joined as integers and cast back.
SA operator|(SA a, SA b) { return static_cast<SA>(static_cast<int>(a) | static_cast<int>(b)); }

// Anchors are fractions of the parent and offsets are pixels from those anchors. The four together
// fix a panel's edges whatever its pivot, which makes layouts comparable.
struct Box {
    Vec2 anMin, anMax, ofMin, ofMax;
};

Box BoxOf(const RectTransform* rt) { return {rt->anchorMin(), rt->anchorMax(), rt->offsetMin(), rt->offsetMax()}; }

// Compares the eight numbers one by one, so a failure names the panel, the corner and the axis.
// The same tolerance serves both fractions and pixels.
void ExpectBox(const RectTransform* rt, const Box& b, const char* what) {
    const Box g = BoxOf(rt);
    const Vec2 got[4] = {g.anMin, g.anMax, g.ofMin, g.ofMax};
    const Vec2 want[4] = {b.anMin, b.anMax, b.ofMin, b.ofMax};
    const char* names[4] = {"anchorMin", "anchorMax", "offsetMin", "offsetMax"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-3) << what << " " << names[i] << ".x";
        EXPECT_NEAR(got[i].y, want[i].y, 1e-3) << what << " " << names[i] << ".y";
    }
}

// The box `f` of the way from `a` to `b`.
Box Mix(const Box& a, const Box& b, float f) {
    // Plain interpolation on each axis, with no clamp: an offset going from -300 to 0 at f = 0.5
    // gives -150.
    auto l = [f](Vec2 p, Vec2 q) { return Vec2{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f}; };
    return {l(a.anMin, b.anMin), l(a.anMax, b.anMax), l(a.ofMin, b.ofMin), l(a.ofMax, b.ofMax)};
}

class AdaptTest : public ::testing::Test {
protected:
    // Margins, screen events and the screen are static, so they are reset before each test as well
    // as after it.
    void SetUp() override { ResetAll(); }
    void TearDown() override {
        torvex::Time::SetTimeScale(1.0f);
        ResetAll();
    }
    static void ResetAll() {
        BaseUIAdapt::ResetForTest();
        ScreenEvent::ResetForTest();
        Screen::Reset();
    }

    // Screen size, orientation and safe area (pixels; the whole screen when empty), then a frame.
    void Turn(int w, int h, int o, std::optional<torvex::Rect> safe = std::nullopt) {
        // Size, orientation and safe area are all set before the one frame, so the layout code
        // sees them as a single change. That frame also moves the clock by 0.05 s, which counts
        // towards an animation it starts.
        Screen::SetSize(w, h);
        Screen::SetOrientation(o);
        if (safe)
            Screen::SetSafeArea(*safe);
        else
            Screen::ClearSafeArea();
        sp_.Frame(kDt);
    }

    // A screen root with the named panels (rect transforms, 100 x 100, anchored in the middle);
    // `setup` sets the styles before the component is first enabled.
    template <typename F>
    Ref<UIAdapt> MakeScreen(std::initializer_list<const char*> panels, F setup) {
        root_ = SceneObject::Create("screen");
        root_->AddComponent<RectTransform>();
        // Inactive while it is being built: the component lays out when it is enabled, and by then
        // the panels and their styles must be there.
        root_->SetActive(false);
        for (const char* name : panels) {
            auto child = SceneObject::Create(name);
            child->AddComponent<RectTransform>();
            child->transform()->SetParent(root_->transform(), false);
        }
        auto ui = root_->AddComponent<UIAdapt>();
        // The callback runs with the panels already attached, so it can size them as well as set
        // styles. Activating the root afterwards triggers the first layout.
        setup(*ui);
        root_->SetActive(true);
        return ui;
    }
    // Gives null for a name that isn't there. The cast is unchecked and holds because the panels
    // asked for were given a RectTransform.
    RectTransform* Panel(const char* name) {
        auto* t = root_->transform()->FindChild(name);
        return t ? static_cast<RectTransform*>(t) : nullptr;
    }

    vask::test::SteppedPlayer sp_;
    // Declared after the player, so it is released before the player goes.
    Ref<SceneObject> root_;
};

// The Part's portrait screen: top 100, tab 120, opt 80 high, show filling the rest.
void PhoneStyles(UIAdapt& ui) {
    // The two numbers are the portrait and the landscape height. Two panels differ: the tab keeps
    // its 120 in landscape although its second number is 0, and for the options the second number,
    // 300, is the width of their landscape column.
    ui.mTopStyle = {Fit::Unidirection, SA::None, 100.0f, 60.0f};
    ui.mTabStyle = {Fit::Unidirection, SA::None, 120.0f, 0.0f};
    ui.mOptStyle = {Fit::Unidirection, SA::None, 80.0f, 300.0f};
    ui.mShowStyle = {Fit::Bidirection, SA::None, 0.0f, 0.0f};
    ui.mRootStyle = {Fit::Fixed, SA::None, 1600.0f, 900.0f};
}

// The bottom offset of 200 is the tab's 120 plus the options' 80; the top offset is the bar's 100.
const Box kPortraitShow{{0, 0}, {1, 1}, {0, 200}, {0, -100}};
// The right side gives up the 300 of the options column and the top the 60 of the bar. The bottom
// offset is 0, so the tab takes nothing off here.
const Box kLandscapeShow{{0, 0}, {1, 1}, {0, 0}, {-300, -60}};

TEST_F(AdaptTest, LetterboxMarginsFollowTheScreenRatio) {
    // The ratio is the long side over the short one, whichever way up, and each margin is half of
    // what is left over. For 1024 x 768, 1.333 / 1.778 = 0.75, so 0.125 at each side; for 2000 x
    // 1000, 1.778 / 2 = 0.889, so 0.0556 at top and bottom.
    struct Case {
        int w, h;
        Vec2 edge;
    } cases[] = {
        {1024, 768, {0.125f, 0.0f}},   // squarer than 16:9: side margins
        {768, 1024, {0.125f, 0.0f}},   // the same screen upright
        {2000, 1000, {0.0f, 0.0556f}}, // longer: top and bottom margins
        {1920, 1080, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // Margins are worked out at first use, so each case needs a fresh class and has to set its
        // size before BaseRatio is called.
        ResetAll();
        Screen::SetSize(c.w, c.h);
        EXPECT_FLOAT_EQ(BaseUIAdapt::BaseRatio(), 16.0f / 9.0f);
        // Taken at the class's first use, so a screen that never changes has its margins too.
        EXPECT_NEAR(BaseUIAdapt::_BaseEdge.x, c.edge.x, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR(BaseUIAdapt::_BaseEdge.y, c.edge.y, 1e-4) << c.w << "x" << c.h;
    }

    ResetAll();
    Screen::SetSize(1280, 720);
    // This call puts the class to use while the screen is 16:9, so the margins start at 0 and the
    // change below has to come in through the frame.
    BaseUIAdapt::BaseRatio();
    Turn(1024, 768, 3);
    EXPECT_NEAR(BaseUIAdapt::_BaseEdge.x, 0.125f, 1e-5);
    Turn(1280, 720, 3);  // exactly the base ratio: no margins left over from 4:3
    EXPECT_EQ(BaseUIAdapt::_BaseEdge.x, 0.0f);
    EXPECT_EQ(BaseUIAdapt::_BaseEdge.y, 0.0f);

    Turn(2000, 1000, 3);
    // A new base ratio takes effect at once, with no frame between: 1.5 / 2 = 0.75 gives 0.125,
    // and a base of 2 matches the screen and leaves no margin.
    BaseUIAdapt::SetBaseRatio(1.5f);
    EXPECT_NEAR(BaseUIAdapt::_BaseEdge.y, 0.125f, 1e-5);
    BaseUIAdapt::SetBaseRatio(2.0f);
    EXPECT_EQ(BaseUIAdapt::_BaseEdge.y, 0.0f);
}

TEST(AdaptEdges, TransEdgeMapsScreenEdgesToDeviceEdges) {
    const int T = 2, B = 4, L = 8, R = 16;
    // Each row is a screen edge, each column an orientation from 1 to 4. Orientation 1 maps every
    // edge to itself, 2 swaps opposites, and 3 and 4 are the quarter turns: at 3 the top of the
    // screen is the device's right edge.
    struct Row {
        int s;
        int byOrientation[4];
    } rows[] = {
        {T, {T, B, R, L}},
        {B, {B, T, L, R}},
        {L, {L, R, T, B}},
        {R, {R, L, B, T}},
    };
    for (const Row& r : rows) {
        for (int o = 1; o <= 4; ++o) EXPECT_EQ(BaseUIAdapt::TransEdge(r.s, o), r.byOrientation[o - 1]) << r.s << " " << o;
        // Orientations outside 1 to 4 have no mapping and give 0, which matches no edge flag.
        for (int o : {0, 5, 6, -1}) EXPECT_EQ(BaseUIAdapt::TransEdge(r.s, o), 0) << r.s << " " << o;
    }
    // Just the four single edges map. Zero, the Constrained bit 1, the combination 3 and the
    // unused 32 all give 0.
    for (int s : {0, 1, 3, 32}) EXPECT_EQ(BaseUIAdapt::TransEdge(s, 1), 0) << s;
}

TEST_F(AdaptTest, SafeEdgeFromFlagsSafeAreaAndLetterbox) {
    BaseUIAdapt::BaseRatio();
    // 2000 x 1000: letterbox top and bottom 0.0556; insets left 4 %, bottom 2 %, right 5 %, top 3 %.
    Turn(2000, 1000, 3, torvex::Rect{80, 20, 1820, 950});
    // Here cur holds the panel's flags, s the screen edge asked about and o the orientation. The
    // edge is first mapped to the device, and its inset counts if the panel has the flag for that
    // device edge. At orientation 3 the top maps to the right, so the flag Right gives 0.05 while
    // the flag Top gives 0. At 4 the left maps to the bottom, giving 0.02.
    struct Case {
        SA cur, s;
        int o;
        float want;
    } cases[] = {
        {SA::None, SA::Top, 1, 0.0f},
        {SA::Top, SA::Top, 1, 0.03f},
        {SA::Right, SA::Top, 3, 0.05f},  // the device's right edge lies at the top
        {SA::Top, SA::Top, 3, 0.0f},
        {SA::Left | SA::Bottom, SA::Left, 4, 0.02f},
        {SA::Constrained, SA::Top, 1, 0.0556f},
        {SA::Constrained, SA::Left, 1, 0.0f},
        {SA::Constrained | SA::Top, SA::Top, 1, 0.0556f},  // the larger of letterbox and inset
        {SA::Constrained | SA::Right, SA::Top, 3, 0.05f},
        {SA::Constrained, SA::Top, 5, 0.0f},
        {SA::Top | SA::Right, SA::Top, 0, 0.0f},
    };
    // The two cases with orientation 5 and 0 expect 0 whatever the flags, because the edge maps to
    // nothing there.
    for (const Case& c : cases)
        EXPECT_NEAR(BaseUIAdapt::GetSafeEdge(c.cur, c.s, c.o), c.want, 1e-4)
            << static_cast<int>(c.cur) << " " << static_cast<int>(c.s) << " " << c.o;
}

TEST_F(AdaptTest, ConstrainedTopBarOnAFourByThreePortrait) {
    Screen::SetSize(768, 1024);
    Screen::SetOrientation(1);
    // Margins go into the anchors and the bar's height into the offsets: 0.125 at each side leaves
    // 0.125 to 0.875, and the portrait height of 100 hangs down from the top. Enabling alone lays
    // it out, as no frame is stepped.
    MakeScreen({"pnl_top"}, [](UIAdapt& ui) { ui.mTopStyle = {Fit::Unidirection, SA::Constrained, 100.0f, 60.0f}; });
    ExpectBox(Panel("pnl_top"), {{0.125f, 1}, {0.875f, 1}, {0, -100}, {0, 0}}, "top");
}

TEST_F(AdaptTest, FixedPanelsKeepTheirSizeAndAreCentred) {
    Screen::SetOrientation(1);
    // The heights of 999 are there to be ignored: a fixed panel takes its size from its own rect,
    // so a 999 in any result would mean that the style was read.
    auto setup = [](UIAdapt& ui) {
        ui.mTopStyle = {Fit::Fixed, SA::None, 999.0f, 999.0f};
        ui.mTabStyle = {Fit::Fixed, SA::None, 999.0f, 999.0f};
        ui.mShowStyle = {Fit::Fixed, SA::None, 999.0f, 999.0f};
    };
    auto ui = MakeScreen({"pnl_top", "pnl_tab", "pnl_show"}, [&](UIAdapt& u) {
        setup(u);
        static_cast<RectTransform*>(u.transform()->FindChild("pnl_top"))->SetSizeDelta({300, 80});
        static_cast<RectTransform*>(u.transform()->FindChild("pnl_tab"))->SetSizeDelta({200, 60});
        static_cast<RectTransform*>(u.transform()->FindChild("pnl_show"))->SetSizeDelta({400, 500});
    });
    ExpectBox(Panel("pnl_top"), {{0.5f, 1}, {0.5f, 1}, {-150, -80}, {150, 0}}, "portrait top");
    ExpectBox(Panel("pnl_tab"), {{0.5f, 0}, {0.5f, 0}, {-100, 0}, {100, 60}}, "portrait tab");
    // The show panel hangs directly below the top bar: the bar is 80 high, so the panel runs from
    // -80 down to -80 - 500 = -580.
    ExpectBox(Panel("pnl_show"), {{0.5f, 1}, {0.5f, 1}, {-200, -580}, {200, -80}}, "portrait show");
    const struct {
        const char* name;
        Vec2 size;
    } sizes[] = {{"pnl_top", {300, 80}}, {"pnl_tab", {200, 60}}, {"pnl_show", {400, 500}}};
    for (const auto& p : sizes) {
        EXPECT_NEAR(Panel(p.name)->rect().width, p.size.x, 1e-3) << p.name;
        EXPECT_NEAR(Panel(p.name)->rect().height, p.size.y, 1e-3) << p.name;
    }

    // Called directly, without a turn of the screen or a frame; false asks for the layout at once.
    // The show panel then starts at x = 100, half of the tab's 200, and runs from -290 to 210
    // around a centre 40 below the middle.
    ui->OnScreenRotation(3, false);
    ExpectBox(Panel("pnl_top"), {{0.5f, 1}, {0.5f, 1}, {-150, -80}, {150, 0}}, "landscape top");
    ExpectBox(Panel("pnl_tab"), {{0.5f, 0}, {0.5f, 0}, {-100, 0}, {100, 60}}, "landscape tab");
    // Landscape show: its left edge at the tab's right edge, centred in the height below the top bar.
    ExpectBox(Panel("pnl_show"), {{0.5f, 0.5f}, {0.5f, 0.5f}, {100, (-80 - 500) / 2.0f}, {500, (-80 + 500) / 2.0f}},
              "landscape show");
}

TEST_F(AdaptTest, PortraitExampleAndItsLandscapeMirror) {
    Screen::SetOrientation(1);
    auto ui = MakeScreen({"pnl_top", "pnl_tab", "pnl_show", "pnl_opt", "pnl_root"}, PhoneStyles);
    ExpectBox(Panel("pnl_top"), {{0, 1}, {1, 1}, {0, -100}, {0, 0}}, "top");
    ExpectBox(Panel("pnl_tab"), {{0, 0}, {1, 0}, {0, 0}, {0, 120}}, "tab");
    // The options sit on the tab, from 120 to 120 + 80 = 200. Show begins where they end.
    ExpectBox(Panel("pnl_opt"), {{0, 0}, {1, 0}, {0, 120}, {0, 200}}, "opt");
    ExpectBox(Panel("pnl_show"), kPortraitShow, "show");
    ExpectBox(Panel("pnl_root"), {{0.5f, 0.5f}, {0.5f, 0.5f}, {-450, -800}, {450, 800}}, "root");

    // The root swaps its sides, 900 x 1600 to 1600 x 900, and the bar takes its landscape height
    // of 60.
    ui->OnScreenRotation(4, false);
    ExpectBox(Panel("pnl_top"), {{0, 1}, {1, 1}, {0, -60}, {0, 0}}, "landscape top");
    ExpectBox(Panel("pnl_tab"), {{0, 0}, {1, 0}, {0, 0}, {0, 120}}, "landscape tab");
    // The options become a 300 wide column at the right, above the tab.
    ExpectBox(Panel("pnl_opt"), {{1, 0}, {1, 0}, {-300, 120}, {0, 200}}, "landscape opt");
    ExpectBox(Panel("pnl_show"), kLandscapeShow, "landscape show");
    ExpectBox(Panel("pnl_root"), {{0.5f, 0.5f}, {0.5f, 0.5f}, {-800, -450}, {800, 450}}, "landscape root");
}

TEST_F(AdaptTest, AbsentPanelsReadAsZerosAndForeignChildrenAreLeftAlone) {
    Screen::SetOrientation(1);
    root_ = SceneObject::Create("screen");
    root_->AddComponent<RectTransform>();
    root_->SetActive(false);
    auto plain = SceneObject::Create("pnl_tab");  // not a rect transform: absent
    plain->transform()->SetParent(root_->transform(), false);
    auto show = SceneObject::Create("pnl_show");
    show->AddComponent<RectTransform>();
    show->transform()->SetParent(root_->transform(), false);
    auto ui = root_->AddComponent<UIAdapt>();
    // The styles still ask for a bar of 100, a tab of 120 and options of 80. None of it may be
    // taken off the show panel, because an absent panel counts as zero whatever its style says.
    PhoneStyles(*ui);
    root_->SetActive(true);
    // No top, tab or opt: show spans the whole screen.
    ExpectBox(Panel("pnl_show"), {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, "show");
    EXPECT_EQ(plain->transform()->localPosition().x, 0.0f);
}

TEST_F(AdaptTest, AutoRotationAndUnknownOrientationChangeNothing) {
    Screen::SetOrientation(1);
    auto ui = MakeScreen({"pnl_top", "pnl_tab", "pnl_show", "pnl_opt", "pnl_root"}, PhoneStyles);
    const char* names[] = {"pnl_top", "pnl_tab", "pnl_show", "pnl_opt", "pnl_root"};
    Box before[5];
    // Taken after the first layout, so the comparison is with a proper portrait layout and not
    // with the panels' starting boxes.
    for (int i = 0; i < 5; ++i) before[i] = BoxOf(Panel(names[i]));
    for (int o : {5, 0, 7}) {
        ui->OnScreenRotation(o, false);
        // The animated call is tried too, since it must not start a move towards a layout for an
        // orientation that has none.
        ui->OnScreenRotation(o, true);
        for (int i = 0; i < 5; ++i) ExpectBox(Panel(names[i]), before[i], names[i]);
    }
}

// Landscape at rest, then a turn to portrait that animates.
class AnimatedTest : public AdaptTest {
protected:
    void StartLandscape() {
        Screen::SetSize(2000, 1000);
        Screen::SetOrientation(3);
        ui_ = MakeScreen({"pnl_top", "pnl_tab", "pnl_show", "pnl_opt", "pnl_root"}, PhoneStyles);
        // Set after the screen is enabled, so the first layout lands at once. Set earlier, it
        // would animate from the template and the box recorded next would not be the landscape
        // one.
        ui_->animateSmoothly = true;
        from_ = BoxOf(Panel("pnl_show"));
        ExpectBox(Panel("pnl_show"), kLandscapeShow, "landscape");
    }
    Ref<UIAdapt> ui_;
    Box from_{};
};

TEST_F(AnimatedTest, EaseOutOverATwoTenthsSecondOfRealTime) {
    // The second pass stops scaled time. The same boxes at the same moments show that the
    // animation runs on real time.
    for (float scale : {1.0f, 0.0f}) {
        ResetAll();
        torvex::Time::SetTimeScale(scale);
        StartLandscape();
        Turn(1000, 2000, 1);  // the turn's own frame: 0.05 s
        // The root is not animated: it has its final size in the very frame of the turn, while the
        // other panels are still moving.
        ExpectBox(Panel("pnl_root"), {{0.5f, 0.5f}, {0.5f, 0.5f}, {-450, -800}, {450, 800}}, "root at once");
        sp_.Frame(kDt);  // 0.1 s
        // Progress is the elapsed share of 0.2 s raised to the power 0.3, which starts fast and
        // slows down. Half the time gives 0.81 of the way, so show's right offset has gone from
        // -300 to about -56.
        ExpectBox(Panel("pnl_show"), Mix(from_, kPortraitShow, std::pow(0.5f, 0.3f)), "show at 0.1 s");
        EXPECT_NEAR(std::pow(0.5f, 0.3f), 0.81f, 0.005f);
        sp_.Frames(2, kDt);  // 0.2 s: there
        ExpectBox(Panel("pnl_show"), kPortraitShow, "show at the end");
        ExpectBox(Panel("pnl_top"), {{0, 1}, {1, 1}, {0, -100}, {0, 0}}, "top at the end");
        // Further frames must not carry the panel past its end box.
        sp_.Frames(3, kDt);
        ExpectBox(Panel("pnl_show"), kPortraitShow, "show stays");
        root_.Reset();
    }
}

TEST_F(AnimatedTest, ATurnDuringATurnRestartsTheClock) {
    StartLandscape();
    Turn(1000, 2000, 1);
    Turn(2000, 1000, 4);  // 0.05 s into the first: back to landscape
    // The second turn starts from where the panel stood after 0.05 s of the first: a quarter of
    // the time, 0.25 to the power 0.3, is 0.66 of the way. The new turn is taken up before the old
    // tween moves again; otherwise the start would lie at 0.81.
    const Box mid = Mix(from_, kPortraitShow, std::pow(0.25f, 0.3f));
    // The second turn's own frame was its first 0.05 s, so this one brings it to half its time.
    sp_.Frame(kDt);  // 0.1 s into the second
    ExpectBox(Panel("pnl_show"), Mix(mid, kLandscapeShow, std::pow(0.5f, 0.3f)), "show");
}

TEST_F(AnimatedTest, DisablingMidwayJumpsToTheEnd) {
    StartLandscape();
    Turn(1000, 2000, 1);
    // Once disabled, the component gets no more frames to finish the move, so it has to put the
    // panels on their targets right here.
    ui_->SetEnabled(false);
    ExpectBox(Panel("pnl_show"), kPortraitShow, "show");
    ExpectBox(Panel("pnl_opt"), {{0, 0}, {1, 0}, {0, 120}, {0, 200}}, "opt");
    // Disabled: neither turns nor resizes reach it any more.
    Turn(2000, 1000, 3);
    // The first change above turns the screen; this one alters the width alone, so both kinds of
    // event are tried on the disabled component.
    Turn(2100, 1000, 3);
    ExpectBox(Panel("pnl_show"), kPortraitShow, "show after");
    ui_->SetEnabled(true);  // lays out for the current orientation, animated
    // Five frames are 0.25 s, past the 0.2 s of the animation.
    sp_.Frames(5, kDt);
    ExpectBox(Panel("pnl_show"), kLandscapeShow, "show re-enabled");
}

TEST_F(AnimatedTest, EnablingAnimatesFromTheTemplate) {
    // Orientation is set and a frame stepped before the screen exists, so the frame doesn't count
    // towards the animation that enabling starts.
    Screen::SetOrientation(1);
    sp_.Frame(kDt);
    ui_ = MakeScreen({"pnl_show"}, [](UIAdapt& ui) {
        ui.animateSmoothly = true;
        ui.mShowStyle = {Fit::Bidirection, SA::None, 0.0f, 0.0f};
    });
    const Box full{{0, 0}, {1, 1}, {0, 0}, {0, 0}};
    // The panel starts anchored in the middle, at 0.5, and no frame has run since, so it must
    // still be away from 1.
    EXPECT_GT(std::abs(BoxOf(Panel("pnl_show")).anMax.x - 1.0f), 1e-3) << "not at the end at once";
    sp_.Frames(5, kDt);
    ExpectBox(Panel("pnl_show"), full, "show");
}

TEST_F(AnimatedTest, ResizeAndRotationInOneFrameAreHandledOnceByTheRotation) {
    Screen::SetSize(2000, 1000);
    Screen::SetOrientation(3);
    ui_ = MakeScreen({"pnl_top", "pnl_tab", "pnl_show", "pnl_opt"}, [](UIAdapt& ui) {
        PhoneStyles(ui);
        // The constrained flag makes the bar depend on the letterbox margins, so a resize changes
        // its box; without it the two events could not be told apart.
        ui.mTopStyle.safeArea = SA::Constrained;
    });
    ui_->animateSmoothly = true;
    const Box topFrom = BoxOf(Panel("pnl_top"));
    const Box topTo{{0.125f, 1}, {0.875f, 1}, {0, -100}, {0, 0}};  // 4:3 upright: side margins
    // Had the resize laid out by itself, the bar would be on its target already. The expected box
    // is at 0.66 of the way, the share for one frame.
    Turn(768, 1024, 1);
    // Mid-way: the resize did not lay out at once; the margins already are the new screen's.
    ExpectBox(Panel("pnl_top"), Mix(topFrom, topTo, std::pow(0.25f, 0.3f)), "top after the turn");
    sp_.Frames(4, kDt);
    ExpectBox(Panel("pnl_top"), topTo, "top at the end");

    // A resize alone lays out at once, even when animating smoothly.
    Turn(1000, 2000, 1);  // 2:1 upright: top and bottom margins instead
    // The long side over the short one is 2, so 1.778 / 2 = 0.889 and each margin is about 0.056.
    // The full width is back because the side margins of 4:3 are gone.
    const float m = (1.0f - (16.0f / 9.0f) / 2.0f) * 0.5f;
    ExpectBox(Panel("pnl_top"), {{0, 1 - m}, {1, 1 - m}, {0, -100}, {0, 0}}, "top after a resize");
}

TEST_F(AnimatedTest, AResizeDuringTheAnimationWinsOverItsOldTarget) {
    Screen::SetSize(2000, 1000);
    Screen::SetOrientation(3);
    // The Top flag alone makes the bar follow the device's inset and leaves the letterbox out, so
    // the expected boxes depend on nothing but the notch.
    ui_ = MakeScreen({"pnl_top"}, [](UIAdapt& ui) { ui.mTopStyle = {Fit::Unidirection, SA::Top, 100.0f, 60.0f}; });
    ui_->animateSmoothly = true;
    Turn(1000, 2000, 1);
    // The next frame the notch shows up: 100 px at the top.
    Turn(1000, 2000 - 1, 1, torvex::Rect{0, 0, 1000, 1899});
    // Long enough for the first animation to have run out. If it were still alive, it would carry
    // the bar back to its old target at the screen's top edge, without the 100 px inset.
    sp_.Frames(6, kDt);
    ExpectBox(Panel("pnl_top"), {{0, 1 - 100.0f / 1999.0f}, {1, 1 - 100.0f / 1999.0f}, {0, -100}, {0, 0}}, "top");
}

TEST_F(AnimatedTest, ARectDestroyedDuringItsTweenIsSkipped) {
    StartLandscape();
    Turn(1000, 2000, 1);
    // Destroyed immediately, so the tween is left with a target that is gone in the next frame.
    // The options panel still has to arrive.
    torvex::DestroyImmediate(Panel("pnl_show")->sceneObject());
    EXPECT_EQ(Panel("pnl_show"), nullptr);
    sp_.Frames(5, kDt);
    ExpectBox(Panel("pnl_opt"), {{0, 0}, {1, 0}, {0, 120}, {0, 200}}, "opt");
    // Stopping must also work when the tween has run out and one of its panels no longer exists.
    ui_->StopTween();
}

}  // namespace
}  // namespace vask

namespace vask {
namespace {

// The panels' styles are template fields: records of fit, safe-area flags and heights.
TEST(AdaptTemplate, StylesComeFromTemplateRecords) {
    // There is no fixture here, so the test makes its own player and resets the static layout
    // state at its end.
    vask::test::SteppedPlayer sp;
    // The template names its component by text, so the class has to be registered before Build
    // reads it.
    torvex::ComponentClasses::Register<UIAdapt>();
    auto tpl = torvex::ObjectTemplate::Build(R"(vask-template 2
object 1 "Screen"
  component 2 "UIAdapt"
    mTopStyle = {fit = "Unidirection", safeArea = 3, portraitHeight = 120, landscapeHeight = 80}
    mRootStyle = {portraitHeight = 1000, landscapeHeight = 560}
    animateSmoothly = true
  end
end
)",
                                             {});
    ASSERT_TRUE(tpl);
    auto ui = tpl->GetComponent<UIAdapt>();
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->mTopStyle.fit, BaseUIAdapt::Fit::Unidirection);
    // The flags are stored as a number: Constrained is 1 and Top is 2, together 3.
    EXPECT_EQ(static_cast<int>(ui->mTopStyle.safeArea), 3) << "Constrained and Top";
    EXPECT_EQ(ui->mTopStyle.portraitHeight, 120.0f);
    EXPECT_EQ(ui->mTopStyle.landscapeHeight, 80.0f);
    // The root's record leaves out fit, so this is the field's default and not something read from
    // the template.
    EXPECT_EQ(ui->mRootStyle.fit, BaseUIAdapt::Fit::Fixed);
    EXPECT_EQ(ui->mRootStyle.landscapeHeight, 560.0f);
    EXPECT_TRUE(ui->animateSmoothly);
    torvex::DestroyImmediate(tpl);
    BaseUIAdapt::ResetForTest();
}

}  // namespace
}  // namespace vask
