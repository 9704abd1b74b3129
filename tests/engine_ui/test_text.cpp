// The text widget, the glyph atlas, layout elements, the layout pass and the content-size fitter.

#include <string>
#include <vector>

#include "engine_ui/ui_fixture.h"
#include "platform/corelib/Text.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/gui/FontGlyphs.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/Text.h"

namespace torvex::test {
namespace {

class CountingText : public Text {
public:
    static const corelib::Type& StaticType() {
        // The function-local static registers the type once, on the first call. GetType returns
        // the address of that same object, so the static and the per-instance answer agree.
        static const corelib::Type& t =
            corelib::Type::Register<CountingText>("Test.CountingText", "Test").Base<Text>().Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    void SetVerticesDirty() override {
        // Counts before forwarding, so the real dirty flag is still set and the next Frame()
        // rebuilds as it would for a plain Text.
        ++vertexDirties;
        Text::SetVerticesDirty();
    }
    void SetLayoutDirty() override {
        ++layoutDirties;
        Text::SetLayoutDirty();
    }
    // What a subclass does during its build: rewrite the raw field.
    void Rewrite(const std::string& s) { m_Text = s; }
    int vertexDirties = 0;
    int layoutDirties = 0;
};

class TextTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Runs after the base set-up and before the font is created, so the test starts with no
        // glyphs left from an earlier one. The exact glyph count expected further down depends on
        // this.
        FontGlyphs::Reset();
        testFont_ = Font::Create("test font");
    }
    void TearDown() override {
        FontGlyphs::Reset();
        UiTest::TearDown();
    }
    // Font and size are fixed here because the expected numbers rest on them: "abc def" is 7
    // characters of 5, so 35 wide. With a different size the literals in the tests no longer hold.
    template <typename T = Text>
    T* AddText(const char* name, Vec2 size = {200, 100}) {
        T* t = AddGraphic<T>(name, size);
        t->SetFont(testFont_);
        t->SetFontSize(10);
        return t;
    }
    Ref<Font> testFont_;
};

TEST_F(TextTest, SetterDirtiesOnlyOnChangeAndTheRawFieldNever) {
    auto* t = AddText<CountingText>("t");
    t->SetText("hello");
    Frame();
    // Creating the text and setting its font, size and string have already dirtied it, so the
    // counts are taken after a frame and later checks compare against these baselines instead of
    // zero.
    const int v = t->vertexDirties, l = t->layoutDirties;
    t->SetText("hello");
    EXPECT_EQ(t->vertexDirties, v);
    EXPECT_EQ(t->layoutDirties, l);
    EXPECT_FALSE(t->verticesDirty());
    t->SetText("world");
    EXPECT_EQ(t->vertexDirties, v + 1);
    EXPECT_EQ(t->layoutDirties, l + 1);
    Frame();
    // Writes the field past the setter. The getter shows the new string at once, but both counters
    // stay at the v + 1 and l + 1 left by "world", and nothing is queued for rebuilding.
    t->Rewrite("rewritten");
    EXPECT_EQ(t->text(), "rewritten");
    EXPECT_EQ(t->vertexDirties, v + 1);
    EXPECT_EQ(t->layoutDirties, l + 1);
    EXPECT_FALSE(t->verticesDirty());
    // None reads as empty, and setting none over empty changes nothing.
    t->SetText(std::nullopt);
    EXPECT_EQ(t->text(), "");
    // Taken after the first nullopt, since going from "rewritten" to empty is a real change and
    // may count. The two calls that follow go from empty to empty.
    const int afterNone = t->vertexDirties;
    t->SetText(std::nullopt);
    t->SetText("");
    EXPECT_EQ(t->vertexDirties, afterNone);
}

TEST_F(TextTest, MeshIsTheGeneratorsQuadsWithAtlasUvsAndTagColours) {
    auto* t = AddText("t");
    t->SetColor({1, 1, 1, 0.5f});
    // 28 units long: "a " is 2, the opening tag 17, "b" 1 and the closing tag 8. The tags and the
    // blank keep their quads, which gives 112 vertices and 168 indices, and it puts "b" at unit
    // 19.
    t->SetText("a <color=#00ff00ff>b</color>");
    Frame();
    const CanvasRenderer& r = *t->canvasRenderer();
    ASSERT_EQ(r.positions().size(), t->text().size() * 4);
    EXPECT_EQ(r.indices().size(), t->text().size() * 6);
    EXPECT_EQ(r.texture().Get(), FontGlyphs::Of(testFont_.Get()).texture().Get());
    EXPECT_EQ(t->mainTexture().Get(), r.texture().Get());
    GlyphInfo a;
    ASSERT_TRUE(FontGlyphs::Of(testFont_.Get()).GetCharacterInfo(u'a', 10, a));
    // A quad's vertices run top left, top right, bottom right, bottom left, so vertex 0 takes the
    // glyph's top-left UV and vertex 2 its bottom-right one.
    EXPECT_EQ(r.uv0()[0], Vec2(a.uvTopLeft.x, a.uvTopLeft.y));
    EXPECT_EQ(r.uv0()[2], Vec2(a.uvBottomRight.x, a.uvBottomRight.y));
    const std::size_t b = t->text().find('b');
    EXPECT_EQ(r.colors()[0], Rgba8(255, 255, 255, 128));
    // The tag's colour is multiplied by the text's own: green at full alpha times white at 0.5
    // keeps the green and gives alpha 127.5, rounded to 128.
    EXPECT_EQ(r.colors()[b * 4], Rgba8(0, 255, 0, 128));
    // The quad order of unit k: 4k..4k+3, triangles (b, b+1, b+2), (b+2, b+3, b).
    EXPECT_EQ(r.indices()[6 * b], static_cast<int>(4 * b));
    EXPECT_EQ(r.indices()[6 * b + 4], static_cast<int>(4 * b + 3));
    EXPECT_EQ(t->cachedTextGenerator().characterCount(), static_cast<int>(t->text().size()));
}

TEST_F(TextTest, TheAtlasGrowsRaisesItsEventAndKeepsItsGlyphs) {
    FontGlyphs& fg = FontGlyphs::Of(testFont_.Get());
    std::vector<const Font*> raised;
    const auto id = FontGlyphs::textureRebuilt().Subscribe([&](const Font* f) { raised.push_back(f); });
    fg.RequestCharacters("A", 20);
    GlyphInfo before;
    ASSERT_TRUE(fg.GetCharacterInfo(u'A', 20, before));
    const Ref<Texture2D> atlas = fg.texture();
    const int w0 = atlas->width(), h0 = atlas->height();
    // Reads the texel at the middle of the glyph's box. The pixels are fetched at each call, so
    // the same lambda works on the resized atlas as long as it is given fresh UVs.
    auto sample = [&](const GlyphInfo& g) {
        return atlas->pixels().SampleClamped((g.uvTopLeft.x + g.uvTopRight.x) / 2, (g.uvTopLeft.y + g.uvBottomLeft.y) / 2);
    };
    EXPECT_EQ(sample(before).a, 255);
    EXPECT_TRUE(raised.empty());  // a glyph added in room moves nothing
    std::u16string many;
    // 200 different ideographs, U+4E00 to U+4EC7, enough to overflow the starting atlas. With the
    // "A" requested earlier they make the 201 glyphs counted at the end.
    for (char16_t c = 0x4E00; c < 0x4E00 + 200; ++c) many += c;
    fg.RequestCharacters(std::u16string_view(many), 20);
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised.back(), testFont_.Get());
    EXPECT_EQ(fg.texture().Get(), atlas.Get());  // the same texture, resized
    EXPECT_GT(atlas->width() * atlas->height(), w0 * h0);
    GlyphInfo after;
    ASSERT_TRUE(fg.GetCharacterInfo(u'A', 20, after));
    // Growing the atlas changes the UVs of glyphs already in it, so a GlyphInfo held across a
    // request can go stale and has to be fetched again. The opaque sample at the new UVs shows
    // that the pixels were carried over too.
    EXPECT_NE(after.uvBottomLeft, before.uvBottomLeft);
    EXPECT_EQ(sample(after).a, 255);
    EXPECT_EQ(fg.glyphCount(), 201);
    FontGlyphs::textureRebuilt().Unsubscribe(id);
}

TEST_F(TextTest, AnAtlasRebuildRebuildsTheTextsOfThatFont) {
    auto* t = AddText("t");
    t->SetText("abc");
    auto* other = AddGraphic<Text>("other");  // the built-in font
    other->SetText("abc");
    Frame();
    ASSERT_FALSE(t->verticesDirty());
    const Vec2 uvBefore = t->canvasRenderer()->uv0()[3];
    std::u16string many;
    for (char16_t c = 0x4E00; c < 0x4E00 + 200; ++c) many += c;
    // The request comes from outside any text. The text using this font is marked dirty during the
    // call, before a frame runs, while the one with the built-in font stays untouched.
    FontGlyphs::Of(testFont_.Get()).RequestCharacters(std::u16string_view(many), 10);
    EXPECT_TRUE(t->verticesDirty());
    EXPECT_FALSE(other->verticesDirty());
    Frame();
    GlyphInfo a;
    ASSERT_TRUE(FontGlyphs::Of(testFont_.Get()).GetCharacterInfo(u'a', 10, a));
    EXPECT_NE(t->canvasRenderer()->uv0()[3], uvBefore);
    EXPECT_EQ(t->canvasRenderer()->uv0()[3], Vec2(a.uvBottomLeft.x, a.uvBottomLeft.y));

    // A text whose own build grows the atlas leaves the texts built before it in the same
    // frame right too.
    t->SetText("abcd");
    // Both texts are now dirty in one frame. The 400 new glyphs are first needed while this one
    // builds, so the atlas grows after the earlier text may already have taken its UVs, and that
    // text must still end the frame with current ones.
    auto* late = AddText("late");
    std::string lots;
    for (char16_t c = 0x5000; c < 0x5000 + 400; ++c) lots += corelib::ToUtf8(c);
    late->SetText(lots);
    const int rows = FontGlyphs::Of(testFont_.Get()).texture()->height();
    Frame();
    // Guards the check below: without growth during the frame, matching UVs would prove nothing.
    ASSERT_GT(FontGlyphs::Of(testFont_.Get()).texture()->height(), rows);
    ASSERT_TRUE(FontGlyphs::Of(testFont_.Get()).GetCharacterInfo(u'a', 10, a));
    EXPECT_EQ(t->canvasRenderer()->uv0()[3], Vec2(a.uvBottomLeft.x, a.uvBottomLeft.y));
}

TEST_F(TextTest, PreferredSizesAndSettings) {
    auto* t = AddText("t", {20, 100});
    t->SetText("abc def");
    // The preferred width is that of the unwrapped line, 7 x 5 = 35, even though the rect is 20
    // wide. The height does use the rect: "abc def" breaks into two lines of 10, and a line
    // spacing of 2 doubles that to 40.
    EXPECT_FLOAT_EQ(t->preferredWidth(), 35);
    EXPECT_FLOAT_EQ(t->preferredHeight(), 20);  // two lines at the rect's width
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(t->rectTransform()), 35);
    t->SetLineSpacing(2);
    EXPECT_FLOAT_EQ(t->preferredHeight(), 40);
    // The extents come from the argument, not from the text's 20 x 100 rect, so a caller can lay
    // the text out for another size.
    const TextGenerationSettings s = t->GetGenerationSettings({7, 9});
    EXPECT_EQ(s.generationExtents, Vec2(7, 9));
    EXPECT_EQ(s.font.Get(), testFont_.Get());
    EXPECT_EQ(s.fontSize, 10);
    EXPECT_EQ(s.lineSpacing, 2);
    EXPECT_EQ(s.pivot, t->rectTransform()->pivot());
    // A fresh text uses the built-in font.
    auto* fresh = AddGraphic<Text>("fresh");
    EXPECT_EQ(fresh->font().Get(), FontGlyphs::Builtin().Get());
    // No font: nothing drawn, no preferred size.
    fresh->SetText("x");
    fresh->SetFont({});
    Frame();
    EXPECT_TRUE(fresh->canvasRenderer()->positions().empty());
    EXPECT_EQ(fresh->preferredWidth(), 0);
}

TEST_F(TextTest, CopiesKeepTheSettings) {
    auto* t = AddText("t");
    t->SetText("copied <b>text</b>");
    t->SetFontStyle(FontStyle::Italic);
    t->SetLineSpacing(1.25f);
    t->SetAlignment(TextAnchor::LowerRight);
    t->SetSupportRichText(false);
    auto* fit = t->sceneObject()->AddComponent<ContentSizeFitter>().Get();
    fit->SetVerticalFit(ContentSizeFitter::FitMode::MinSize);
    auto* le = t->sceneObject()->AddComponent<LayoutElement>().Get();
    le->SetPreferredWidth(42);
    // The clone is parented under the root so that the later frame draws it as well.
    auto copy = Instantiate(Ref<SceneObject>(t->sceneObject()), root_->transform());
    auto* c = copy->GetComponent<Text>().Get();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text(), t->text());
    EXPECT_EQ(c->font().Get(), testFont_.Get());
    EXPECT_EQ(c->fontSize(), 10);
    EXPECT_EQ(c->fontStyle(), FontStyle::Italic);
    EXPECT_EQ(c->lineSpacing(), 1.25f);
    EXPECT_EQ(c->alignment(), TextAnchor::LowerRight);
    EXPECT_FALSE(c->supportRichText());
    EXPECT_EQ(copy->GetComponent<ContentSizeFitter>()->verticalFit(), ContentSizeFitter::FitMode::MinSize);
    EXPECT_EQ(copy->GetComponent<LayoutElement>()->preferredWidth(), 42);
    Frame();
    // 18 units give 72 vertices. The copied minimum-height fit leaves the text no height, but
    // lines that do not fit keep zero-size quads, so the count does not depend on the rect.
    EXPECT_EQ(c->canvasRenderer()->positions().size(), c->text().size() * 4);
}

// A layout element that records the pass, and one that is a controller too.
class RecordingElement : public Behaviour, public ILayoutElement {
public:
    static const corelib::Type& StaticType() {
        static const corelib::Type& t =
            corelib::Type::Register<RecordingElement>("Test.RecordingElement", "Test").Base<Behaviour>().Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    void CalculateLayoutInputHorizontal() override { Log("calcH"); }
    void CalculateLayoutInputVertical() override { Log("calcV"); }
    // The sizes and the priority are constants because the trace records the order of the calls,
    // not their results.
    float minWidth() const override { return -1; }
    float preferredWidth() const override { return -1; }
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return -1; }
    float preferredHeight() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }
    // The object's name is the prefix, so entries from several elements in the one shared trace
    // can be told apart, as in "leaf.calcH".
    void Log(const char* step) { Trace().push_back(sceneObject()->name() + "." + step); }
};

class RecordingController : public RecordingElement, public ILayoutSelfController {
public:
    static const corelib::Type& StaticType() {
        static const corelib::Type& t = corelib::Type::Register<RecordingController>("Test.RecordingController", "Test")
                                            .Base<RecordingElement>()
                                            .Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    // The calculation steps are inherited, so a controller logs four entries per pass where a
    // plain element logs two.
    void SetLayoutHorizontal() override { Log("setH"); }
    void SetLayoutVertical() override { Log("setV"); }
};

TEST_F(TextTest, LayoutPassOrder) {
    auto* parent = AddGraphic<Image>("parent");
    parent->sceneObject()->AddComponent<RecordingController>();
    auto child = SceneObject::Create("child");
    child->AddComponent<RectTransform>()->SetParent(parent->transform(), false);
    child->AddComponent<RecordingController>();
    auto leaf = SceneObject::Create("leaf");
    leaf->AddComponent<RectTransform>()->SetParent(child->transform(), false);
    leaf->AddComponent<RecordingElement>();
    auto rect = [](const Ref<SceneObject>& o) { return dynamic_cast<RectTransform*>(o->transform()); };
    // Building the hierarchy may queue layout work of its own. This frame uses it up, and the
    // trace is cleared so that it holds just the passes requested below.
    Frame();
    Trace().clear();
    // The root: calculations children first, then the controllers from the root down.
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(parent->transform()));
    // The second request for the same root is merged with the first, which is why one entry is
    // pending and the trace shows a single pass.
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(parent->transform()));
    EXPECT_EQ(LayoutRebuilder::pendingCount(), 1);
    Frame();
    // The horizontal axis is finished for the whole tree before any vertical calculation starts,
    // so heights can depend on the widths just set. The leaf has no set entries because it is not
    // a controller.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"leaf.calcH", "child.calcH", "parent.calcH", "parent.setH",
                                                 "child.setH", "leaf.calcV", "child.calcV", "parent.calcV",
                                                 "parent.setV", "child.setV"}));
    EXPECT_EQ(LayoutRebuilder::pendingCount(), 0);
    // A rect without a controller is laid out by the nearest one above it.
    Trace().clear();
    LayoutRebuilder::MarkLayoutForRebuild(rect(leaf));
    Frame();
    // The search upwards stops at the child, the first controller it meets. The parent is a
    // controller too, but it is not part of this pass.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"leaf.calcH", "child.calcH", "child.setH", "leaf.calcV",
                                                 "child.calcV", "child.setV"}));
    // No controller anywhere above: no root.
    auto lone = SceneObject::Create("lone");
    lone->AddComponent<RectTransform>()->SetParent(root_->transform(), false);
    LayoutRebuilder::MarkLayoutForRebuild(rect(lone));
    EXPECT_EQ(LayoutRebuilder::pendingCount(), 0);
    // A root destroyed before its pass is skipped.
    LayoutRebuilder::MarkLayoutForRebuild(rect(child));
    DestroyImmediate(parent->sceneObject());
    Trace().clear();
    Frame();
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(LayoutRebuilder::pendingCount(), 0);
}

TEST_F(TextTest, FitterSizesItsRectToTheMinimumOrPreferredSize) {
    auto* t = AddText("label", {300, 300});
    t->SetText("abc def");
    auto* fit = t->sceneObject()->AddComponent<ContentSizeFitter>().Get();
    fit->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    fit->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    Frame();
    RectTransform* rt = t->rectTransform();
    // Width is fitted first, to 7 x 5 = 35, and the height is then measured at that width. The
    // text just fits on one line, hence 10.
    EXPECT_EQ(rt->rect().width, 35);
    EXPECT_EQ(rt->rect().height, 10);
    // The text's change re-fits it.
    t->SetText("abc def ghi");
    Frame();
    EXPECT_EQ(rt->rect().width, 55);
    // A layout element's values win over the text's.
    auto* le = t->sceneObject()->AddComponent<LayoutElement>().Get();
    // The element sets a minimum but no preferred width, so the text's 55 still counts as
    // preferred and is raised to 80. For the height, the element's 33 replaces the text's 10.
    le->SetMinWidth(80);
    le->SetPreferredHeight(33);
    Frame();
    EXPECT_EQ(rt->rect().width, 80);  // the preferred size is at least the minimum
    EXPECT_EQ(rt->rect().height, 33);
    fit->SetHorizontalFit(ContentSizeFitter::FitMode::MinSize);
    fit->SetVerticalFit(ContentSizeFitter::FitMode::MinSize);
    Frame();
    EXPECT_EQ(rt->rect().width, 80);
    EXPECT_EQ(rt->rect().height, 0);  // nobody sets a minimum height
    // Unconstrained leaves the size alone.
    fit->SetHorizontalFit(ContentSizeFitter::FitMode::Unconstrained);
    // The fit is released before the resize. With the minimum still in force, the next frame would
    // put the width back to 80.
    rt->SetSizeWithCurrentAnchors(RectAxis::Horizontal, 123);
    Frame();
    EXPECT_EQ(rt->rect().width, 123);
    // Resizing the rect from outside brings the fitted axis back.
    rt->SetSizeWithCurrentAnchors(RectAxis::Vertical, 77);
    Frame();
    EXPECT_EQ(rt->rect().height, 0);
}

// As a fitter subclass does: the base's vertical step has set the preferred height when the
// override runs.
class HeightReader : public ContentSizeFitter {
public:
    static const corelib::Type& StaticType() {
        static const corelib::Type& t =
            corelib::Type::Register<HeightReader>("Test.HeightReader", "Test").Base<ContentSizeFitter>().Done();
        return t;
    }
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    void SetLayoutVertical() override {
        // Must come first: the base call measures the text and sets the height, and both reads
        // below depend on it. The layout generator keeps the result of that last measurement,
        // which is where the line count comes from.
        ContentSizeFitter::SetLayoutVertical();
        seen = rectTransform()->rect().height;
        lines = sceneObject()->GetComponent<Text>()->cachedTextGeneratorForLayout().lineCount();
    }
    // Both fields start at -1, a value no real height or line count has, so a test can tell that
    // the override never ran.
    float seen = -1;
    int lines = -1;
};

TEST_F(TextTest, FitterSubclassSeesThePreferredHeightSetFirst) {
    auto* t = AddText("label", {20, 300});
    t->SetText("abc def ghi");
    auto* fit = t->sceneObject()->AddComponent<HeightReader>().Get();
    fit->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    Frame();
    // At a width of 20 one 15-wide word fits per line, so "abc def ghi" takes three lines of 10.
    // The horizontal fit is not set, which leaves the width at 20.
    EXPECT_EQ(fit->seen, 30);
    EXPECT_EQ(fit->lines, 3);
}

TEST_F(TextTest, ImagePreferredSizeIsTheSpritesOverPixelsPerUnit) {
    auto tex = Texture2D::Create(64, 32);
    auto* img = AddGraphic<Image>("img");
    // Without a sprite there is nothing to measure, and the preferred width is 0.
    EXPECT_EQ(img->preferredWidth(), 0);
    img->SetSprite(Sprite::Create(tex, Rect{0, 0, 64, 32}, {0.5f, 0.5f}, 50, {4, 5, 6, 7}));
    // Sprite 50 px per unit, canvas 100: each sprite pixel is two units.
    EXPECT_FLOAT_EQ(img->preferredWidth(), 128);
    EXPECT_FLOAT_EQ(img->preferredHeight(), 64);
    img->SetType(Image::Type::Sliced);
    // A sliced image can shrink to its borders, so these alone count: (4 + 6) x 2 = 20 across and
    // (5 + 7) x 2 = 24 down, at the same two units per sprite pixel.
    EXPECT_FLOAT_EQ(img->preferredWidth(), 20);
    EXPECT_FLOAT_EQ(img->preferredHeight(), 24);
    auto* fit = img->sceneObject()->AddComponent<ContentSizeFitter>().Get();
    fit->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    Frame();
    EXPECT_FLOAT_EQ(img->rectTransform()->rect().width, 20);
}

}  // namespace
}  // namespace torvex::test
