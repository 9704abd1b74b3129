#pragma once
// Asset application shared by the packable widgets: "mTex" goes through the widget's texture
// setter, "m_Material" through the graphic's material setter, each only over the expected old
// value (or AssetLink's force marker), and `from` then holds what the field holds. True for
// those two fields whether or not they wrote; false for any other.

#include <string>

#include "assets/AssetLink.h"
#include "platform/engine/Object.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Texture.h"

namespace vask {

template <class W>
bool ApplyTextureOrMaterial(W& widget, const std::string& field, torvex::Ref<torvex::Object>& from,
                            const torvex::Ref<torvex::Object>& to) {
    using torvex::Object;
    using torvex::Ref;
    const bool forced = from == AssetLink::FORCE_APPLY_FROM();
    if (field == "mTex") {
        if (forced || from == Ref<Object>(widget.texture())) {
            widget.SetTexture(to.template As<torvex::Texture>());
            from = Ref<Object>(widget.texture());
        }
        return true;
    }
    if (field == AssetLink::FIELD_UI_GRAPHIC_MAT) {
        if (forced || from == Ref<Object>(widget.material())) {
            widget.SetMaterial(to.template As<torvex::Material>());
            from = Ref<Object>(widget.material());
        }
        return true;
    }
    return false;
}

}  // namespace vask
