/*
 * Remembers the packer's last answer for a widget, adds the widget to the packer or removes it,
 * and maps its mesh onto the page.
 */
#include "ui_widgets/Packable.h"

#include "assets/PackTexture.h"
#include "platform/engine/ui/MeshBuilder.h"

namespace vask {

bool PackState::Set(const torvex::Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) {
    // A new matrix on the same texture still counts as a change.
    if (tex == texture && m2d == matrix) return false;
    texture = tex;
    matrix = m2d;
    return true;
}

void SetPackableFlag(IPackable& widget, bool& flag, bool value) {
    // Returning early on an unchanged value keeps Add and Remove alternating.
    if (value == flag) return;
    flag = value;
    if (value) PackTexture::Add(&widget);
    else PackTexture::Remove(&widget);
}

void RemapUv0(torvex::MeshBuilder& vh, const util::Matrix2D& m) {
    const int n = vh.currentVertCount();
    for (int i = 0; i < n; ++i) {
        torvex::UiVertex v = vh.PopulateUIVertex(i);
        const auto uv = m.MultiplyPoint2x3(v.uv0.x, v.uv0.y);
        v.uv0.x = uv.x;
        v.uv0.y = uv.y;
        vh.SetUIVertex(v, i);
    }
}

}  // namespace vask
