#include "platform/engine/gui/FontGlyphs.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Shader.h"

namespace torvex {

namespace {

// Advance as a fraction of the size.
float AdvanceOf(char16_t ch) {
    if (ch == 0x00A0 || (ch >= 0x2E80 && ch <= 0x9FFF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
        (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFF00 && ch <= 0xFFEF))
        return 1.0f;
    return 0.5f;
}

bool IsBlank(char16_t ch) { return ch == u' ' || ch == 0x00A0 || ch == u'\t'; }

struct Sets {
    std::mutex mutex;
    std::map<const Font*, std::unique_ptr<FontGlyphs>> sets;
    Ref<Font> builtin;
    Event<const Font*> rebuilt;
};

Sets& G() {
    static Sets* s = new Sets();
    return *s;
}

}  // namespace

struct FontGlyphs::Impl {
    const Font* font;
    Ref<Material> material;
    // (size, unit) -> cell index in order of addition
    std::map<std::pair<int, char16_t>, int> cells;
    int rows = 1;
};

FontGlyphs::FontGlyphs(const Font* font) : impl_(new Impl{font, {}, {}, 1}) {
    Ref<Shader> shader = Shader::Find("GUI/Text Shader");
    if (!shader) shader = Shader::Register("GUI/Text Shader");
    impl_->material = Material::Create(shader);
    impl_->material->SetName("Font Material");
}

FontGlyphs::~FontGlyphs() { delete impl_; }

FontGlyphs& FontGlyphs::Of(const Font* font) {
    if (!font) throw corelib::ArgumentNullException("font");
    std::lock_guard lock(G().mutex);
    auto& slot = G().sets[font];
    if (!slot) slot = std::make_unique<FontGlyphs>(font);
    return *slot;
}

Ref<Font> FontGlyphs::Builtin() {
    std::lock_guard lock(G().mutex);
    if (!G().builtin) G().builtin = Font::Create(kBuiltinFontName);
    return G().builtin;
}

bool FontGlyphs::GetCharacterInfo(char16_t ch, int size, GlyphInfo& out) const {
    auto it = impl_->cells.find({size, ch});
    if (it == impl_->cells.end()) return false;
    const float s = static_cast<float>(size);
    const float adv = AdvanceOf(ch) * s;
    out.advance = adv;
    out.minX = 0;
    out.maxX = IsBlank(ch) ? 0 : adv;
    out.minY = IsBlank(ch) ? 0 : -0.2f * s;
    out.maxY = IsBlank(ch) ? 0 : 0.8f * s;
    const int idx = it->second;
    const float cw = 1.0f / kColumns, ch1 = 1.0f / static_cast<float>(impl_->rows);
    const float u0 = static_cast<float>(idx % kColumns) * cw;
    const float v1 = 1.0f - static_cast<float>(idx / kColumns) * ch1;
    const float u1 = u0 + cw * AdvanceOf(ch), v0 = v1 - ch1;
    out.uvTopLeft = {u0, v1};
    out.uvTopRight = {u1, v1};
    out.uvBottomRight = {u1, v0};
    out.uvBottomLeft = {u0, v0};
    return true;
}

void FontGlyphs::RequestCharacters(std::string_view utf8, int size) {
    const int before = impl_->rows;
    for (char16_t ch : corelib::ToUtf16(utf8)) {
        if (ch == u'\n') continue;
        auto key = std::make_pair(size, ch);
        if (impl_->cells.count(key)) continue;
        int idx = static_cast<int>(impl_->cells.size());
        impl_->cells[key] = idx;
        while (idx / kColumns >= impl_->rows) impl_->rows *= 2;
    }
    if (impl_->rows != before) textureRebuilt().Raise(impl_->font);
}

const Material* FontGlyphs::material() const { return impl_->material.Get(); }
int FontGlyphs::glyphCount() const { return static_cast<int>(impl_->cells.size()); }
int FontGlyphs::textureRows() const { return impl_->rows; }

Event<const Font*>& FontGlyphs::textureRebuilt() { return G().rebuilt; }

void FontGlyphs::Reset() {
    std::lock_guard lock(G().mutex);
    G().sets.clear();
    G().builtin = {};
}

}  // namespace torvex
