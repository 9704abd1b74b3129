// The debug text overlay HUD, its elements (HUD.Element) and the enumerations HUD.Style and
// HUD.Effect. The layout and drawing steps (GenQuads, Refresh, SyncScreenScale, OnFontChange)
// and the element's vertices stay native.

#include <unordered_map>

#include "core/HUD.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/assets/Font.h"
#include "platform/lua/EnumValue.h"
#include "platform/lua/ValueTypes.h"

namespace vask::bind {

namespace {

using torvex::Color;
using torvex::Vec2;

// What Lua holds of an element: the element itself is a plain native object. One box per live
// element, so an element reads as the same Lua value every time.
class HudElementBox : public corelib::Object {
public:
    // The box keeps its own copy of the element pointer, which the field accessors below
    // dereference without a null test, so a box must be made with a non-null pointer.
    explicit HudElementBox(HUD::ElementPtr e) : element(std::move(e)) {}
    HUD::ElementPtr element;
    std::string ToString() const override { return "HUD.Element"; }
};

// Looks the box up by the element's raw address. The map holds weak references, so it keeps no box
// alive: once Lua has let go of one, the lock fails and a new box is made. The caller must pass a
// non-null element.
std::shared_ptr<HudElementBox> BoxOf(const HUD::ElementPtr& e) {
    // Allocated on the first call and never deleted, so no destructor runs for it at exit. It has
    // no lock, so the calls must come from one thread at a time.
    static auto* boxes = new std::unordered_map<const HUD::Element*, std::weak_ptr<HudElementBox>>();
    if (auto box = (*boxes)[e.get()].lock()) return box;
    // The lookup above has already added an empty entry for a new element, and an empty weak
    // reference counts as expired, so this sweep drops that one too. With 65 entries of which 40
    // are live, 40 remain, and the assignment below makes it 41. That is why the entry is looked
    // up again there and no reference to it is kept across the sweep.
    if (boxes->size() > 64) std::erase_if(*boxes, [](const auto& kv) { return kv.second.expired(); });
    auto box = std::make_shared<HudElementBox>(e);
    (*boxes)[e.get()] = box;
    return box;
}

// Null turns into nil here, before BoxOf could make a box around nothing.
void PushElement(lua_State* L, const HUD::ElementPtr& e) {
    if (!e) lua_pushnil(L);
    else luart::Push(L, BoxOf(e));
}


// ---- HUD -------------------------------------------------------------------------------------

// AddElement(style) / (style, content) / (style, content, pivot) / (style, content, pivot, offset)
VASK_LUA_FN(HudAddElement) {
    // The count includes the receiver, so AddElement(style) called with a colon gives 2 and the
    // full form gives 5.
    const int n = lua_gettop(L);
    // Each optional argument is tested only if it was passed. With n = 3 the receiver, style and
    // content are matched, while the pivot and offset tests are skipped by n < 4 and n < 5.
    const bool ok = n >= 2 && n <= 5 && luart::MatchArgs<HUD, HUD::Style>(L, 1) &&
                    (n < 3 || luart::MatchArgs<std::string>(L, 3)) && (n < 4 || luart::MatchArgs<Vec2>(L, 4)) &&
                    (n < 5 || luart::MatchArgs<Vec2>(L, 5));
    if (!ok) luart::ThrowArgError(L, "HUD.AddElement");
    HUD& self = Self<HUD>(L, "AddElement");
    const auto style = luart::CheckEnum<HUD::Style>(L, 2);
    // An omitted content stays an empty optional, which is distinct from an empty string; an
    // omitted pivot or offset becomes a value-initialized Vec2.
    std::optional<std::string> content = n >= 3 ? luart::CheckString(L, 3) : std::nullopt;
    const Vec2 pivot = n >= 4 ? luart::CheckValue<Vec2>(L, 4) : Vec2{};
    const Vec2 offset = n >= 5 ? luart::CheckValue<Vec2>(L, 5) : Vec2{};
    PushElement(L, self.AddElement(style, std::move(content), pivot, offset));
    return 1;
}
VASK_LUA_FN(HudGetElement) {
    luart::CheckArgsCount(L, 2);
    HUD& self = Self<HUD>(L, "GetElement");
    PushElement(L, self.GetElement(luart::CheckInt32(L, 2)));
    return 1;
}
// RemoveElement(e) -> removed / RemoveElement(idx)
VASK_LUA_FN(HudRemoveElement) {
    // Both forms take one argument besides the receiver, so the count cannot tell them apart and
    // the type of the argument decides.
    if (lua_gettop(L) != 2) luart::ThrowArgError(L, "HUD.RemoveElement");
    HUD& self = Self<HUD>(L, "RemoveElement");
    // This tests the actual type, so a numeric string such as "3" is not taken as an index. The
    // index form returns nothing to Lua, the element form returns one value.
    if (lua_type(L, 2) == LUA_TNUMBER) {
        self.RemoveElement(luart::CheckInt32(L, 2));
        return 0;
    }
    if (!luart::MatchArgs<HudElementBox>(L, 2)) luart::ThrowArgError(L, "HUD.RemoveElement");
    auto* box = luart::ToObjectAs<HudElementBox>(L, 2);
    // A match that yields no box is passed on as a null element, and the HUD's answer is returned
    // as it is.
    luart::Push(L, self.RemoveElement(box ? box->element : nullptr));
    return 1;
}
// ---- HUD.Element -----------------------------------------------------------------------------

// A member of the boxed element: a data member (read and written) or a getter and its setter.
template <auto Field>
auto ElementField(const HudElementBox& b) {
    // The auto return type drops the reference, so the caller gets a copy. Changing a color read
    // this way leaves the element as it was until the color is assigned back.
    return (*b.element).*Field;
}
// Writes the member directly, with no setter involved, which is how hide, color and effectColor
// are bound. V has to be named at the binding, because taking the function's address leaves
// nothing to deduce it from.
template <auto Field, class V>
void SetElementField(HudElementBox& b, V v) {
    (*b.element).*Field = std::move(v);
}
// Calls the getter on the boxed element and, like ElementField, returns its result by value.
template <auto Get>
auto ElementGet(const HudElementBox& b) {
    return ((*b.element).*Get)();
}
// Goes through the element's own setter, so whatever that setter does besides storing the value
// also happens for writes from Lua.
template <auto Set, class V>
void ElementSet(HudElementBox& b, V v) {
    ((*b.element).*Set)(std::move(v));
}

}  // namespace

void BindHud(luart::LuaState& state) {
    using E = HUD::Element;
    using torvex::Vec2;
    BindClass<"HUD", HUD, torvex::ScriptComponent>(state)
        .Methods<"SetScreen", &HUD::SetScreen>()
        .Raw("AddElement", HudAddElement)
        .Raw("GetElement", HudGetElement)
        .Raw("RemoveElement", HudRemoveElement)
        .ReadOnly<"screen", &HUD::screen>()
        .Var<"font", &HUD::font, &HUD::SetFont>()
        .Field<"fpsUpdateInterval", &HUD::fpsUpdateInterval>()
        .ReadOnly<"elementCount", &HUD::elementCount>()
        .End();

    // The class binding above is closed by its End before the module of the same name is opened;
    // what is registered up to EndModule belongs under HUD.
    state.BeginModule("HUD");
    luart::Enum<HUD::Style>(state, "Style")
        .Value("None", HUD::Style::None)
        .Value("Time", HUD::Style::Time)
        .Value("Version", HUD::Style::Version)
        .Value("FPS", HUD::Style::FPS)
        .End();
    luart::Enum<HUD::Effect>(state, "Effect")
        .Value("None", HUD::Effect::None)
        .Value("Shadow", HUD::Effect::Shadow)
        .Value("Outline", HUD::Effect::Outline)
        .End();

    // BindClass opens the class under the last part of its name only, so this must stay inside the
    // HUD module for scripts to find it as HUD.Element. The bound type is the box, and each
    // accessor reaches through it to the native element.
    BindClass<"HUD.Element", HudElementBox, corelib::Object>(state)
        .Var<"hide", &ElementField<&E::hide>, &SetElementField<&E::hide, bool>>()
        .Var<"content", &ElementGet<&E::content>, &ElementSet<&E::SetContent, std::optional<std::string>>>()
        .Var<"style", &ElementGet<&E::style>, &ElementSet<&E::SetStyle, HUD::Style>>()
        .Var<"color", &ElementField<&E::color>, &SetElementField<&E::color, torvex::Color>>()
        .Var<"pivot", &ElementGet<&E::pivot>, &ElementSet<&E::SetPivot, Vec2>>()
        .Var<"offset", &ElementGet<&E::offset>, &ElementSet<&E::SetOffset, Vec2>>()
        .Var<"scale", &ElementGet<&E::scale>, &ElementSet<&E::SetScale, Vec2>>()
        .Var<"effect", &ElementGet<&E::effect>, &ElementSet<&E::SetEffect, HUD::Effect>>()
        .Var<"effectColor", &ElementField<&E::effectColor>, &SetElementField<&E::effectColor, torvex::Color>>()
        .Var<"effectOffset", &ElementGet<&E::effectOffset>, &ElementSet<&E::SetEffectOffset, Vec2>>()
        .End();
    state.EndModule();
}

}  // namespace vask::bind
