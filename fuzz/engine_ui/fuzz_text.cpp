// The rich-text parser and the text generator over arbitrary UTF-8 with a random width, height,
// size, style, alignment, wrap modes and font (the fixed-metrics test font or the built-in
// DejaVu Sans). Every layout holds one quad and one character per UTF-16 unit, and its line
// starts rise inside the text. Seeds: corpus/fuzz_text/.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/corelib/Text.h"
#include "platform/engine/Player.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/gui/FontGlyphs.h"
#include "platform/engine/ui/TextGenerator.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static torvex::Player* player = new torvex::Player();
    static torvex::Ref<torvex::Font> testFont = torvex::Font::Create("fuzz test font");
    (void)player;
    if (size < 6) return 0;
    torvex::TextGenerationSettings s;
    const bool dejavu = data[0] & 1;
    s.font = dejavu ? torvex::FontGlyphs::Builtin() : testFont;
    s.fontSize = 1 + (data[1] % 64);
    s.fontStyle = static_cast<torvex::FontStyle>((data[0] >> 1) & 3);
    s.textAnchor = static_cast<torvex::TextAnchor>(data[2] % 9);
    s.horizontalOverflow = (data[0] & 8) ? torvex::HorizontalWrapMode::Overflow : torvex::HorizontalWrapMode::Wrap;
    s.verticalOverflow = (data[0] & 16) ? torvex::VerticalWrapMode::Overflow : torvex::VerticalWrapMode::Truncate;
    s.richText = !(data[0] & 32);
    s.lineSpacing = static_cast<float>(static_cast<std::int8_t>(data[5])) / 32.0f;
    s.generationExtents = {static_cast<float>(data[3]) * 4.0f, static_cast<float>(data[4]) * 4.0f};
    const std::string_view text(reinterpret_cast<const char*>(data + 6), size - 6);
    const std::u16string units = corelib::ToUtf16(text);

    const auto rich = torvex::ParseRichText(units, s.fontSize, s.fontStyle);
    Check(rich.size() == units.size());

    torvex::TextGenerator g;
    Check(g.Populate(text, s));
    Check(g.vertexCount() == static_cast<int>(units.size()) * 4);
    Check(g.characterCount() == static_cast<int>(units.size()));
    int last = -1;
    for (const torvex::UILineInfo& l : g.lines()) {
        Check(l.startCharIdx > last || (last == -1 && l.startCharIdx == 0));
        Check(l.startCharIdx <= static_cast<int>(units.size()));
        last = l.startCharIdx;
    }
    Check(g.characterCountVisible() <= static_cast<int>(units.size()));
    Check(g.GetPreferredWidth(text, s) >= 0);
    Check(g.GetPreferredHeight(text, s) >= 0);
    return 0;
}
