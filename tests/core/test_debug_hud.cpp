// The debug text overlay: screen scale, layout, effects, rebuild rules and its drawing batch.

#include <gtest/gtest.h>

#include <memory>

#include "core/CoreTestUtil.h"
#include "core/ENV.h"
#include "core/HUD.h"
#include "core/ScreenEvent.h"
#include "platform/corelib/Clock.h"
#include "platform/corelib/Exceptions.h"
#include "platform/device/AndroidTool.h"
#include "platform/device/JavaBridge.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/assets/Font.h"
#include "platform/corelib/Text.h"
#include "platform/engine/gui/FontGlyphs.h"
#include "platform/engine/gui/ImmediateQuads.h"

namespace vask {
namespace {

using torvex::ImmediateQuads;
using torvex::Vec2;
using Style = HUD::Style;
using Effect = HUD::Effect;

// Fixture with a fake clock and a 1280 x 720 screen, the size of the reference screen, so that one
// reference pixel is 1/1280 wide and 1/720 high in the overlay's unit square. Tests call Render
// for a drawing pass and compare the vertices kept by the elements, or the batches recorded by
// ImmediateQuads.
class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = std::make_shared<corelib::FakeClock>(1'700'000'000'000);
        // Installed before the overlay exists, so that frame rate and clock texts depend on the
        // test's own time steps.
        corelib::Clock::Install(clock_);
        player_ = std::make_unique<torvex::Player>();
        torvex::Screen::SetSize(1280, 720);
        torvex::FontGlyphs::Reset();
        ImmediateQuads::Reset();
        HUD::SetHooks({});
        ScreenEvent::ResetForTest();
        device::JavaBridge::Reset();
        device::AndroidTool::ClearScripts();
        device::AndroidTool::Install();
        ENV::Reset();
        hud_ = torvex::SceneObject::Create("camera")->AddComponent<HUD>();
        // The fixed-metrics test font (no font file).
        hud_->SetFont(torvex::Font::Create("test font"));
    }
    void TearDown() override {
        // The player goes first, while the clock and the hooks that its objects may use are still
        // in place.
        player_.reset();
        ScreenEvent::ResetForTest();
        HUD::SetHooks({});
        ENV::Reset();
        device::AndroidTool::ClearScripts();
        corelib::Clock::Install(nullptr);
    }
    // Calls the drawing callback directly, without an engine frame. Time therefore stands still
    // between renderings unless the test advances clock_.
    void Render() { hud_->OnPostRender(nullptr); }
    // The vertices the element would hold for `text`.
    std::vector<HUD::Vertex> Expected(const HUD::ElementPtr& e, const std::string& text) {
        // A separate element gets the layout properties of `e` and the given text, so GenQuads
        // computes what `e` should hold without touching it. Colours are left out because the
        // vertices compared do not carry them.
        HUD::Element probe;
        probe.SetPivot(e->pivot());
        probe.SetOffset(e->offset());
        probe.SetScale(e->scale());
        probe.SetEffect(e->effect());
        probe.SetEffectOffset(e->effectOffset());
        hud_->GenQuads(probe, text);
        return probe.quads;
    }
    // Exact comparison of floats is right here: both sides come from the same calculation on the
    // same input, so equal text and layout give equal bits.
    static bool Same(const std::vector<HUD::Vertex>& a, const std::vector<HUD::Vertex>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].u != b[i].u || a[i].v != b[i].v || a[i].x != b[i].x || a[i].y != b[i].y) return false;
        return true;
    }

    // The instance that is installed as the clock; advancing it moves the time that the overlay
    // sees.
    std::shared_ptr<corelib::FakeClock> clock_;
    std::unique_ptr<torvex::Player> player_;
    torvex::Ref<HUD> hud_;
};

// The scale is the size of one reference pixel in the unit square. A screen narrower than the
// reference fits the width: at 1440 x 1440 both axes get 1/1280, which keeps glyphs undistorted on
// a square. A wider one fits the height: at 2160 x 720 the aspect is 3 against 1.778, so x becomes
// 1.778 / (3 * 1280) = 1/2160.
TEST_F(HudTest, ScreenScaleFitsTheReferenceScreen) {
    struct {
        int w, h;
        float sx, sy;
    } cases[] = {
        {2560, 1440, 1.0f / 1280, 1.0f / 720},
        {1440, 1440, 1.0f / 1280, 1.0f / 1280},
        {1280, 720, 1.0f / 1280, 1.0f / 720},
        // Wider than the reference: the height fits.
        {2160, 720, (1280.0f / 720) / ((2160.0f / 720) * 1280), 1.0f / 720},
    };
    for (const auto& c : cases) {
        torvex::Screen::SetSize(c.w, c.h);
        // Needed because no engine frame runs here to report the new size.
        hud_->SyncScreenScale();
        EXPECT_FLOAT_EQ(hud_->screenScale().x, c.sx) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(hud_->screenScale().y, c.sy) << c.w << "x" << c.h;
        EXPECT_EQ(hud_->screenScale().z, 1.0f);
    }
}

TEST_F(HudTest, SmallReferenceScreensAreRefused) {
    test::LogCapture log;
    // 479 is just below the limit. A refused call changes neither axis, even when the other value
    // is valid.
    hud_->SetScreen(479, 720);
    EXPECT_EQ(hud_->screen(), Vec2(1280, 720));
    hud_->SetScreen(1280, 100);
    EXPECT_EQ(hud_->screen(), Vec2(1280, 720));
    EXPECT_EQ(log.Messages(torvex::LogType::Error),
              (std::vector<std::string>(2, "HUD.SetScreen(float x, float y); x and y can not less than 480")));
    torvex::Screen::SetSize(960, 480);
    // Exactly 480 is accepted. The screen's aspect of 2 is wider than this 1:1 reference, so the
    // height fits and the scale is 1/480, up to date without a separate sync.
    hud_->SetScreen(480, 480);
    EXPECT_EQ(hud_->screen(), Vec2(480, 480));
    EXPECT_FLOAT_EQ(hud_->screenScale().y, 1.0f / 480);
}

TEST_F(HudTest, PivotPlacesTheTextBlockOnTheScreensPivot) {
    // One glyph "A": advance 8, extents x 0..8, y -3.2..12.8 at size 16.
    auto top = hud_->AddElement(Style::None, "A", Vec2(1, 1));
    Render();
    // Four vertices a glyph, in a fixed order on which the indices below rely: 0 is top left, 1
    // top right, 3 bottom left.
    ASSERT_EQ(top->quads.size(), 4u);
    const float sx = 1.0f / 1280, sy = 1.0f / 720;
    // Top-right vertex: the block's right edge sits on the right edge; its top (16 above the
    // baseline) on the top edge.
    EXPECT_FLOAT_EQ(top->quads[1].x, 1.0f);
    // The line is 16 high but the glyph reaches 12.8 above the baseline, so its top lies 3.2
    // pixels below the screen's edge.
    EXPECT_FLOAT_EQ(top->quads[1].y, 1.0f + sy * (12.8f - 16.0f));
    EXPECT_FLOAT_EQ(top->quads[0].x, 1.0f - 8 * sx);

    // Two lines at pivot (0, 0): the last baseline on the bottom edge at the left.
    auto bottom = hud_->AddElement(Style::None, "A\nB");
    Render();
    // The line break makes no quad of its own: two glyphs, eight vertices, with B at 4 to 7.
    ASSERT_EQ(bottom->quads.size(), 8u);
    EXPECT_FLOAT_EQ(bottom->quads[7].x, 0.0f);                  // B bottom-left
    EXPECT_NEAR(bottom->quads[7].y, sy * -3.2f, 1e-7);          // B's baseline on y = 0
    EXPECT_NEAR(bottom->quads[4].y, sy * 12.8f, 1e-7);          // B top
    EXPECT_NEAR(bottom->quads[0].y, sy * (16 + 12.8f), 1e-7);  // A one line above

    // Offset in reference pixels and scale about the pivot.
    auto centre = hud_->AddElement(Style::None, "AB", Vec2(0.5f, 0.5f), Vec2(10, 0));
    centre->SetScale(Vec2(2, 2));
    Render();
    // "AB" is 16 wide, so its left edge is 8 left of the pivot; the offset of 10 moves it to +2,
    // and the scale of 2 applies to the offset as well: 4 pixels, or 0.5 + 4/1280 = 0.503125.
    EXPECT_FLOAT_EQ(centre->quads[0].x, 0.5f + 2 * sx * (0 + 10 - 16 * 0.5f));
}

// One glyph has 4 vertices; a shadow adds one copy (8) and an outline four (20). In the element
// the text comes first and its copies after it, but in the batch the copies come first, so that
// the text is painted over them.
TEST_F(HudTest, EffectsAddCopiesThatAreDrawnFirst) {
    struct {
        Effect effect;
        size_t total;
    } cases[] = {{Effect::None, 4}, {Effect::Shadow, 8}, {Effect::Outline, 20}};
    for (const auto& c : cases) {
        // On the first pass there is nothing to remove, which an index out of range allows.
        hud_->RemoveElement(0);
        auto e = hud_->AddElement(Style::None, "x");
        e->SetEffect(c.effect);
        e->SetEffectOffset(Vec2(2, 1));
        e->color = torvex::Color(1, 0, 0, 1);
        e->effectColor = torvex::Color(0, 0, 0, 1);
        // Drops the batches of the previous pass, so that exactly one is expected below.
        ImmediateQuads::Clear();
        Render();
        // Counts the vertices of the text itself, without the copies of the effect.
        EXPECT_EQ(e->mQuadCount, 4);
        ASSERT_EQ(e->quads.size(), c.total);
        auto batches = ImmediateQuads::Batches();
        ASSERT_EQ(batches.size(), 1u);
        const auto& v = batches[0].vertices;
        ASSERT_EQ(v.size(), c.total);
        // The text is red and the effect black, so the red channel tells them apart: 1 for the
        // last four vertices, 0 for those before.
        for (size_t i = 0; i < c.total; ++i)
            EXPECT_EQ(v[i].color.r, i + 4 < c.total ? 0.0f : 1.0f) << i;
        // The text vertices come last, as texture coordinate then position.
        EXPECT_EQ(v[c.total - 4].u, e->quads[0].u);
        EXPECT_EQ(v[c.total - 4].x, e->quads[0].x);
        EXPECT_EQ(v[c.total - 4].z, 0.0f);
    }
    // The element of the last pass, with the outline and an effect offset of (2, 1) reference
    // pixels.
    auto e = hud_->GetElement(0);
    const float ox = 2.0f / 1280, oy = 1.0f / 720;
    // Outline: the whole quad four times, at (+,+), (+,-), (-,+), (-,-).
    const float dx[] = {ox, ox, -ox, -ox}, dy[] = {oy, -oy, oy, -oy};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i) {
            // The copies start at vertex 4, four for each direction k, so copy 2 holds the
            // vertices 12 to 15. They keep the texture coordinates of the text and differ in
            // position alone.
            EXPECT_FLOAT_EQ(e->quads[4 + 4 * k + i].x, e->quads[i].x + dx[k]);
            EXPECT_FLOAT_EQ(e->quads[4 + 4 * k + i].y, e->quads[i].y + dy[k]);
            EXPECT_EQ(e->quads[4 + 4 * k + i].u, e->quads[i].u);
        }
}

TEST_F(HudTest, DrawingIsOneBatchUnderTheUnitSquareWithTheFontsPass) {
    hud_->AddElement(Style::None, "ab");
    // A hidden element adds nothing to the batch: the eight vertices below are those of "ab".
    hud_->AddElement(Style::None, "c")->hide = true;
    ImmediateQuads::Clear();
    Render();
    EXPECT_EQ(ImmediateQuads::Calls(),
              (std::vector<std::string>{"PushMatrix", "LoadOrtho", "SetPass Font Material 0", "Begin", "End", "PopMatrix"}));
    ASSERT_EQ(ImmediateQuads::batchCount(), 1u);
    EXPECT_TRUE(ImmediateQuads::Batches()[0].ortho);
    EXPECT_EQ(ImmediateQuads::Batches()[0].vertices.size(), 8u);
    // The pushes and pops balance, so the overlay leaves the caller's matrix stack as it found it.
    EXPECT_EQ(ImmediateQuads::matrixDepth(), 0);
}

TEST_F(HudTest, NothingIsDrawnWithoutElements) {
    Render();
    // Not even the matrix is pushed when there is nothing to draw.
    EXPECT_EQ(ImmediateQuads::Calls().size(), 0u);
}

TEST_F(HudTest, FrameRateShowsDashesUntilTheFirstSample) {
    auto plain = hud_->AddElement(Style::FPS);
    auto decimal = hud_->AddElement(Style::FPS, "{0:F1} fps", Vec2(1, 0));
    Render();  // t = 0: the first sample has no time span
    EXPECT_TRUE(Same(plain->quads, Expected(plain, "FPS:--")));
    // Five renderings 100 ms apart bring the time since the first sample to 0.5 s, so the rate is
    // 5 / 0.5 = 10.
    for (int i = 0; i < 5; ++i) {
        clock_->AdvanceMilliseconds(100);
        Render();
    }
    // Five frames over 0.5 s, sampled on the last one; shown from the next rendering.
    EXPECT_FLOAT_EQ(hud_->fps(), 10.0f);
    EXPECT_TRUE(Same(plain->quads, Expected(plain, "FPS:--")));
    Render();
    EXPECT_TRUE(Same(plain->quads, Expected(plain, "FPS:10")));
    EXPECT_TRUE(Same(decimal->quads, Expected(decimal, "10.0 fps")));
}

TEST_F(HudTest, FramesAreCountedOnlyWhileAFrameRateElementIsVisible) {
    auto fps = hud_->AddElement(Style::FPS);
    fps->hide = true;
    hud_->AddElement(Style::None, "x");
    // One second passes in ten renderings that must not count. If they did, the rate after the
    // element is shown would be near 10 instead of 1.
    for (int i = 0; i < 10; ++i) {
        clock_->AdvanceMilliseconds(100);
        Render();
    }
    EXPECT_EQ(hud_->fps(), 0.0f);
    fps->hide = false;
    Render();  // first counted frame samples at once: 1 frame over 1.0 s
    EXPECT_FLOAT_EQ(hud_->fps(), 1.0f);
}

TEST_F(HudTest, ClockRebuildsOncePerSecondAndVersionOnce) {
    device::AndroidTool::ScriptAnswer("GetVersionName", std::string("1.2.3"));
    // A whole second, so the steps below are easy to follow: 400 ms later the text is still
    // 22:13:20, and after 700 ms more, 1.1 s in total, it is 22:13:21.
    clock_->SetUnixMilliseconds(1'700'000'000'000);  // 22:13:20 UTC
    auto clock = hud_->AddElement(Style::Time);
    auto version = hud_->AddElement(Style::Version, "V{0}");
    // Doubled braces stand for literal ones, so "{{x}}" comes out as "{x}". The value is formatted
    // to the minute.
    auto stamp = hud_->AddElement(Style::Time, "{0:HH:mm} {{x}}");
    Render();
    EXPECT_TRUE(Same(clock->quads, Expected(clock, "22:13:20")));
    EXPECT_TRUE(Same(version->quads, Expected(version, "V1.2.3")));
    EXPECT_TRUE(Same(stamp->quads, Expected(stamp, "22:13 {x}")));
    clock->quads[0].u = 99;  // a mark that a rebuild would drop
    version->quads[0].u = 99;
    clock_->AdvanceMilliseconds(400);
    Render();
    EXPECT_EQ(clock->quads[0].u, 99);
    clock_->AdvanceMilliseconds(700);
    Render();
    EXPECT_TRUE(Same(clock->quads, Expected(clock, "22:13:21")));
    // The mark is still there: the version text was not rebuilt when the second changed.
    EXPECT_EQ(version->quads[0].u, 99);
    size_t versionCalls = 0;
    // The comparison adds 1 for a matching call. Three renderings must ask the platform for the
    // version just once.
    for (const auto& c : device::JavaBridge::Calls()) versionCalls += c.method == "GetVersionName";
    EXPECT_EQ(versionCalls, 1u);
}

TEST_F(HudTest, EqualValuesKeepTheVerticesAndColoursNeverRebuild) {
    auto e = hud_->AddElement(Style::None, "t", Vec2(0.5f, 0.5f));
    Render();
    // A mark in the vertices, as in the clock test: it survives as long as the element is not
    // rebuilt.
    e->quads[0].u = 99;
    e->SetPivot(Vec2(0.5f, 0.5f));
    e->SetContent("t");
    e->SetScale(Vec2(1, 1));
    e->SetEffect(Effect::None);
    // The colour is read when the batch is drawn and is not part of the kept vertices, so it shows
    // in the next batch while the mark stays.
    e->color = torvex::Color(0, 1, 0, 1);
    Render();
    EXPECT_EQ(e->quads[0].u, 99);
    EXPECT_EQ(ImmediateQuads::Batches().back().vertices[0].color.g, 1.0f);
    e->SetOffset(Vec2(1, 0));
    // A real change empties the vertices at once; the next rendering fills them again.
    EXPECT_TRUE(e->quads.empty());
}

TEST_F(HudTest, ScreenAndFontChangesRebuildEverything) {
    auto e = hud_->AddElement(Style::None, "t");
    Render();
    ASSERT_FALSE(e->quads.empty());
    torvex::Screen::SetSize(1440, 1440);
    hud_->SyncScreenScale();
    EXPECT_TRUE(e->quads.empty());
    // Fills the vertices again, so that the next check for empty ones is due to the glyph texture
    // and not to the screen change. The rendering before the font change below has the same
    // purpose.
    Render();
    // A growing glyph texture moves every glyph.
    std::string many;
    // 200 different characters are requested to make the glyph texture grow. The texture
    // coordinates kept by the element would then point at the wrong places, so it has to be
    // rebuilt though its own text did not change.
    for (char16_t c = 0x4E00; c < 0x4E00 + 200; ++c) many += corelib::ToUtf8(c);
    torvex::FontGlyphs::Of(hud_->font().Get()).RequestCharacters(many, 16);
    EXPECT_TRUE(e->quads.empty());
    Render();
    auto other = torvex::Font::Create("other");
    hud_->SetFont(other);
    EXPECT_TRUE(e->quads.empty());
    EXPECT_EQ(hud_->font().Get(), other.Get());
}

TEST_F(HudTest, FontFallsBackToTheMainFontThenTheBuiltIn) {
    hud_->SetFont({});
    // No font is set and no hook is installed, so the built-in one is used.
    EXPECT_EQ(hud_->font()->name(), "Arial.ttf");
    auto mainFont = torvex::Font::Create("main");
    HUD::Hooks hooks;
    hooks.mainFont = [mainFont] { return mainFont; };
    HUD::SetHooks(hooks);
    // The fallback is looked up again on a later call: the hook takes effect though the built-in
    // font was returned before.
    EXPECT_EQ(hud_->font().Get(), mainFont.Get());
}

TEST_F(HudTest, ScreenResizeRescalesUntilTheOverlayIsDestroyed) {
    auto e = hud_->AddElement(Style::None, "t");
    Render();
    torvex::Screen::SetSize(1440, 1440);
    // The size change arrives through an engine frame this time; the test does not call
    // SyncScreenScale itself.
    player_->Frame(0.02f);
    EXPECT_FLOAT_EQ(hud_->screenScale().y, 1.0f / 1280);
    EXPECT_TRUE(e->quads.empty());
    torvex::DestroyImmediate(hud_->sceneObject());
    torvex::Screen::SetSize(1280, 720);
    // A handler left behind by the destroyed overlay would be called in this frame, on an object
    // that is gone.
    EXPECT_NO_THROW(player_->Frame(0.02f));
}

TEST_F(HudTest, ElementsByIndexAndIdentity) {
    auto a = hud_->AddElement(Style::None, "a");
    auto b = hud_->AddElement(Style::None, "b");
    EXPECT_EQ(hud_->elementCount(), 2);
    EXPECT_EQ(hud_->GetElement(-1), nullptr);
    EXPECT_EQ(hud_->GetElement(2), nullptr);
    EXPECT_EQ(hud_->GetElement(1), b);
    EXPECT_FALSE(hud_->RemoveElement(nullptr));
    // An element that was never added is refused like a null one, and like one already removed.
    EXPECT_FALSE(hud_->RemoveElement(std::make_shared<HUD::Element>()));
    EXPECT_TRUE(hud_->RemoveElement(a));
    EXPECT_FALSE(hud_->RemoveElement(a));
    // No such index, so nothing happens. Then b, which moved to index 0 when a was removed, is
    // taken out.
    hud_->RemoveElement(5);
    hud_->RemoveElement(0);
    EXPECT_EQ(hud_->elementCount(), 0);
}

TEST_F(HudTest, BadPatternRaisesAfterTheDrawingIsClosed) {
    hud_->AddElement(Style::None, "ok");
    // The frame rate is the only argument, number 0, so "{1}" refers to one that is not there and
    // formatting throws.
    hud_->AddElement(Style::FPS, "{1}");
    EXPECT_THROW(Render(), corelib::FormatException);
    // The exception must leave no open batch and no pushed matrix, or later drawing would go on in
    // a broken state.
    EXPECT_FALSE(ImmediateQuads::inBatch());
    EXPECT_EQ(ImmediateQuads::matrixDepth(), 0);
    // The two glyphs of "ok" come before the bad element and are still drawn.
    EXPECT_EQ(ImmediateQuads::Batches().back().vertices.size(), 8u);
}

}  // namespace
}  // namespace vask
