/*
 * Paints a two-colour vertical gradient over a text mesh and gives Lua access to both colours.
 * ModifyMesh copies the triangle stream out of the builder, overwrites the colours six vertices at
 * a time and puts the stream back. The Lua setters write the same fields that ModifyMesh reads, so
 * a new colour is used from the next ModifyMesh call on.
 */
#include "ui_widgets/TextVerticalGradientTwoColor.h"

#include <stdexcept>
#include <vector>

#include "platform/engine/ui/MeshBuilder.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Guard.h"
#include "platform/lua/Stack.h"
#include "platform/lua/ValueTypes.h"

namespace vask {

namespace {

constexpr const char* kGetError = "get_color\xE6\x9C\x89\xE9\x94\x99";
constexpr const char* kSetError = "set_color\xE6\x9C\x89\xE9\x94\x99";

// Requires the exact argument count, so an extra argument or a missing value fails with the same
// message as a wrong receiver.
TextVerticalGradientTwoColor* Receiver(lua_State* L, int count, const char* error) {
    auto* g = lua_gettop(L) == count ? luart::ToObjectAs<TextVerticalGradientTwoColor>(L, 1) : nullptr;
    if (!g) throw std::runtime_error(error);
    return g;
}
torvex::Color ColorArg(lua_State* L) {
    if (!luart::IsValueType<torvex::Color>(L, 2)) throw std::runtime_error(kSetError);
    return luart::StackTraits<torvex::Color>::read(L, 2);
}

int GetTop(lua_State* L) {
    luart::Push(L, Receiver(L, 1, kGetError)->colorTop);
    return 1;
}
int SetTop(lua_State* L) {
    // The right side of an assignment is evaluated first, so the colour is checked before the
    // receiver.
    Receiver(L, 2, kSetError)->colorTop = ColorArg(L);
    return 0;
}
int GetBottom(lua_State* L) {
    luart::Push(L, Receiver(L, 1, kGetError)->colorBottom);
    return 1;
}
int SetBottom(lua_State* L) {
    Receiver(L, 2, kSetError)->colorBottom = ColorArg(L);
    return 0;
}

}  // namespace

const corelib::Type& TextVerticalGradientTwoColor::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<TextVerticalGradientTwoColor>("TextVerticalGradientTwoColor", "Vask")
            .Base<torvex::BaseMeshEffect>()
            .Field("colorTop", &TextVerticalGradientTwoColor::colorTop)
            .Field("colorBottom", &TextVerticalGradientTwoColor::colorBottom)
            .Done();
    return t;
}

void TextVerticalGradientTwoColor::Register(luart::LuaState& state) {
    state.BeginModule(nullptr);
    luart::Class<"TextVerticalGradientTwoColor", TextVerticalGradientTwoColor, torvex::Behaviour>(state)
        .RawVar("colorTop", &luart::Protect<&GetTop>, &luart::Protect<&SetTop>)
        .RawVar("colorBottom", &luart::Protect<&GetBottom>, &luart::Protect<&SetBottom>)
        .End();
    state.EndModule();
}

void TextVerticalGradientTwoColor::ModifyMesh(torvex::MeshBuilder& vh) {
    if (!IsActive()) return;
    std::vector<torvex::UiVertex> stream;
    vh.GetUIVertexStream(stream);
    const torvex::Rgba8 top(colorTop);
    const torvex::Rgba8 bottom(colorBottom);
    // The bound skips an incomplete last group: of 14 vertices, groups 0 and 6 are coloured, while
    // 12 and 13 keep their colours. Subtracting from the unsigned size instead would wrap on an
    // empty stream.
    for (std::size_t i = 0; i + 5 < stream.size(); i += 6) {
        stream[i].color = top;
        stream[i + 1].color = top;
        stream[i + 5].color = top;
        stream[i + 2].color = bottom;
        stream[i + 3].color = bottom;
        stream[i + 4].color = bottom;
    }
    vh.Clear();
    vh.AddUIVertexTriangleStream(stream);
}

}  // namespace vask
