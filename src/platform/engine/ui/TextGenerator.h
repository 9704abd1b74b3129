#pragma once
// Lays text out for the text widget: one quad per UTF-16 unit in unit order (TL, TR, BR, BL),
// zero-size quads for units that draw nothing (blanks, line feeds, rich-text tags, the second
// unit of a surrogate pair, glyphs the font lacks, lines cut by truncation), so quad k always
// belongs to unit k. Lines break at breakable white space (U+0020 and the other white space
// except U+00A0), between the characters of a word longer than the line, at "\n", and before
// and after CJK characters.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/gui/FontGlyphs.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/ui/UiVertex.h"

namespace torvex {

class Font;

enum class TextAnchor : int {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};
enum class HorizontalWrapMode : int { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
    Ref<Font> font;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    // Multiplies the distance between baselines.
    float lineSpacing = 1.0f;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool richText = true;
    Color color = Color::White();
    // The box the text is laid out in, placed around the origin by the pivot.
    Vec2 generationExtents{0.0f, 0.0f};
    Vec2 pivot{0.5f, 0.5f};
};

struct UILineInfo {
    int startCharIdx = 0;
    float height = 0;  // baseline to baseline
    float topY = 0;
};

struct UICharInfo {
    Vec2 cursorPos;  // pen position on the line's top
    float charWidth = 0;
};

// What the rich-text markup makes of one unit. Tags are <color=#rrggbb>, <color=#rrggbbaa>,
// <size=N>, <b>, <i> and their closing tags; anything else in angle brackets (and a closing tag
// with nothing open) is plain text.
struct RichUnit {
    bool tag = false;
    Color color = Color::White();
    int size = 0;
    FontStyle style = FontStyle::Normal;
};
std::vector<RichUnit> ParseRichText(std::u16string_view text, int size, FontStyle style);

class TextGenerator {
public:
    // Lays the text out; false (and nothing laid out) without a live font.
    bool Populate(std::string_view utf8, const TextGenerationSettings& settings);
    bool PopulateUnits(std::u16string_view text, const TextGenerationSettings& settings);
    // Widest line with unlimited width; the height with the settings' width (both unclipped).
    float GetPreferredWidth(std::string_view utf8, const TextGenerationSettings& settings);
    float GetPreferredHeight(std::string_view utf8, const TextGenerationSettings& settings);
    // Forgets the last layout.
    void Invalidate();

    const std::vector<UiVertex>& verts() const noexcept { return verts_; }
    const std::vector<UILineInfo>& lines() const noexcept { return lines_; }
    const std::vector<UICharInfo>& characters() const noexcept { return chars_; }
    int vertexCount() const noexcept { return static_cast<int>(verts_.size()); }
    int lineCount() const noexcept { return static_cast<int>(lines_.size()); }
    int characterCount() const noexcept { return static_cast<int>(chars_.size()); }
    // Units on the lines kept by truncation.
    int characterCountVisible() const noexcept { return visibleChars_; }
    // The box of the drawn quads.
    Rect rectExtents() const noexcept { return extents_; }
    // The widest line and the height of all lines of the last layout.
    float width() const noexcept { return width_; }
    float height() const noexcept { return height_; }

private:
    float Measure(std::string_view utf8, const TextGenerationSettings& settings, bool unlimitedWidth);
    void Layout(std::u16string_view text, const TextGenerationSettings& settings, bool withAtlas);

    std::vector<UiVertex> verts_;
    std::vector<UILineInfo> lines_;
    std::vector<UICharInfo> chars_;
    int visibleChars_ = 0;
    Rect extents_{};
    float width_ = 0;
    float height_ = 0;
};

}  // namespace torvex
