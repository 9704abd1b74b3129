#pragma once
// A mesh modifier of a text that colours the top of every glyph with colorTop and the bottom
// with colorBottom, replacing the vertex colours (the text's colour is not blended in).

#include "platform/engine/math/Color.h"
#include "platform/engine/ui/MeshModifier.h"

namespace luart {
class LuaState;
}

namespace vask {

class TextVerticalGradientTwoColor : public torvex::BaseMeshEffect {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The Lua class with colorTop and colorBottom.
    static void Register(luart::LuaState& state);

    // Each glyph's six stream vertices (TL, TR, BR, BR, BL, TL): 0, 1 and 5 top, 2, 3 and 4
    // bottom. Nothing while the modifier is not active and enabled.
    void ModifyMesh(torvex::MeshBuilder& vh) override;
    using torvex::BaseMeshEffect::ModifyMesh;

    torvex::Color colorTop{1.0f, 0.0f, 0.0f, 1.0f};
    torvex::Color colorBottom{0.0f, 1.0f, 0.0f, 1.0f};
};

}  // namespace vask
