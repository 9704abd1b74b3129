// Texts as the rasteriser draws them: the test font's glyphs are solid boxes at their quads,
// tag colours colour their glyphs, and a DejaVu Sans paragraph is written as a PNG to look at.

#include <string>

#include "engine_ui/ui_fixture.h"
#include "platform/engine/gui/FontGlyphs.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/ScreenCapture.h"
#include "platform/engine/ui/Text.h"

namespace torvex::test {
namespace {

class TextPixelTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        FontGlyphs::Reset();
    }
    void TearDown() override {
        FontGlyphs::Reset();
        UiTest::TearDown();
    }
    // Lit pixels (alpha above 0) in the rows [y0, y1).
    static int LitInRows(const PixelBuffer& p, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < p.width(); ++x) n += p.At(x, y).a > 0;
        return n;
    }
};

TEST_F(TextPixelTest, TestFontGlyphsAreBoxesAtTheirQuadsInTheirColours) {
    // A 200 x 100 rect in the middle of the 800 x 600 screen: its top-left corner at pixel
    // (300, 250). Size 20: "a" covers x 300..310, rows 250..270 (ascent 16, descent 4); "b" the
    // next 10 columns, in the tag's green.
    Text* t = AddGraphic<Text>("t", {200, 100});
    t->SetFont(Font::Create("test font"));
    t->SetFontSize(20);
    t->SetText("a<color=#00ff00>b</color> c");
    Frame();
    const PixelBuffer p = ScreenCapture::Capture();
    EXPECT_EQ(ScreenCapture::PixelAt(p, 305, 260), Rgba8(255, 255, 255, 255));
    EXPECT_EQ(ScreenCapture::PixelAt(p, 300, 250), Rgba8(255, 255, 255, 255));
    EXPECT_EQ(ScreenCapture::PixelAt(p, 309, 269), Rgba8(255, 255, 255, 255));
    EXPECT_EQ(ScreenCapture::PixelAt(p, 315, 260), Rgba8(0, 255, 0, 255));
    EXPECT_EQ(ScreenCapture::PixelAt(p, 299, 260).a, 0);  // left of the text
    EXPECT_EQ(ScreenCapture::PixelAt(p, 305, 270).a, 0);  // below the descent
    EXPECT_EQ(ScreenCapture::PixelAt(p, 325, 260).a, 0);  // the blank
    EXPECT_EQ(ScreenCapture::PixelAt(p, 335, 260), Rgba8(255, 255, 255, 255));  // "c"
    // The tags themselves draw nothing: the row holds exactly three glyph boxes.
    EXPECT_EQ(LitInRows(p, 250, 270), 3 * 10 * 20);
}

TEST_F(TextPixelTest, ParagraphInDejaVuSansIsWrittenAsAPng) {
    auto* bg = AddGraphic<Image>("bg", {800, 600});
    bg->SetColor({0.1f, 0.12f, 0.18f, 1});
    Text* t = AddGraphic<Text>("paragraph", {600, 300});
    t->SetFontSize(24);
    t->SetText("A paragraph in DejaVu Sans that wraps at the width of its rect, with a <color=#ffcc33>colour "
               "tag</color>, <b>bold</b>, <i>italic</i> and <size=32>bigger</size> words. Line spacing and the "
               "nine alignments come from the generator.");
    Frame();
    const PixelBuffer p = ScreenCapture::Capture();
    ScreenCapture::WritePng(p, "text_paragraph.png");
    // Every line of the paragraph lights pixels lighter than the background; below it nothing.
    const auto& lines = t->cachedTextGenerator().lines();
    ASSERT_GE(lines.size(), 3u);
    for (const UILineInfo& l : lines) {
        const int top = 300 - static_cast<int>(l.topY);
        int light = 0;
        for (int y = top; y < top + static_cast<int>(l.height); ++y)
            for (int x = 100; x < 700; ++x) light += p.At(x, y).r > 128;
        EXPECT_GT(light, 200) << "line at " << l.topY;
    }
    const float bottom = lines.back().topY - lines.back().height;
    for (int x = 100; x < 700; ++x) EXPECT_LT(p.At(x, 300 - static_cast<int>(bottom) + 2).r, 60);
    // The tagged words are yellow: some pixels with much more red than blue.
    int yellow = 0;
    for (int y = 150; y < 450; ++y)
        for (int x = 100; x < 700; ++x) {
            const Rgba8 c = p.At(x, y);
            yellow += c.r > 200 && c.g > 150 && c.b < 120;
        }
    EXPECT_GT(yellow, 50);
}

}  // namespace
}  // namespace torvex::test
