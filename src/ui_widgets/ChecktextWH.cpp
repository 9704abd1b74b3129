/*
 * Measures a string by adding up glyph advances and turns the sum into a size for the parent
 * rectangle. SetTextSize drives this: GetTextLength takes font and size from the ImageText beside
 * it, and the result is wrapped at maxLen and widened by the border. SetBorder is a separate path
 * that measures nothing and copies the height this object has at the time of the call. The
 * component and rectangle lookups are cached and repeated once the cached object is dead.
 */
#include "ui_widgets/ChecktextWH.h"

#include <cmath>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Format.h"
#include "platform/corelib/Text.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/gui/FontGlyphs.h"
#include "ui_widgets/ImageText.h"

namespace vask {

const corelib::Type& ChecktextWH::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<ChecktextWH>("ChecktextWH", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("realText", &ChecktextWH::realText)
                                        .Field("bord", &ChecktextWH::bord)
                                        .Field("maxLen", &ChecktextWH::maxLen)
                                        .Done();
    return t;
}

ImageText* ChecktextWH::text() {
    if (!torvex::Alive(mText)) mText = sceneObject()->GetComponent<ImageText>();
    return mText.Get();
}

torvex::RectTransform* ChecktextWH::parentRect() {
    if (!torvex::Alive(mRectTrans)) {
        torvex::Transform* parent = transform()->parent();
        // The cast gives null for a missing parent or one that is not a rectangle, so callers must
        // test the result.
        mRectTrans = torvex::Ref<torvex::RectTransform>(dynamic_cast<torvex::RectTransform*>(parent));
    }
    return mRectTrans.Get();
}

torvex::RectTransform* ChecktextWH::ownRect() {
    if (!torvex::Alive(mRect)) mRect = torvex::Ref<torvex::RectTransform>(dynamic_cast<torvex::RectTransform*>(transform()));
    return mRect.Get();
}

float ChecktextWH::GetTextLength(const std::string& str) {
    ImageText* t = text();
    if (!t) throw corelib::InvalidOperationException("ChecktextWH on \"" + sceneObject()->name() + "\" has no ImageText");
    torvex::Ref<torvex::Font> font = t->font();
    if (!torvex::Alive(font)) return 0.0f;
    torvex::FontGlyphs& glyphs = torvex::FontGlyphs::Of(font.Get());
    // The whole string is requested before the loop, so the glyphs are there when their metrics
    // are asked for.
    glyphs.RequestCharacters(str, t->fontSize(), t->fontStyle());
    const std::u16string units = corelib::ToUtf16(str);
    float len = 0.0f;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        // A surrogate pair is one glyph: U+1F600 comes as D83D DE00, is joined, and the extra step
        // skips its second half. An unpaired half is looked up as it stands.
        if (corelib::IsHighSurrogate(units[i]) && i + 1 < units.size() && corelib::IsLowSurrogate(units[i + 1])) {
            cp = corelib::CombineSurrogates(units[i], units[i + 1]);
            ++i;
        }
        torvex::GlyphInfo g;
        // A glyph without metrics adds no width.
        if (glyphs.GetGlyphMetrics(cp, t->fontSize(), torvex::FontStyle::Normal, g)) len += g.advance;
    }
    return len;
}

void ChecktextWH::SetTextSize(const std::string& str) {
    // This throws when there is no ImageText, so the pointer fetched below is not null.
    const float len = GetTextLength(str);
    torvex::Log::Info("SetTextSize str=" + str + " curLen=" + corelib::ToString(len) +
                          " MaxLen=" + corelib::ToString(maxLen),
                      this);
    ImageText* t = text();
    float height = static_cast<float>(t->fontSize()) + t->lineSpacing();
    float width = len;
    // No wrap without a positive line width.
    if (maxLen > 0.0f && maxLen < len) {
        // With maxLen 800, font size 20, line spacing 1 and a length of 1700, ceil(2.125) gives 3
        // lines and a height of 63; the default border makes the parent 842 by 81. A length of
        // exactly 800 stays on one line.
        height *= std::ceil(len / maxLen);
        width = maxLen;
    }
    if (torvex::RectTransform* parent = parentRect()) parent->SetSizeDelta({width + bord.x, height + bord.y});
}

void ChecktextWH::SetBorder() {
    torvex::RectTransform* parent = parentRect();
    torvex::RectTransform* own = ownRect();
    if (!parent || !own) return;
    parent->SetSizeDelta({parent->sizeDelta().x, own->rect().height + bord.y});
}

}  // namespace vask
