// Laying out a 2,000-unit paragraph of mixed Latin and CJK text at width 400 in DejaVu Sans
// (size 20, glyphs already in the atlas), beside a plain loop that sums FreeType's unhinted
// advances over the same characters. The figure that matters is the ratio.

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "platform/corelib/Text.h"
#include "platform/engine/Player.h"
#include "platform/engine/gui/BuiltinFontData.h"
#include "platform/engine/gui/FontGlyphs.h"
#include "platform/engine/ui/TextGenerator.h"

namespace {

constexpr int kUnits = 2'000;
constexpr int kSize = 20;

std::u16string Paragraph() {
    const std::u16string latin = u"The quick brown fox jumps over the lazy dog. ";
    const std::u16string cjk = u"\u654F\u6377\u7684\u68D5\u8272\u72D0\u72F8\u8DF3\u8FC7\u4E86\u61D2\u72D7\u3002";
    std::u16string out;
    for (int i = 0; static_cast<int>(out.size()) < kUnits; ++i) out += (i % 2 == 0) ? latin : cjk;
    out.resize(kUnits);
    return out;
}

void BM_TextLayoutMixedParagraph(benchmark::State& state) {
    torvex::Player player;
    const std::u16string text = Paragraph();
    torvex::TextGenerationSettings s;
    s.font = torvex::FontGlyphs::Builtin();
    s.fontSize = kSize;
    s.generationExtents = {400, 100000};
    torvex::TextGenerator g;
    g.PopulateUnits(text, s);  // the glyphs into the atlas
    for (auto _ : state) {
        g.PopulateUnits(text, s);
        benchmark::DoNotOptimize(g.verts().data());
    }
    state.counters["lines"] = g.lineCount();
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_TextLayoutMixedParagraph);

void BM_Baseline_FreeTypeAdvanceSum(benchmark::State& state) {
    const std::u16string text = Paragraph();
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    FT_Face face = nullptr;
    const auto bytes = torvex::detail::BuiltinFontRegular();
    FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
    FT_Set_Pixel_Sizes(face, 0, kSize);
    for (auto _ : state) {
        FT_Fixed sum = 0;
        for (char16_t c : text)
            if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) sum += face->glyph->linearHoriAdvance;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_Baseline_FreeTypeAdvanceSum);

}  // namespace

BENCHMARK_MAIN();
