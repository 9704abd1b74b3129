// The text generator: quads per unit, line breaking, alignment, spacing, rich text, preferred
// sizes, and the built-in font's glyphs against FreeType read directly.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "platform/corelib/Text.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/BundleImporter.h"
#include "platform/engine/assets/EngineImporters.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/gui/BuiltinFontData.h"
#include "platform/engine/gui/FontGlyphs.h"
#include "platform/engine/ui/TextGenerator.h"

namespace torvex::test {
namespace {

class TextGenTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FontGlyphs::Reset();
        testFont_ = Font::Create("test font");
    }
    void TearDown() override {
        FontGlyphs::Reset();
        EngineTest::TearDown();
    }
    // Test font at size 10: ASCII advance 5, CJK and U+00A0 10, line height 10, ascent 8.
    TextGenerationSettings Settings(float w = 0, float h = 0, Ref<Font> font = {}) const {
        TextGenerationSettings s;
        s.font = font ? font : testFont_;
        s.fontSize = 10;
        s.generationExtents = {w, h};
        s.pivot = {0.5f, 0.5f};
        return s;
    }
    static std::vector<int> LineStarts(const TextGenerator& g) {
        std::vector<int> out;
        for (const UILineInfo& l : g.lines()) out.push_back(l.startCharIdx);
        return out;
    }
    static bool ZeroSize(const TextGenerator& g, int unit) {
        const auto& v = g.verts();
        for (int c = 1; c < 4; ++c)
            if (!(v[unit * 4 + c].position == v[unit * 4].position)) return false;
        return true;
    }
    Ref<Font> testFont_;
};

std::string U8(const std::u16string& s) { return corelib::ToUtf8(s); }

TEST_F(TextGenTest, OneQuadPerUnitInOrderWithDegenerateQuadsForWhatDrawsNothing) {
    // a, blank, no-break space, b, tag, c, tag, line feed, surrogate pair (U+10300), d.
    const std::u16string text = u"a \u00A0b<color=#ff0000>c</color>\n\U00010300d";
    TextGenerator g;
    ASSERT_TRUE(g.Populate(U8(text), Settings(400, 100, FontGlyphs::Builtin())));
    ASSERT_EQ(g.vertexCount(), static_cast<int>(text.size()) * 4);
    ASSERT_EQ(g.characterCount(), static_cast<int>(text.size()));
    ASSERT_EQ(text.size(), 32u);
    std::vector<bool> zero(text.size(), true);
    // a, b, c and d draw; so does U+10300, on the first unit of its pair.
    ASSERT_TRUE(FontGlyphs::Of(FontGlyphs::Builtin().Get()).HasCharacter(U'\U00010300'));
    for (std::size_t i : {0, 3, 19, 29, 31}) zero[i] = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ZeroSize(g, static_cast<int>(i)), zero[i]);
        if (zero[i]) continue;
        // TL, TR, BR, BL.
        const auto* q = &g.verts()[i * 4];
        EXPECT_EQ(q[0].position.y, q[1].position.y);
        EXPECT_EQ(q[2].position.y, q[3].position.y);
        EXPECT_GT(q[0].position.y, q[3].position.y);
        EXPECT_EQ(q[0].position.x, q[3].position.x);
        EXPECT_EQ(q[1].position.x, q[2].position.x);
        EXPECT_GT(q[1].position.x, q[0].position.x);
        EXPECT_GT(q[0].uv0.y, q[3].uv0.y);
        EXPECT_GT(q[1].uv0.x, q[0].uv0.x);
    }
    // The test font has no glyph outside the BMP: both units of the pair draw nothing, and a
    // lone surrogate neither; indices stay aligned.
    const std::u16string lone = u"x\U00010300\xDC00y";
    ASSERT_TRUE(g.Populate(U8(u"x\U00010300y"), Settings(400, 100)));
    EXPECT_EQ(g.vertexCount(), 16);
    EXPECT_TRUE(ZeroSize(g, 1));
    EXPECT_TRUE(ZeroSize(g, 2));
    EXPECT_FALSE(ZeroSize(g, 3));
    ASSERT_TRUE(g.PopulateUnits(lone, Settings(400, 100)));
    EXPECT_EQ(g.vertexCount(), 20);
    EXPECT_TRUE(ZeroSize(g, 3));
    EXPECT_FALSE(ZeroSize(g, 4));
}

TEST_F(TextGenTest, NoFontLaysNothingOut) {
    TextGenerator g;
    TextGenerationSettings s = Settings(100, 100);
    s.font = {};
    EXPECT_FALSE(g.Populate("abc", s));
    EXPECT_EQ(g.vertexCount(), 0);
    EXPECT_EQ(g.GetPreferredWidth("abc", s), 0.0f);
}

TEST_F(TextGenTest, LineBreaks) {
    struct Case {
        const char16_t* text;
        float width;
        std::vector<int> starts;
    } cases[] = {
        {u"aaaa bbbb cccc", 50, {0, 10}},            // at the blank before the word that does not fit
        {u"aaaa bbbbbb", 50, {0, 5}},                // the word moves down whole
        {u"aaaa\u00A0bbbbbb", 50, {0, 9}},           // no break at U+00A0: split inside
        {u"aaaa\tbbbbbbbb", 50, {0, 5}},             // a tab breaks
        {u"abcdefghijklmnop", 50, {0, 10}},          // an over-long word between characters
        {u"ab\ncd", 500, {0, 3}},                    // hard break
        {u"ab\n\ncd", 500, {0, 3, 4}},
        {u"ab\n", 500, {0, 3}},
        {u"", 500, {0}},
        {u"\u4E2D\u6587\u5B57\u4F53\u6D4B\u8BD5", 50, {0, 5}},  // CJK anywhere
        {u"abc\u4E2D\u6587\u5B57", 30, {0, 4}},               // before a CJK character
        {u"\u4E2D\u6587abcd", 30, {0, 2}},                     // after one
        {u"ab <b>cdef</b>", 30, {0, 3}},                       // tags take no room
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.text));
        TextGenerator g;
        ASSERT_TRUE(g.PopulateUnits(c.text, Settings(c.width, 1000)));
        EXPECT_EQ(LineStarts(g), c.starts);
        EXPECT_EQ(g.vertexCount(), static_cast<int>(std::u16string_view(c.text).size()) * 4);
    }
    // Overflow: only hard breaks.
    TextGenerator g;
    TextGenerationSettings s = Settings(20, 1000);
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    ASSERT_TRUE(g.Populate("aaaa bbbb cccc\ndd", s));
    EXPECT_EQ(LineStarts(g), (std::vector<int>{0, 15}));
}

TEST_F(TextGenTest, NineAlignments) {
    // "ab" is 10 wide and 10 high in a 100 x 50 box around its centre: x -50..50, y -25..25.
    struct Case {
        TextAnchor anchor;
        float x, top;
    } cases[] = {
        {TextAnchor::UpperLeft, -50, 25},   {TextAnchor::UpperCenter, -5, 25},   {TextAnchor::UpperRight, 40, 25},
        {TextAnchor::MiddleLeft, -50, 5},   {TextAnchor::MiddleCenter, -5, 5},   {TextAnchor::MiddleRight, 40, 5},
        {TextAnchor::LowerLeft, -50, -15},  {TextAnchor::LowerCenter, -5, -15},  {TextAnchor::LowerRight, 40, -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        TextGenerationSettings s = Settings(100, 50);
        s.textAnchor = c.anchor;
        TextGenerator g;
        ASSERT_TRUE(g.Populate("ab", s));
        ASSERT_EQ(g.lineCount(), 1);
        EXPECT_FLOAT_EQ(g.lines()[0].topY, c.top);
        // The test font's glyph box: x 0..advance, y -0.2..0.8 of the size around the baseline,
        // which lies 8 below the line's top.
        EXPECT_FLOAT_EQ(g.verts()[0].position.x, c.x);
        EXPECT_FLOAT_EQ(g.verts()[0].position.y, c.top);
        EXPECT_FLOAT_EQ(g.verts()[4].position.x, c.x + 5);
        EXPECT_FLOAT_EQ(g.verts()[3].position.y, c.top - 10);
    }
    // The pivot moves the box: pivot (0, 1) puts its top-left corner on the origin.
    TextGenerationSettings s = Settings(100, 50);
    s.pivot = {0, 1};
    TextGenerator g;
    ASSERT_TRUE(g.Populate("ab", s));
    EXPECT_FLOAT_EQ(g.verts()[0].position.x, 0);
    EXPECT_FLOAT_EQ(g.verts()[0].position.y, 0);
}

TEST_F(TextGenTest, LineSpacingMultipliesTheDistanceBetweenLines) {
    for (float spacing : {1.0f, 1.5f, 0.5f}) {
        SCOPED_TRACE(spacing);
        TextGenerationSettings s = Settings(100, 100);
        s.lineSpacing = spacing;
        TextGenerator g;
        ASSERT_TRUE(g.Populate("a\nb\nc", s));
        ASSERT_EQ(g.lineCount(), 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(g.lines()[k].topY, 50 - 10 * spacing * static_cast<float>(k));
            EXPECT_FLOAT_EQ(g.lines()[k].height, 10 * spacing);
        }
        EXPECT_FLOAT_EQ(TextGenerator().GetPreferredHeight("a\nb\nc", s), 30 * spacing);
    }
}

TEST_F(TextGenTest, TruncationKeepsWholeLinesAndEveryIndex) {
    TextGenerator g;
    ASSERT_TRUE(g.Populate("a\nb\nc", Settings(100, 25)));
    EXPECT_EQ(g.lineCount(), 2);
    EXPECT_EQ(g.vertexCount(), 20);
    EXPECT_EQ(g.characterCountVisible(), 4);
    EXPECT_FALSE(ZeroSize(g, 2));
    EXPECT_TRUE(ZeroSize(g, 4));
    // Too low for one line: nothing drawn.
    ASSERT_TRUE(g.Populate("abc", Settings(100, 5)));
    EXPECT_EQ(g.lineCount(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ZeroSize(g, i));
    TextGenerationSettings s = Settings(100, 5);
    s.verticalOverflow = VerticalWrapMode::Overflow;
    ASSERT_TRUE(g.Populate("abc", s));
    EXPECT_EQ(g.lineCount(), 1);
}

TEST_F(TextGenTest, PreferredSizes) {
    TextGenerator g;
    EXPECT_FLOAT_EQ(g.GetPreferredWidth("abc def", Settings()), 35);
    EXPECT_FLOAT_EQ(g.GetPreferredWidth("abc\nlonger line", Settings()), 55);
    // Trailing blanks do not widen a line; a no-break space does.
    EXPECT_FLOAT_EQ(g.GetPreferredWidth("ab  ", Settings()), 10);
    EXPECT_FLOAT_EQ(g.GetPreferredWidth(U8(u"ab\u00A0"), Settings()), 20);
    EXPECT_FLOAT_EQ(g.GetPreferredHeight("abc def", Settings(20, 0)), 20);
    EXPECT_FLOAT_EQ(g.GetPreferredHeight("abc def", Settings(100, 0)), 10);
    EXPECT_EQ(g.lineCount(), 1);  // the layout of the last measure stays readable
    // Tags take no width; a size tag makes its line taller.
    EXPECT_FLOAT_EQ(g.GetPreferredWidth("<b>ab</b><color=#00ff00>c</color>", Settings()), 15);
    EXPECT_FLOAT_EQ(g.GetPreferredHeight("a<size=30>b</size>\nc", Settings(100, 0)), 40);
    TextGenerationSettings plain = Settings();
    plain.richText = false;
    EXPECT_FLOAT_EQ(g.GetPreferredWidth("<b>ab</b>", plain), 45);
}

TEST_F(TextGenTest, RichTextColoursItsGlyphsAndKeepsIndices) {
    TextGenerationSettings s = Settings(400, 100);
    s.color = Color(1, 1, 1, 0.5f);
    TextGenerator g;
    const std::string text = "a<color=#ff000080>b<color=#00ff00>c</color>d</color>e";
    ASSERT_TRUE(g.Populate(text, s));
    ASSERT_EQ(g.vertexCount(), static_cast<int>(text.size()) * 4);
    auto colorOf = [&](char ch) { return g.verts()[text.find(std::string(">") + ch) * 4 + 4].color; };
    EXPECT_EQ(g.verts()[0].color, Rgba8(255, 255, 255, 128));
    EXPECT_EQ(colorOf('b'), Rgba8(255, 0, 0, 64));  // the vertex colour times the tag's
    EXPECT_EQ(colorOf('c'), Rgba8(0, 255, 0, 128));
    EXPECT_EQ(colorOf('d'), Rgba8(255, 0, 0, 64));
    EXPECT_EQ(colorOf('e'), Rgba8(255, 255, 255, 128));
    // Only the letters draw; their pens advance as if the tags were not there.
    int drawn = 0;
    for (int i = 0; i < static_cast<int>(text.size()); ++i) drawn += !ZeroSize(g, i);
    EXPECT_EQ(drawn, 5);
    EXPECT_FLOAT_EQ(g.verts()[(text.size() - 1) * 4].position.x - g.verts()[0].position.x, 20);

    // Malformed or unmatched tags are plain text.
    for (const char* plain : {"<color=#ff00>x", "<color=red>x", "</b>x", "<size=0>x", "<size=-3>x", "<b x", "<i>>"}) {
        SCOPED_TRACE(plain);
        ASSERT_TRUE(g.Populate(plain, s));
        const std::string p = plain;
        int drawnHere = 0;
        for (int i = 0; i < static_cast<int>(p.size()); ++i) drawnHere += !ZeroSize(g, i);
        const int tagUnits = p == "<i>>" ? 3 : 0;
        EXPECT_EQ(drawnHere, static_cast<int>(p.size()) - tagUnits - static_cast<int>(std::count(p.begin(), p.end(), ' ')));
    }
    // Rich text off: tags are text.
    s.richText = false;
    ASSERT_TRUE(g.Populate("<b>x</b>", s));
    EXPECT_FALSE(ZeroSize(g, 0));
}

TEST_F(TextGenTest, SizeBoldAndItalicTags) {
    Ref<Font> dejavu = FontGlyphs::Builtin();
    FontGlyphs& fg = FontGlyphs::Of(dejavu.Get());
    TextGenerationSettings s = Settings(400, 200, dejavu);
    s.fontSize = 20;
    TextGenerator g;
    ASSERT_TRUE(g.Populate("A<b>A</b><i>A</i><size=40>A</size>", s));
    GlyphInfo regular, bold, big;
    ASSERT_TRUE(fg.GetGlyphMetrics(U'A', 20, FontStyle::Normal, regular));
    ASSERT_TRUE(fg.GetGlyphMetrics(U'A', 20, FontStyle::Bold, bold));
    ASSERT_TRUE(fg.GetGlyphMetrics(U'A', 40, FontStyle::Normal, big));
    EXPECT_GT(bold.advance, regular.advance);  // DejaVu Sans Bold
    const auto& c = g.characters();
    EXPECT_FLOAT_EQ(c[0].charWidth, regular.advance);
    EXPECT_FLOAT_EQ(c[4].charWidth, bold.advance);
    EXPECT_FLOAT_EQ(c[12].charWidth, regular.advance);  // italic keeps the advance
    EXPECT_FLOAT_EQ(c[26].charWidth, big.advance);
    // Italic: the quad is sheared, its top moved right by the shear times the height.
    const auto* q = &g.verts()[12 * 4];
    EXPECT_NEAR(q[0].position.x - q[3].position.x, FontGlyphs::kItalicShear * (regular.maxY - regular.minY), 1e-4);
    const auto* up = &g.verts()[0];
    EXPECT_EQ(up[0].position.x, up[3].position.x);
    // The bigger glyph is taller.
    const auto* b = &g.verts()[26 * 4];
    EXPECT_NEAR(b[0].position.y - b[3].position.y, big.maxY - big.minY, 1e-4);
}

// Advances of the built-in font at size 20, unhinted: pinned, and the same as FreeType's.
TEST_F(TextGenTest, BuiltinFontAdvancesMatchFreeType) {
    struct Case {
        char32_t ch;
        float advance;
    } cases[] = {{U'A', 13.681641f}, {U'a', 12.255859f}, {U'W', 19.775391f},
                 {U'i', 5.556641f},  {U' ', 6.357422f},  {U'1', 12.724609f}};
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    const auto bytes = detail::BuiltinFontRegular();
    ASSERT_EQ(FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
    EXPECT_STREQ(face->family_name, "DejaVu Sans");
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 20), 0);
    FontGlyphs& fg = FontGlyphs::Of(FontGlyphs::Builtin().Get());
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ch));
        ASSERT_EQ(FT_Load_Char(face, c.ch, FT_LOAD_NO_HINTING), 0);
        const float direct = static_cast<float>(face->glyph->linearHoriAdvance) / 65536.0f;
        GlyphInfo info;
        ASSERT_TRUE(fg.GetGlyphMetrics(c.ch, 20, FontStyle::Normal, info));
        EXPECT_NEAR(info.advance, c.advance, 1e-4);
        EXPECT_FLOAT_EQ(info.advance, direct);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    EXPECT_EQ(FontGlyphs::Builtin()->name(), FontGlyphs::kBuiltinFontName);
    // DejaVu Sans has no CJK ideographs: a glyph the font lacks is a zero-size quad.
    EXPECT_FALSE(fg.HasCharacter(U'\u4E2D'));
    TextGenerator g;
    ASSERT_TRUE(g.Populate("a\xE4\xB8\xAD" "b", Settings(400, 100, FontGlyphs::Builtin())));
    EXPECT_TRUE(ZeroSize(g, 1));
    EXPECT_FALSE(ZeroSize(g, 2));
}

// A font asset packed from the system's font file (bundle kind 4) draws through FreeType with
// the built-in font's metrics.
TEST_F(TextGenTest, AFontAssetFromItsFileDrawsThroughFreeType) {
    RegisterEngineImporters();
    auto entries = BundleImporters::ImportFile(VASK_DEJAVU_SANS_PATH);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].kind, AssetKind::Font);
    Ref<Font> font = AssetCodec::Decode((*entries)[0], {}, {}).As<Font>();
    ASSERT_TRUE(Alive(font));
    FontGlyphs& fg = FontGlyphs::Of(font.Get());
    EXPECT_FALSE(fg.isTestFont());
    GlyphInfo mine, builtin;
    ASSERT_TRUE(fg.GetGlyphMetrics(U'g', 20, FontStyle::Normal, mine));
    ASSERT_TRUE(FontGlyphs::Of(FontGlyphs::Builtin().Get()).GetGlyphMetrics(U'g', 20, FontStyle::Normal, builtin));
    EXPECT_EQ(mine.advance, builtin.advance);
    EXPECT_EQ(mine.minY, builtin.minY);
    EXPECT_LT(mine.minY, 0);  // the descender
    // Bytes that are no font: a font without glyphs, which draws nothing.
    auto broken = Font::Create("broken", {1, 2, 3, 4});
    EXPECT_FALSE(FontGlyphs::Of(broken.Get()).HasCharacter(U'a'));
    TextGenerator g;
    ASSERT_TRUE(g.Populate("ab", Settings(100, 100, broken)));
    EXPECT_TRUE(ZeroSize(g, 0));
}

}  // namespace
}  // namespace torvex::test
