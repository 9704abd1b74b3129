#pragma once
// Glyphs of a font: metrics per character at an integer size (1 to 256) and style, and a glyph atlas per
// font (an engine texture) that holds only the characters asked for. A font with file bytes is
// read through FreeType, unhinted, so its metrics are the same on every machine with the same
// font file; a font without bytes is the test font with fixed metrics (an ASCII advance of half
// the size, CJK and no-break space a whole size, line height the size). When the atlas grows
// or is rebuilt, the texture coordinates of every glyph move and textureRebuilt() is raised
// with the font. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/Event.h"
#include "platform/engine/Object.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

class Font;
class Material;
class Texture2D;

enum class FontStyle : int { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

inline bool IsBold(FontStyle s) noexcept { return s == FontStyle::Bold || s == FontStyle::BoldAndItalic; }
inline bool IsItalic(FontStyle s) noexcept { return s == FontStyle::Italic || s == FontStyle::BoldAndItalic; }

struct GlyphInfo {
    // Extents around the pen on the baseline (y up), and the pen's advance.
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    float advance = 0;
    // Corners of the glyph's cell in the atlas (empty for metrics read without the atlas).
    Vec2 uvTopLeft, uvTopRight, uvBottomRight, uvBottomLeft;
};

class FontGlyphs {
public:
    // The built-in font's lookup name.
    static constexpr const char* kBuiltinFontName = "Arial.ttf";
    // Italic glyph quads are sheared: a point at height y moves right by y times this.
    static constexpr float kItalicShear = 0.2f;
    // The atlas starts at this side and doubles (height first) up to kMaxAtlasSide.
    static constexpr int kFirstAtlasSide = 128;
    static constexpr int kMaxAtlasSide = 4096;

    // The glyph set of a live font (made on first use). Throws corelib::ArgumentNullException
    // for none.
    static FontGlyphs& Of(const Font* font);
    // The engine's built-in font (DejaVu Sans, bold from DejaVu Sans Bold), kept for the run.
    static Ref<Font> Builtin();

    // True for the fixed-metrics font (a font without file bytes).
    bool isTestFont() const noexcept;
    // Whether the font can draw the character (a code point; a lone surrogate has none).
    bool HasCharacter(char32_t cp, FontStyle style = FontStyle::Normal) const;
    // The glyph's metrics without touching the atlas (uv corners empty). False when the font
    // has no glyph for it.
    bool GetGlyphMetrics(char32_t cp, int size, FontStyle style, GlyphInfo& out) const;

    // False while the character is not in the atlas at that size and style.
    bool GetCharacterInfo(char16_t ch, int size, GlyphInfo& out) const;
    bool GetCharacterInfo(char32_t cp, int size, FontStyle style, GlyphInfo& out) const;
    // Adds the text's characters (surrogate pairs as one) at that size and style to the atlas.
    // Characters the font cannot draw are skipped.
    void RequestCharacters(std::string_view utf8, int size, FontStyle style = FontStyle::Normal);
    void RequestCharacters(std::u16string_view text, int size, FontStyle style = FontStyle::Normal);

    // Line metrics at a size: ascent above the baseline and descent below it (both positive),
    // and the distance between baselines.
    float ascent(int size) const;
    float descent(int size) const;
    float lineHeight(int size) const;

    // The font's material, drawn with pass 0; its main texture is the atlas.
    const Material* material() const;
    // The atlas: white, coverage in alpha. The same texture for the life of the set; it is
    // resized in place when it grows.
    Ref<Texture2D> texture() const;
    int glyphCount() const;

    static Event<const Font*>& textureRebuilt();
    // Forgets every glyph set (engine reset, tests).
    static void Reset();

    struct Impl;
    explicit FontGlyphs(const Font* font);
    ~FontGlyphs();
    FontGlyphs(const FontGlyphs&) = delete;
    FontGlyphs& operator=(const FontGlyphs&) = delete;

private:
    Impl* impl_;
};

// The characters the test font draws a whole size wide (and that break lines anywhere).
bool IsCjkUnit(char32_t cp) noexcept;

}  // namespace torvex
