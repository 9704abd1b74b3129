/*
 * Writes an asset into a known field of a UI component through casts and setters, without
 * reflection. A true result means the component and field were recognised, even if the value was
 * left alone; false means the pair is not handled here. The image, raw image and text methods pass
 * whatever they do not recognise to ApplyGraphic, which handles the material. `from` is the value
 * expected in the field and, after a write, the value just set.
 */
#include "assets/AssetApplyUi.h"

#include <typeinfo>

#include "platform/engine/assets/Sprite.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/Text.h"

namespace vask {

namespace {
using torvex::Object;
using torvex::Ref;

// The field holds the expected value (a destroyed object counts as none), or any is accepted.
bool Expected(const Object* current, const Ref<Object>& from) {
    if (from.Get() == AssetLink::FORCE_APPLY_FROM().Get()) return true;
    // Two nulls match, so an empty `from` permits filling an empty field.
    return current == from.Get();
}

template <typename T>
Ref<T> As(const Ref<Object>& to) {
    // An object of another kind gives null, which the callers then write, clearing the field.
    return Ref<T>(dynamic_cast<T*>(to.Get()));
}
}  // namespace

bool AssetApplyUi::ApplyGraphic(torvex::Component* cmp, const std::string& field, Ref<Object>& from,
                                const Ref<Object>& to) {
    auto* g = dynamic_cast<torvex::Graphic*>(cmp);
    if (!g || field != AssetLink::FIELD_UI_GRAPHIC_MAT) return false;
    // Still true, because the field belongs here; neither it nor `from` is changed.
    if (!Expected(g->material().Get(), from)) return true;
    Ref<torvex::Material> m = As<torvex::Material>(to);
    g->SetMaterial(m);
    // Takes the cast result, not `to`, so `from` matches the field even when the cast gave null.
    from = Ref<Object>(m.Get());
    return true;
}

bool AssetApplyUi::ApplyImage(torvex::Component* cmp, const std::string& field, Ref<Object>& from,
                              const Ref<Object>& to) {
    auto* img = dynamic_cast<torvex::Image*>(cmp);
    if (!img || field != AssetLink::FIELD_UI_IMAGE_SPRITE) return ApplyGraphic(cmp, field, from, to);
    if (!Expected(img->sprite().Get(), from)) return true;
    // Exactly a sprite; anything else clears the field.
    Object* o = to.Get();
    // The null test must come first, since typeid on a dereferenced null pointer throws.
    Ref<torvex::Sprite> s = o && typeid(*o) == typeid(torvex::Sprite) ? As<torvex::Sprite>(to) : nullptr;
    img->SetSprite(s);
    from = Ref<Object>(s.Get());
    return true;
}

bool AssetApplyUi::ApplyRawImage(torvex::Component* cmp, const std::string& field, Ref<Object>& from,
                                 const Ref<Object>& to) {
    auto* raw = dynamic_cast<torvex::RawImage*>(cmp);
    if (!raw || field != AssetLink::FIELD_UI_IMAGE_TEXTURE) return ApplyGraphic(cmp, field, from, to);
    if (!Expected(raw->texture().Get(), from)) return true;
    // Derived texture types pass here, unlike the exact matches used for sprites and fonts.
    Ref<torvex::Texture> t = As<torvex::Texture>(to);
    raw->SetTexture(t);
    from = Ref<Object>(t.Get());
    return true;
}

bool AssetApplyUi::ApplyText(torvex::Component* cmp, const std::string& field, Ref<Object>& from,
                             const Ref<Object>& to) {
    auto* text = dynamic_cast<torvex::Text*>(cmp);
    if (!text || field != AssetLink::FIELD_UI_TEXT_FONT) return ApplyGraphic(cmp, field, from, to);
    if (!Expected(text->font().Get(), from)) return true;
    // Exactly a font; anything else clears the field.
    Object* o = to.Get();
    Ref<torvex::Font> f = o && typeid(*o) == typeid(torvex::Font) ? As<torvex::Font>(to) : nullptr;
    text->SetFont(f);
    from = Ref<Object>(f.Get());
    return true;
}

}  // namespace vask
