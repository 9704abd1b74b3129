/*
 * Turns a string and its settings into positioned, textured quads, or just into a width or height.
 * Layout works in a fixed order: markup gives each unit a size, style and color, units are
 * classified, glyphs are looked up, the units are cut into lines, the lines are measured and
 * placed, and last the quads are written. Populate goes through to the end with atlas cells; the
 * preferred-size calls stop before the quads and use metrics alone. Both overwrite the same result
 * fields, so a caller that wants to keep its vertices must measure with another generator.
 */
#include "platform/engine/ui/TextGenerator.h"

#include <algorithm>

#include "platform/corelib/Text.h"
#include "platform/engine/assets/Font.h"

namespace torvex {

namespace {

// Slack for rounding, so a line that exactly fills the width or height still fits.
constexpr float kEps = 1e-3f;
// Longest tag body between the angle brackets ("color=#rrggbbaa" is 15).
constexpr std::size_t kMaxTagBody = 24;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
// The no-break space is left out so that it is laid out as a glyph and gives no break; the line
// feed has a kind of its own.
bool IsBreakableSpace(char16_t u) { return u != 0x00A0 && u != u'\n' && corelib::IsWhiteSpace(u); }

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool StartsWith(std::u16string_view s, std::u16string_view p) { return s.substr(0, p.size()) == p; }

FontStyle StyleOf(bool bold, bool italic) {
    if (bold && italic) return FontStyle::BoldAndItalic;
    if (bold) return FontStyle::Bold;
    return italic ? FontStyle::Italic : FontStyle::Normal;
}

// The open tags at one point of the text. Colors and sizes are stacks, so closing a tag brings
// back the enclosing value; bold and italic only need a nesting count.
struct Markup {
    std::vector<Color> colors;
    std::vector<int> sizes;
    int bold = 0;
    int italic = 0;

    // Applies one tag body; false when it is no tag (then it is plain text).
    bool Apply(std::u16string_view body) {
        if (body == u"b") return ++bold, true;
        if (body == u"i") return ++italic, true;
        if (body == u"/b") return bold > 0 ? (--bold, true) : false;
        if (body == u"/i") return italic > 0 ? (--italic, true) : false;
        if (body == u"/color") return colors.empty() ? false : (colors.pop_back(), true);
        if (body == u"/size") return sizes.empty() ? false : (sizes.pop_back(), true);
        if (StartsWith(body, u"color=#")) {
            std::u16string_view hex = body.substr(7);
            if (hex.size() != 6 && hex.size() != 8) return false;
            // Alpha stays 255 for the six-digit form: "ff8000" gives 255, 128, 0, 255.
            int v[4] = {0, 0, 0, 255};
            for (std::size_t k = 0; k < hex.size(); k += 2) {
                const int hi = HexDigit(hex[k]), lo = HexDigit(hex[k + 1]);
                if (hi < 0 || lo < 0) return false;
                v[k / 2] = hi * 16 + lo;
            }
            colors.push_back(Color(Rgba8(static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]),
                                         static_cast<std::uint8_t>(v[2]), static_cast<std::uint8_t>(v[3]))));
            return true;
        }
        if (StartsWith(body, u"size=")) {
            std::u16string_view digits = body.substr(5);
            // At most four digits, so the number ends at 9999 and cannot overflow. Zero is refused
            // below.
            if (digits.empty() || digits.size() > 4) return false;
            int n = 0;
            for (char16_t c : digits) {
                if (c < u'0' || c > u'9') return false;
                n = n * 10 + (c - u'0');
            }
            if (n <= 0) return false;
            sizes.push_back(n);
            return true;
        }
        return false;
    }
};

// Trail is the second half of a surrogate pair. Missing covers a surrogate without its partner and
// a glyph the font could not supply.
enum class Kind : std::uint8_t { Glyph, Space, Newline, Tag, Trail, Missing };

struct Unit {
    Kind kind = Kind::Missing;
    char32_t cp = 0;
    GlyphInfo g;
    float adv = 0;
};

// Units from start up to, but not including, end. The width leaves out spaces at the end of the
// line.
struct LineRange {
    std::size_t start, end;
    float width;
};

}  // namespace

// Returns one entry per UTF-16 unit, so the result can be indexed like the text. A tag's own units
// carry the state from before the tag, since that state is read before the tag is applied.
std::vector<RichUnit> ParseRichText(std::u16string_view t, int size, FontStyle style) {
    std::vector<RichUnit> out(t.size());
    Markup m;
    const bool baseBold = IsBold(style), baseItalic = IsItalic(style);
    std::size_t i = 0;
    while (i < t.size()) {
        RichUnit cur;
        cur.color = m.colors.empty() ? Color::White() : m.colors.back();
        cur.size = m.sizes.empty() ? size : m.sizes.back();
        cur.style = StyleOf(baseBold || m.bold > 0, baseItalic || m.italic > 0);
        if (t[i] == u'<') {
            // Allows a body of 24 units: with "<" at i, the latest ">" is at i + 25, just below
            // the limit of i + 26. The cap also keeps a stray "<" from scanning the whole text.
            const std::size_t limit = std::min(t.size(), i + 2 + kMaxTagBody);
            std::size_t end = i + 1;
            while (end < limit && t[end] != u'>' && t[end] != u'<') ++end;
            if (end < limit && t[end] == u'>' && m.Apply(t.substr(i + 1, end - i - 1))) {
                cur.tag = true;
                for (std::size_t k = i; k <= end; ++k) out[k] = cur;
                i = end + 1;
                continue;
            }
        }
        // A "<" that opens no tag is kept as text and the scan moves on by one unit, so in "<<b>"
        // the second "<" still starts a tag.
        out[i++] = cur;
    }
    return out;
}

// Must run before each layout, because Layout appends to lines_ and only ever raises width_.
void TextGenerator::Invalidate() {
    verts_.clear();
    lines_.clear();
    chars_.clear();
    visibleChars_ = 0;
    extents_ = {};
    width_ = height_ = 0;
}

bool TextGenerator::Populate(std::string_view utf8, const TextGenerationSettings& settings) {
    return PopulateUnits(corelib::ToUtf16(utf8), settings);
}

bool TextGenerator::PopulateUnits(std::u16string_view text, const TextGenerationSettings& settings) {
    Invalidate();
    if (!Alive(settings.font)) return false;
    Layout(text, settings, true);
    return true;
}

// Works on a copy of the settings with truncation switched off, so the height counts every line.
// The lines of the previous result are replaced and its vertices are gone afterwards.
float TextGenerator::Measure(std::string_view utf8, const TextGenerationSettings& settings, bool unlimitedWidth) {
    Invalidate();
    if (!Alive(settings.font)) return 0;
    TextGenerationSettings s = settings;
    if (unlimitedWidth) s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    Layout(corelib::ToUtf16(utf8), s, false);
    return unlimitedWidth ? width_ : height_;
}

float TextGenerator::GetPreferredWidth(std::string_view utf8, const TextGenerationSettings& settings) {
    return Measure(utf8, settings, true);
}

float TextGenerator::GetPreferredHeight(std::string_view utf8, const TextGenerationSettings& settings) {
    return Measure(utf8, settings, false);
}

void TextGenerator::Layout(std::u16string_view t, const TextGenerationSettings& s, bool withAtlas) {
    FontGlyphs& fg = FontGlyphs::Of(s.font.Get());
    const std::size_t n = t.size();
    std::vector<RichUnit> rich;
    if (s.richText) {
        rich = ParseRichText(t, s.fontSize, s.fontStyle);
    } else {
        // The color stays white, which leaves the settings' color unchanged when the two are
        // multiplied.
        RichUnit plain;
        plain.size = s.fontSize;
        plain.style = s.fontStyle;
        rich.assign(n, plain);
    }

    // What each unit is.
    std::vector<Unit> units(n);
    for (std::size_t i = 0; i < n; ++i) {
        Unit& u = units[i];
        // Already claimed by the high surrogate before it.
        if (u.kind == Kind::Trail) continue;
        const char16_t c = t[i];
        if (rich[i].tag) u.kind = Kind::Tag;
        else if (c == u'\n') u.kind = Kind::Newline;
        else if (IsHigh(c) && i + 1 < n && IsLow(t[i + 1]) && !rich[i + 1].tag) {
            u.kind = Kind::Glyph;
            // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            u.cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (static_cast<char32_t>(t[i + 1]) - 0xDC00);
            units[i + 1].kind = Kind::Trail;
        } else if (IsHigh(c) || IsLow(c)) u.kind = Kind::Missing;
        else {
            u.kind = IsBreakableSpace(c) ? Kind::Space : Kind::Glyph;
            u.cp = c;
        }
    }

    // The glyphs into the atlas first (growing it moves every glyph), then their cells.
    if (withAtlas) {
        struct Group {
            int size;
            FontStyle style;
            std::u16string text;
        };
        // One request per distinct size and style, instead of one per character.
        std::vector<Group> groups;
        for (std::size_t i = 0; i < n; ++i) {
            if (units[i].kind != Kind::Glyph && units[i].kind != Kind::Space) continue;
            auto g = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& x) { return x.size == rich[i].size && x.style == rich[i].style; });
            if (g == groups.end()) g = groups.insert(groups.end(), Group{rich[i].size, rich[i].style, {}});
            g->text += t[i];
            // The loop skips Trail units, so the second half of a pair has to be added together
            // with its first.
            if (i + 1 < n && units[i + 1].kind == Kind::Trail) g->text += t[i + 1];
        }
        for (const Group& g : groups) fg.RequestCharacters(std::u16string_view(g.text), g.size, g.style);
    }
    for (std::size_t i = 0; i < n; ++i) {
        Unit& u = units[i];
        if (u.kind != Kind::Glyph && u.kind != Kind::Space) continue;
        const bool ok = withAtlas ? fg.GetCharacterInfo(u.cp, rich[i].size, rich[i].style, u.g)
                                  : fg.GetGlyphMetrics(u.cp, rich[i].size, rich[i].style, u.g);
        // A glyph that fails becomes Missing with no advance. A space keeps its kind, so the line
        // can still break there.
        if (!ok) {
            if (u.kind == Kind::Glyph) u.kind = Kind::Missing;
            continue;
        }
        u.adv = u.g.advance;
    }

    // Lines.
    const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    const float maxW = std::max(0.0f, s.generationExtents.x);
    std::vector<LineRange> ranges;
    std::size_t start = 0;
    // Each pass cuts off one line, and the ranges together cover the text without gaps. Empty text
    // gives one empty line, and a final line feed gives an empty line after it.
    for (;;) {
        float x = 0, content = 0, contentAtBreak = 0;
        std::size_t lastBreak = 0;  // 0: none (a break never starts a line at unit 0)
        bool has = false, prevCjk = false, ended = false;
        for (std::size_t i = start; i < n; ++i) {
            const Unit& u = units[i];
            if (u.kind == Kind::Newline) {
                ranges.push_back({start, i + 1, content});
                start = i + 1;
                ended = true;
                break;
            }
            if (u.kind == Kind::Tag || u.kind == Kind::Trail) continue;
            if (u.kind == Kind::Space) {
                // A space moves the pen but not content, and is not tested against the width.
                // Spaces at a wrap therefore stay on the upper line without widening it.
                x += u.adv;
                lastBreak = i + 1;
                contentAtBreak = content;
                prevCjk = false;
                continue;
            }
            const bool cjk = IsCjkUnit(u.cp);
            if (has && (cjk || prevCjk)) {
                lastBreak = i;
                contentAtBreak = content;
            }
            // With width 30 and every advance 10, "ab cd" reaches x = 30 after the space; "c"
            // would make 40, so the line ends at unit 3 with width 20. "abcd" has no break and is
            // cut before "d". Requiring `has` puts at least one unit on each line, so even a zero
            // width makes progress.
            if (wrap && has && u.adv > 0 && x + u.adv > maxW + kEps) {
                std::size_t at = i;
                float w = content;
                if (lastBreak > start) {
                    at = lastBreak;
                    w = contentAtBreak;
                }
                ranges.push_back({start, at, w});
                start = at;
                ended = true;
                break;
            }
            x += u.adv;
            content = x;
            has = true;
            prevCjk = cjk;
        }
        if (!ended) {
            ranges.push_back({start, n, content});
            break;
        }
    }

    // Heights, truncation and the block's place.
    struct LineMetrics {
        float lineH, asc, pitch;
    };
    std::vector<LineMetrics> lm(ranges.size());
    float total = 0;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        int size = 0;
        for (std::size_t i = ranges[k].start; i < ranges[k].end; ++i)
            if (units[i].kind != Kind::Tag && units[i].kind != Kind::Trail) size = std::max(size, rich[i].size);
        // Happens for a line with no units or only tags, which still needs a height.
        if (size == 0) size = s.fontSize;
        lm[k].lineH = fg.lineHeight(size);
        lm[k].asc = fg.ascent(size);
        lm[k].pitch = lm[k].lineH * s.lineSpacing;
        total += lm[k].pitch;
        width_ = std::max(width_, ranges[k].width);
    }
    height_ = std::max(0.0f, total);

    std::size_t shown = ranges.size();
    float shownHeight = total;
    // Keeps whole lines from the top and stops at the first that does not fit. With a pitch of 16
    // and a height of 40, two lines stay and shownHeight is 32.
    if (s.verticalOverflow == VerticalWrapMode::Truncate) {
        float cum = 0;
        shown = 0;
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            if (cum + lm[k].pitch > s.generationExtents.y + kEps) break;
            cum += lm[k].pitch;
            shown = k + 1;
        }
        shownHeight = cum;
    }

    const float w = s.generationExtents.x, h = s.generationExtents.y;
    // The origin is the pivot and y points up: a 200 by 50 box with pivot (0.5, 0.5) has left =
    // -100 and top = 25.
    const float left = -s.pivot.x * w, top = (1.0f - s.pivot.y) * h;
    const int anchor = std::clamp(static_cast<int>(s.textAnchor), 0, 8);
    // The anchor values run row by row, so LowerCenter (7) gives row 2 and column 1.
    const int row = anchor / 3, col = anchor % 3;
    float y0 = top;
    // With top 25, height 50 and 32 shown, the first line starts at 16 when centered and at 7 when
    // set at the bottom.
    if (row == 1) y0 = top - (h - shownHeight) * 0.5f;
    else if (row == 2) y0 = top - h + shownHeight;

    std::vector<float> originX(shown);
    float lineTop = y0;
    for (std::size_t k = 0; k < shown; ++k) {
        float x0 = left;
        if (col == 1) x0 = left + (w - ranges[k].width) * 0.5f;
        else if (col == 2) x0 = left + w - ranges[k].width;
        lines_.push_back({static_cast<int>(ranges[k].start), lm[k].pitch, lineTop});
        originX[k] = x0;
        lineTop -= lm[k].pitch;
    }
    visibleChars_ = shown == 0 ? 0 : static_cast<int>(ranges[shown - 1].end);
    // Measuring ends here, with sizes and lines set but no vertices.
    if (!withAtlas) return;

    // Quads, one per unit.
    verts_.resize(n * 4);
    chars_.resize(n);
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    const Color base = s.color;
    lineTop = y0;
    // Cut lines are walked too, so that their units also get a quad.
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        const bool visible = k < shown;
        float pen = visible ? originX[k] : left;
        const float topY = visible ? lineTop : top;
        const float baseline = topY - (visible ? lm[k].asc : 0.0f);
        for (std::size_t i = ranges[k].start; i < ranges[k].end; ++i) {
            const Unit& u = units[i];
            const Rgba8 color(base * rich[i].color);
            UiVertex* q = &verts_[i * 4];
            // Every quad starts collapsed at the pen; only a unit with a visible glyph box spreads
            // it below.
            for (int c = 0; c < 4; ++c) {
                q[c] = UiVertex{};
                q[c].color = color;
                q[c].position = {pen, baseline, 0};
            }
            chars_[i].cursorPos = {pen, topY};
            chars_[i].charWidth = visible ? u.adv : 0.0f;
            const GlyphInfo& g = u.g;
            if (visible && (u.kind == Kind::Glyph || u.kind == Kind::Space) && g.maxX > g.minX && g.maxY > g.minY) {
                // The slant shifts x in proportion to the height above the baseline, so parts
                // below it lean left.
                const float sh = IsItalic(rich[i].style) ? FontGlyphs::kItalicShear : 0.0f;
                q[0].position = {pen + g.minX + sh * g.maxY, baseline + g.maxY, 0};
                q[1].position = {pen + g.maxX + sh * g.maxY, baseline + g.maxY, 0};
                q[2].position = {pen + g.maxX + sh * g.minY, baseline + g.minY, 0};
                q[3].position = {pen + g.minX + sh * g.minY, baseline + g.minY, 0};
                q[0].uv0 = {g.uvTopLeft.x, g.uvTopLeft.y, 0, 0};
                q[1].uv0 = {g.uvTopRight.x, g.uvTopRight.y, 0, 0};
                q[2].uv0 = {g.uvBottomRight.x, g.uvBottomRight.y, 0, 0};
                q[3].uv0 = {g.uvBottomLeft.x, g.uvBottomLeft.y, 0, 0};
                for (int c = 0; c < 4; ++c) {
                    const Vec3& p = q[c].position;
                    // Seeded from the first drawn corner, or the box would always include the
                    // origin.
                    if (!any) {
                        minX = maxX = p.x;
                        minY = maxY = p.y;
                        any = true;
                    }
                    minX = std::min(minX, p.x);
                    maxX = std::max(maxX, p.x);
                    minY = std::min(minY, p.y);
                    maxY = std::max(maxY, p.y);
                }
            }
            if (visible) pen += u.adv;
        }
        if (visible) lineTop -= lm[k].pitch;
    }
    if (any) extents_ = Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace torvex
