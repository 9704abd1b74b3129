#pragma once
// Glyphs of a font for immediate drawing: a dynamic glyph texture per font that holds only the
// characters asked for, at integer sizes, with deterministic metrics (an ASCII advance of half
// the size, CJK and no-break space a whole size, line height the size). When the texture grows,
// the texture coordinates of every glyph move and textureRebuilt() is raised with the font.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/Event.h"
#include "platform/engine/Object.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

class Font;
class Material;

struct GlyphInfo {
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    float advance = 0;
    Vec2 uvTopLeft, uvTopRight, uvBottomRight, uvBottomLeft;
};

class FontGlyphs {
public:
    // The built-in font's lookup name.
    static constexpr const char* kBuiltinFontName = "Arial.ttf";
    // Glyph cells per texture row.
    static constexpr int kColumns = 16;

    // The glyph set of a live font (made on first use). Throws corelib::ArgumentNullException
    // for none.
    static FontGlyphs& Of(const Font* font);
    // The engine's built-in font, kept for the run.
    static Ref<Font> Builtin();

    // False while the character is not in the texture at that size.
    bool GetCharacterInfo(char16_t ch, int size, GlyphInfo& out) const;
    // Adds the text's characters at that size to the texture.
    void RequestCharacters(std::string_view utf8, int size);
    // The font's material, drawn with pass 0.
    const Material* material() const;
    int glyphCount() const;
    int textureRows() const;

    static Event<const Font*>& textureRebuilt();
    // Forgets every glyph set (engine reset, tests).
    static void Reset();

    struct Impl;
    explicit FontGlyphs(const Font* font);
    ~FontGlyphs();

private:
    Impl* impl_;
};

}  // namespace torvex
