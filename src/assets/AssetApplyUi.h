#pragma once
// The built-in asset handlers of the canvas graphics: a graphic's material, an image's sprite,
// a raw image's texture and a text's font. Each writes only over the expected old value.

#include "assets/AssetLink.h"

namespace vask {

struct AssetApplyUi {
    static bool ApplyGraphic(torvex::Component* cmp, const std::string& field, torvex::Ref<torvex::Object>& from,
                             const torvex::Ref<torvex::Object>& to);
    // A field other than "m_Sprite" goes on to ApplyGraphic.
    static bool ApplyImage(torvex::Component* cmp, const std::string& field, torvex::Ref<torvex::Object>& from,
                           const torvex::Ref<torvex::Object>& to);
    // A field other than "m_Texture" goes on to ApplyGraphic.
    static bool ApplyRawImage(torvex::Component* cmp, const std::string& field, torvex::Ref<torvex::Object>& from,
                              const torvex::Ref<torvex::Object>& to);
    // "m_FontData.m_Font" takes exactly a font; other fields go on to ApplyGraphic.
    static bool ApplyText(torvex::Component* cmp, const std::string& field, torvex::Ref<torvex::Object>& from,
                          const torvex::Ref<torvex::Object>& to);
};

}  // namespace vask
