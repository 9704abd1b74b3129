/*
 * Keeps the settings of a drawn text and turns them into quads. Setters that see a new value mark
 * the vertices dirty and, where the size may change, the layout too; the later mesh build takes a
 * snapshot of the settings, runs generator_ and copies its quads into the mesh builder. Size
 * queries run on layoutGenerator_ instead, so they leave the vertices of the last mesh build
 * alone. Between enable and disable the widget listens for atlas rebuilds, since its quads hold
 * atlas coordinates.
 */
#include "platform/engine/ui/Text.h"

#include "platform/engine/RectTransform.h"
#include "platform/engine/gui/FontGlyphs.h"
#include "platform/engine/ui/MeshBuilder.h"

namespace torvex {

Text::Text() : font_(FontGlyphs::Builtin()) {}

// The subscribed callback holds a raw `this`, so a widget destroyed while still enabled must drop
// it here.
Text::~Text() {
    if (subscribed_) FontGlyphs::textureRebuilt().UnsubscribeKey(this);
}

void Text::SetText(const std::optional<std::string>& value) {
    static const std::string kEmpty;
    const std::string& v = value ? *value : kEmpty;
    if (v == m_Text) return;
    m_Text = v;
    Changed();
}

void Text::Changed() {
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetFont(Ref<Font> f) {
    // Liveness is compared as well as the pointer, so two references to one address still count as
    // different when only one is alive.
    if (f.Get() == font_.Get() && Alive(f) == Alive(font_)) return;
    font_ = std::move(f);
    SetAllDirty();
}

void Text::SetFontSize(int size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    Changed();
}

void Text::SetFontStyle(FontStyle s) {
    if (s == fontStyle_) return;
    fontStyle_ = s;
    Changed();
}

void Text::SetLineSpacing(float v) {
    if (v == lineSpacing_) return;
    lineSpacing_ = v;
    Changed();
}

void Text::SetAlignment(TextAnchor a) {
    if (a == alignment_) return;
    alignment_ = a;
    // The anchor moves lines inside the box but enters neither preferred size, so the layout stays
    // clean.
    SetVerticesDirty();
}

void Text::SetSupportRichText(bool on) {
    if (on == richText_) return;
    richText_ = on;
    Changed();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode m) {
    if (m == hOverflow_) return;
    hOverflow_ = m;
    Changed();
}

void Text::SetVerticalOverflow(VerticalWrapMode m) {
    if (m == vOverflow_) return;
    vOverflow_ = m;
    Changed();
}

TextGenerationSettings Text::GetGenerationSettings(Vec2 extents) const {
    TextGenerationSettings s;
    s.font = font_;
    s.fontSize = fontSize_;
    s.fontStyle = fontStyle_;
    s.lineSpacing = lineSpacing_;
    s.textAnchor = alignment_;
    s.horizontalOverflow = hOverflow_;
    s.verticalOverflow = vOverflow_;
    s.richText = richText_;
    s.color = color();
    s.generationExtents = extents;
    if (RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
    return s;
}

Ref<Texture> Text::mainTexture() const {
    if (Alive(font_)) return Ref<Texture>(FontGlyphs::Of(font_.Get()).texture().Get());
    return MaskableGraphic::mainTexture();
}

float Text::preferredWidth() const {
    // Zero extents do no harm: the width query forces horizontal overflow, so nothing wraps.
    return layoutGenerator_.GetPreferredWidth(m_Text, GetGenerationSettings({0, 0}));
}

float Text::preferredHeight() const {
    // Only the width matters here, for wrapping; the query lifts truncation, so the zero height
    // cuts nothing.
    return layoutGenerator_.GetPreferredHeight(m_Text, GetGenerationSettings({GetPixelAdjustedRect().width, 0}));
}

void Text::OnPopulateMesh(MeshBuilder& vh) {
    const Rect r = GetPixelAdjustedRect();
    const TextGenerationSettings settings = GetGenerationSettings({r.width, r.height});
    // Populate requests glyphs and may thereby rebuild the atlas. The flag makes this widget
    // ignore that event, as the generator reads its cells after the requests.
    populating_ = true;
    try {
        generator_.Populate(m_Text, settings);
    } catch (...) {
        populating_ = false;
        throw;
    }
    populating_ = false;
    // Another text rebuilt while the atlas grew may have used the builder meanwhile.
    vh.Clear();
    const std::vector<UiVertex>& v = generator_.verts();
    for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
        const UiVertex quad[4] = {v[i], v[i + 1], v[i + 2], v[i + 3]};
        vh.AddUIVertexQuad(quad);
    }
}

void Text::OnFontTextureRebuilt(const Font* f) {
    if (f != font_.Get() || populating_ || !IsActive()) return;
    // During the graphic rebuild a request would wait for the next frame with stale glyphs.
    if (CanvasUpdateRegistry::IsRebuildingGraphics() && canvasRenderer()) UpdateGeometry();
    else SetVerticesDirty();
}

void Text::OnEnable() {
    // The flag keeps a repeated enable from subscribing twice.
    if (!subscribed_) {
        FontGlyphs::textureRebuilt().Subscribe(this, [this](const Font* f) { OnFontTextureRebuilt(f); });
        subscribed_ = true;
    }
    MaskableGraphic::OnEnable();
}

void Text::OnDisable() {
    if (subscribed_) {
        FontGlyphs::textureRebuilt().UnsubscribeKey(this);
        subscribed_ = false;
    }
    MaskableGraphic::OnDisable();
}

void Text::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    MaskableGraphic::CopyFieldsFrom(source, map);
    const auto& s = static_cast<const Text&>(source);
    m_Text = s.m_Text;
    // The font goes through the clone map, while the subscription flag and both generators stay
    // the target's own.
    font_ = map.Remap(s.font_);
    fontSize_ = s.fontSize_;
    fontStyle_ = s.fontStyle_;
    lineSpacing_ = s.lineSpacing_;
    alignment_ = s.alignment_;
    richText_ = s.richText_;
    hOverflow_ = s.hOverflow_;
    vOverflow_ = s.vOverflow_;
}

}  // namespace torvex
