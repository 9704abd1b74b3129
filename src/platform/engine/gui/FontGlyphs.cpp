/*
 * Draws characters into a texture atlas kept per font and answers metric and texture-coordinate
 * queries from it. A caller gets the font's set from Of, asks for text with RequestCharacters and
 * then reads each quad with GetCharacterInfo, which knows only glyphs already in the atlas. Fonts
 * with file data go through FreeType, while fonts without any get plain computed boxes. Growing or
 * clearing the atlas makes earlier texture coordinates stale, so textureRebuilt is raised to make
 * holders ask again. The sets, the built-in font and that event live in one process-wide object.
 */
#include "platform/engine/gui/FontGlyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/gui/BuiltinFontData.h"

namespace torvex {

// The ranges run from the CJK radicals through kana to the unified ideographs, then Hangul
// syllables, compatibility ideographs and the half-width and full-width forms.
bool IsCjkUnit(char32_t ch) noexcept {
    return (ch >= 0x2E80 && ch <= 0x9FFF) || (ch >= 0xAC00 && ch <= 0xD7AF) || (ch >= 0xF900 && ch <= 0xFAFF) ||
           (ch >= 0xFF00 && ch <= 0xFFEF);
}

namespace {

// Sizes outside this range have no glyphs.
constexpr int kMinSize = 1;
constexpr int kMaxSize = 256;
// Empty pixels kept to the right of and below each glyph, so neighbours in the atlas do not touch.
constexpr int kPadding = 1;

// Test font: advance as a fraction of the size.
float TestAdvanceOf(char32_t ch) { return (ch == 0x00A0 || IsCjkUnit(ch)) ? 1.0f : 0.5f; }
bool TestIsBlank(char32_t ch) { return ch == u' ' || ch == 0x00A0 || ch == u'\t'; }
// Leaves out control characters, DEL, surrogate halves and everything above 0xFFFF.
bool TestHas(char32_t ch) { return ch >= 0x20 && ch != 0x7F && ch <= 0xFFFF && !(ch >= 0xD800 && ch <= 0xDFFF); }

// Started on first use. A failure is kept as null and not retried, and every Face then stays
// without a face.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// One FreeType face over bytes it owns.
struct Face {
    // FreeType reads from this memory for as long as the face is open and makes no copy, so the
    // bytes must outlive it. The destructor closes the face before the members go.
    std::vector<std::uint8_t> bytes;
    FT_Face face = nullptr;
    int size = 0;

    explicit Face(std::span<const std::uint8_t> data) : bytes(data.begin(), data.end()) {
        if (!Library() || bytes.empty()) return;
        if (FT_New_Memory_Face(Library(), bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
            face = nullptr;
        // Bitmap-only fonts are refused because the code relies on outlines at arbitrary sizes.
        if (face && !FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            face = nullptr;
        }
    }
    ~Face() {
        if (face) FT_Done_Face(face);
    }
    // A copy would close the same FT_Face twice.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    bool SetSize(int s) {
        if (!face || s < kMinSize || s > kMaxSize) return false;
        // The face keeps one current size, so repeated loads at that size skip the FreeType call.
        if (s == size) return true;
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s)) != 0) return false;
        size = s;
        return true;
    }
    FT_UInt Index(char32_t cp) const { return face ? FT_Get_Char_Index(face, cp) : 0; }
    // Loads the unhinted outline; false without a glyph.
    bool Load(char32_t cp, int s) {
        FT_UInt idx = Index(cp);
        if (idx == 0 || !SetSize(s)) return false;
        // The result goes into the face's single glyph slot, which the next load overwrites, so it
        // has to be read straight away. Without hinting the shapes scale evenly with size.
        return FT_Load_Glyph(face, idx, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
    }
    // Extents rounded outward to whole pixels (the rendered bitmap's box) and the linear advance.
    void Metrics(GlyphInfo& g) const {
        FT_GlyphSlot slot = face->glyph;
        g = GlyphInfo{};
        // The linear advance is 16.16 fixed point and keeps its fraction: 491520 is 7.5 pixels.
        g.advance = static_cast<float>(slot->linearHoriAdvance) / 65536.0f;
        // Glyphs without an outline, such as a space, keep a zero box and have only an advance.
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return;
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // Outline units are 1/64 pixel: an xMin of 70 (1.09) goes down to 1, and an xMax of 530
        // (8.28) goes up to 9.
        g.minX = std::floor(static_cast<float>(box.xMin) / 64.0f);
        g.maxX = std::ceil(static_cast<float>(box.xMax) / 64.0f);
        g.minY = std::floor(static_cast<float>(box.yMin) / 64.0f);
        g.maxY = std::ceil(static_cast<float>(box.yMax) / 64.0f);
    }
    float Scaled(FT_Short v, int s) const {
        // Font units to pixels: 1536 units of a 2048-unit em at size 16 are 12 pixels.
        return static_cast<float>(v) * static_cast<float>(s) / static_cast<float>(face->units_per_EM);
    }
};

struct Sets {
    std::mutex mutex;
    std::map<std::uint64_t, std::unique_ptr<FontGlyphs>> sets;  // by the font's creation serial
    Ref<Font> builtin;
    Event<const Font*> rebuilt;
};

Sets& G() {
    // Allocated and never deleted, so it can still be used while other statics are being
    // destroyed.
    static Sets* s = new Sets();
    return *s;
}

// Identifies a cell. The flag is set only when the font has a bold face of its own, so otherwise
// bold and regular requests share one cell. The defaulted comparison gives std::map its order.
struct Key {
    char32_t cp;
    int size;
    bool bold;
    auto operator<=>(const Key&) const = default;
};

// Blank glyphs are stored with zero width and height; they take no atlas space but are still found
// by lookups.
struct Cell {
    int x = 0, y = 0, w = 0, h = 0;  // pixels in the atlas, y from the top
    GlyphInfo metrics;
};

// One row of the atlas: its top, its fixed height and the next free column.
struct Shelf {
    int y, h, x;
};

}  // namespace

struct FontGlyphs::Impl {
    // Not owned; handed to the textureRebuilt handlers.
    const Font* font = nullptr;
    bool test = true;
    std::unique_ptr<Face> regular;
    std::unique_ptr<Face> bold;  // only fonts with a bold face of their own
    Ref<Material> material;
    Ref<Texture2D> texture;
    std::map<Key, Cell> cells;
    std::vector<Shelf> shelves;
    int nextY = 0;

    Face* FaceFor(FontStyle style) const {
        if (IsBold(style) && bold && bold->face) return bold.get();
        return regular.get();
    }
    // Has to test the same condition as FaceFor, or a cell would be filed under a face it was not
    // drawn with.
    bool BoldKey(FontStyle style) const { return IsBold(style) && bold && bold->face; }

    bool Metrics(char32_t cp, int size, FontStyle style, GlyphInfo& out) const {
        if (size < kMinSize || size > kMaxSize) return false;
        if (test) {
            if (!TestHas(cp)) return false;
            const float s = static_cast<float>(size);
            // At size 20 the letter A advances 10 and its box spans 0 to 10 across and -4 to 16
            // up; a CJK character advances 20.
            const float adv = TestAdvanceOf(cp) * s;
            out = GlyphInfo{};
            out.advance = adv;
            if (!TestIsBlank(cp)) {
                out.maxX = adv;
                out.minY = -0.2f * s;
                out.maxY = 0.8f * s;
            }
            return true;
        }
        Face* f = FaceFor(style);
        if (!f || !f->Load(cp, size)) return false;
        f->Metrics(out);
        return true;
    }

    void Uv(const Cell& c, GlyphInfo& out) const {
        const float W = static_cast<float>(texture->width()), H = static_cast<float>(texture->height());
        const float u0 = static_cast<float>(c.x) / W, u1 = static_cast<float>(c.x + c.w) / W;
        // Cells count y from the top but v runs from the bottom: a cell at y 0 with height 64 in a
        // 256-pixel atlas spans v 1 down to 0.75.
        const float vTop = 1.0f - static_cast<float>(c.y) / H, vBottom = 1.0f - static_cast<float>(c.y + c.h) / H;
        out.uvTopLeft = {u0, vTop};
        out.uvTopRight = {u1, vTop};
        out.uvBottomRight = {u1, vBottom};
        out.uvBottomLeft = {u0, vBottom};
    }

    // Picks the lowest shelf with enough height and width left. A 10-pixel glyph needs 11 rows: it
    // may use a 20-high shelf, but passes over a 30-high one when a new shelf still fits below.
    // Failure changes nothing, so the caller can grow the atlas and retry.
    bool Place(int w, int h, int& ox, int& oy) {
        const int pw = w + kPadding, ph = h + kPadding;
        const int W = texture->width(), H = texture->height();
        Shelf* best = nullptr;
        for (Shelf& s : shelves)
            if (ph <= s.h && s.x + pw <= W && (!best || s.h < best->h)) best = &s;
        // A shelf much taller than the glyph wastes its height: open a new one when there is room.
        if (best && best->h > ph * 2 && nextY + ph <= H && pw <= W) best = nullptr;
        if (!best) {
            if (nextY + ph > H || pw > W) return false;
            shelves.push_back({nextY, ph, 0});
            nextY += ph;
            // Taken after the push, which may move the shelves in memory.
            best = &shelves.back();
        }
        ox = best->x;
        oy = best->y;
        best->x += pw;
        return true;
    }

    bool Grow() {
        const int W = texture->width(), H = texture->height();
        if (W >= kMaxAtlasSide && H >= kMaxAtlasSide) return false;
        int nw = W, nh = H;
        // Doubles one side at a time, height first: 512 by 512 becomes 512 by 1024, then 1024 by
        // 1024.
        if (H <= W && H < kMaxAtlasSide) nh = H * 2;
        else nw = W * 2;
        // Copied out before the texture is reinitialised. Pixels return to the same x and y, so
        // cells and shelves stay valid and only the texture coordinates change.
        std::vector<Rgba8> old = texture->GetPixels();
        texture->Reinitialize(nw, nh, TextureFormat::RGBA32, false);
        PixelBuffer& px = texture->mutablePixels();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Rgba8 c = old[static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x)];
                if (c.a) px.Set(x, y, c);
            }
        return true;
    }

    // Cells and shelves go together with the pixels, since a leftover cell would point at erased
    // space. The fill is white with zero alpha because only alpha carries a glyph's shape.
    void ClearAtlas() {
        cells.clear();
        shelves.clear();
        nextY = 0;
        texture->Fill(Rgba8{255, 255, 255, 0});
    }

    // Full makes RequestCharacters clear the atlas; NoGlyph only skips the character.
    enum class Result { Done, NoGlyph, Full };

    // Renders one glyph into a cell; Full when the atlas at its largest has no room for it.
    Result Render(const Key& k, FontStyle style, bool& moved) {
        Cell cell;
        std::vector<std::uint8_t> coverage;
        if (test) {
            if (!Metrics(k.cp, k.size, style, cell.metrics)) return Result::NoGlyph;
            cell.w = static_cast<int>(std::ceil(cell.metrics.maxX - cell.metrics.minX));
            cell.h = static_cast<int>(std::ceil(cell.metrics.maxY - cell.metrics.minY));
            coverage.assign(static_cast<std::size_t>(cell.w) * static_cast<std::size_t>(cell.h), 255);
        } else {
            Face* f = FaceFor(style);
            if (!f || !f->Load(k.cp, k.size)) return Result::NoGlyph;
            f->Metrics(cell.metrics);
            FT_GlyphSlot slot = f->face->glyph;
            // If rendering fails or gives another pixel format, the cell keeps its metrics but has
            // no pixels.
            if (slot->outline.n_points > 0 && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
                slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                const FT_Bitmap& bm = slot->bitmap;
                cell.w = static_cast<int>(bm.width);
                cell.h = static_cast<int>(bm.rows);
                // The quad is the bitmap's box.
                cell.metrics.minX = static_cast<float>(slot->bitmap_left);
                // Left and top are offsets from the pen position on the baseline: left 1, top 12
                // and a bitmap 8 wide and 15 high give x 1 to 9 and y -3 to 12.
                cell.metrics.maxX = static_cast<float>(slot->bitmap_left + cell.w);
                cell.metrics.maxY = static_cast<float>(slot->bitmap_top);
                cell.metrics.minY = static_cast<float>(slot->bitmap_top - cell.h);
                // Packed without gaps; the source rows are stepped by pitch, which can be larger
                // than the width.
                coverage.resize(static_cast<std::size_t>(cell.w) * static_cast<std::size_t>(cell.h));
                for (int y = 0; y < cell.h; ++y)
                    for (int x = 0; x < cell.w; ++x)
                        coverage[static_cast<std::size_t>(y * cell.w + x)] = bm.buffer[y * bm.pitch + x];
            }
        }
        if (cell.w > 0 && cell.h > 0) {
            // A glyph too big even for an empty atlas of the largest size must not return Full,
            // which would clear the atlas for nothing.
            if (cell.w + kPadding > kMaxAtlasSide || cell.h + kPadding > kMaxAtlasSide) return Result::NoGlyph;
            // Each failed try doubles a side until Grow refuses at the limit. A growth sets moved,
            // as coordinates handed out before no longer fit.
            while (!Place(cell.w, cell.h, cell.x, cell.y)) {
                if (!Grow()) return Result::Full;
                moved = true;
            }
            // Fetched after the loop because Grow reinitialises the texture.
            PixelBuffer& px = texture->mutablePixels();
            for (int y = 0; y < cell.h; ++y)
                for (int x = 0; x < cell.w; ++x)
                    px.Set(cell.x + x, cell.y + y, Rgba8{255, 255, 255, coverage[static_cast<std::size_t>(y * cell.w + x)]});
        }
        // Stored last, so a glyph that found no room leaves no cell behind.
        cells[k] = cell;
        return Result::Done;
    }
};

FontGlyphs::FontGlyphs(const Font* font) : impl_(new Impl()) {
    impl_->font = font;
    impl_->test = font->data().empty();
    if (!impl_->test) {
        impl_->regular = std::make_unique<Face>(std::span<const std::uint8_t>(font->data()));
        // Reads the built-in font without locking: Of already holds the mutex when it constructs a
        // set, and locking again would deadlock.
        if (G().builtin.Get() == font) impl_->bold = std::make_unique<Face>(detail::BuiltinFontBold());
    }
    Ref<Shader> shader = Shader::Find("GUI/Text Shader");
    if (!shader) shader = Shader::Register("GUI/Text Shader");
    impl_->texture = Texture2D::Create(kFirstAtlasSide, kFirstAtlasSide);
    impl_->texture->SetName("Font Texture");
    impl_->texture->SetHideFlags(HideFlags::HideAndDontSave);
    impl_->texture->SetFilterMode(TextureFilterMode::Point);
    impl_->texture->SetWrapMode(TextureWrapMode::Clamp);
    impl_->texture->Fill(Rgba8{255, 255, 255, 0});
    impl_->material = Material::Create(shader);
    impl_->material->SetName("Font Material");
    impl_->material->SetHideFlags(HideFlags::HideAndDontSave);
    impl_->material->SetMainTexture(Ref<Texture>(impl_->texture.Get()));
}

FontGlyphs::~FontGlyphs() { delete impl_; }

FontGlyphs& FontGlyphs::Of(const Font* font) {
    if (!font) throw corelib::ArgumentNullException("font");
    std::lock_guard lock(G().mutex);
    // Creates an empty slot for a font not seen before, filled below. Sets are held by pointer, so
    // adding other fonts does not move the one returned.
    auto& slot = G().sets[font->creationSerial()];
    // A set whose atlas went with an engine reset starts again.
    if (!slot || !Alive(slot->impl_->texture) || !Alive(slot->impl_->material)) slot = std::make_unique<FontGlyphs>(font);
    return *slot;
}

Ref<Font> FontGlyphs::Builtin() {
    std::lock_guard lock(G().mutex);
    if (!Alive(G().builtin)) {
        std::span<const std::uint8_t> bytes = detail::BuiltinFontRegular();
        G().builtin = Font::Create(kBuiltinFontName, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        G().builtin->SetHideFlags(HideFlags::HideAndDontSave);
    }
    return G().builtin;
}

bool FontGlyphs::isTestFont() const noexcept { return impl_->test; }

bool FontGlyphs::HasCharacter(char32_t cp, FontStyle style) const {
    if (impl_->test) return TestHas(cp);
    // A bold request asks only the bold face when there is one, with no fallback to the regular
    // face.
    Face* f = impl_->FaceFor(style);
    return f && f->Index(cp) != 0;
}

bool FontGlyphs::GetGlyphMetrics(char32_t cp, int size, FontStyle style, GlyphInfo& out) const {
    // A drawn glyph answers with its bitmap's box; otherwise the outline is measured without
    // touching the atlas. Texture coordinates are not filled in either way.
    auto it = impl_->cells.find({cp, size, impl_->BoldKey(style)});
    if (it != impl_->cells.end()) {
        out = it->second.metrics;
        return true;
    }
    return impl_->Metrics(cp, size, style, out);
}

bool FontGlyphs::GetCharacterInfo(char16_t ch, int size, GlyphInfo& out) const {
    return GetCharacterInfo(static_cast<char32_t>(ch), size, FontStyle::Normal, out);
}

bool FontGlyphs::GetCharacterInfo(char32_t cp, int size, FontStyle style, GlyphInfo& out) const {
    auto it = impl_->cells.find({cp, size, impl_->BoldKey(style)});
    // False also for a character the font has but nobody has requested.
    if (it == impl_->cells.end()) return false;
    out = it->second.metrics;
    // Computed from the current atlas size on each call, so asking again after a growth gives
    // coordinates that fit.
    impl_->Uv(it->second, out);
    return true;
}

void FontGlyphs::RequestCharacters(std::string_view utf8, int size, FontStyle style) {
    // The converted string is a temporary that lives until the call returns, long enough for the
    // view.
    RequestCharacters(std::u16string_view(corelib::ToUtf16(utf8)), size, style);
}

void FontGlyphs::RequestCharacters(std::u16string_view text, int size, FontStyle style) {
    if (size < kMinSize || size > kMaxSize) return;
    const bool boldKey = impl_->BoldKey(style);
    std::vector<char32_t> wanted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. An
            // unpaired half is passed on as it is.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        }
        if (cp == u'\n' || impl_->cells.count({cp, size, boldKey})) continue;
        wanted.push_back(cp);
    }
    if (wanted.empty()) return;
    bool moved = false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const Key k{wanted[i], size, boldKey};
        // The cell check runs again because the text may repeat a character that an earlier pass
        // has just drawn.
        if (impl_->cells.count(k) || impl_->Render(k, style, moved) != Impl::Result::Full) continue;
        // A full atlas at its largest starts again with this request's characters only.
        impl_->ClearAtlas();
        moved = true;
        // Clearing also dropped what this request had drawn so far, so characters 0 to i are drawn
        // again; the outer loop goes on with the rest.
        for (std::size_t j = 0; j <= i; ++j)
            if (!impl_->cells.count({wanted[j], size, boldKey})) impl_->Render({wanted[j], size, boldKey}, style, moved);
    }
    impl_->texture->Apply(false);
    // Raised at most once per request, when the cells are final and without the mutex held, so
    // handlers can call Of and query glyphs.
    if (moved) textureRebuilt().Raise(impl_->font);
}

float FontGlyphs::ascent(int size) const {
    // The fallback matches the top of the test box; with the 0.2 in descent it adds up to the
    // size.
    if (impl_->test || !impl_->regular || !impl_->regular->face) return 0.8f * static_cast<float>(size);
    return impl_->regular->Scaled(impl_->regular->face->ascender, size);
}

float FontGlyphs::descent(int size) const {
    if (impl_->test || !impl_->regular || !impl_->regular->face) return 0.2f * static_cast<float>(size);
    // FreeType stores the descender as a negative number below the baseline; the result is a
    // positive distance.
    return -impl_->regular->Scaled(impl_->regular->face->descender, size);
}

float FontGlyphs::lineHeight(int size) const {
    if (impl_->test || !impl_->regular || !impl_->regular->face) return static_cast<float>(size);
    // The font's baseline-to-baseline distance, which can exceed ascent plus descent.
    return impl_->regular->Scaled(impl_->regular->face->height, size);
}

const Material* FontGlyphs::material() const { return impl_->material.Get(); }
Ref<Texture2D> FontGlyphs::texture() const { return impl_->texture; }
int FontGlyphs::glyphCount() const { return static_cast<int>(impl_->cells.size()); }

Event<const Font*>& FontGlyphs::textureRebuilt() { return G().rebuilt; }

void FontGlyphs::Reset() {
    std::lock_guard lock(G().mutex);
    // Destroys every set, so references obtained from Of end here; subscribers to textureRebuilt
    // stay.
    G().sets.clear();
    G().builtin = {};
}

}  // namespace torvex
