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
    explicit HudElementBox(HUD::ElementPtr e) : element(std::move(e)) {}
    HUD::ElementPtr element;
    std::string ToString() const override { return "HUD.Element"; }
};

std::shared_ptr<HudElementBox> BoxOf(const HUD::ElementPtr& e) {
    static auto* boxes = new std::unordered_map<const HUD::Element*, std::weak_ptr<HudElementBox>>();
    if (auto box = (*boxes)[e.get()].lock()) return box;
    if (boxes->size() > 64) std::erase_if(*boxes, [](const auto& kv) { return kv.second.expired(); });
    auto box = std::make_shared<HudElementBox>(e);
    (*boxes)[e.get()] = box;
    return box;
}

void PushElement(lua_State* L, const HUD::ElementPtr& e) {
    if (!e) lua_pushnil(L);
    else luart::Push(L, BoxOf(e));
}

HUD::Element& SelfElement(lua_State* L, const char* member) { return *Self<HudElementBox>(L, member).element; }

// ---- HUD -------------------------------------------------------------------------------------

VASK_LUA_FN(HudSetScreen) {
    if (lua_gettop(L) != 3 || !luart::MatchArgs<HUD, double, double>(L, 1)) luart::ThrowArgError(L, "HUD.SetScreen");
    Self<HUD>(L, "SetScreen").SetScreen(luart::CheckFloat(L, 2), luart::CheckFloat(L, 3));
    return 0;
}
// AddElement(style) / (style, content) / (style, content, pivot) / (style, content, pivot, offset)
VASK_LUA_FN(HudAddElement) {
    const int n = lua_gettop(L);
    const bool ok = n >= 2 && n <= 5 && luart::MatchArgs<HUD, HUD::Style>(L, 1) &&
                    (n < 3 || luart::MatchArgs<std::string>(L, 3)) && (n < 4 || luart::MatchArgs<Vec2>(L, 4)) &&
                    (n < 5 || luart::MatchArgs<Vec2>(L, 5));
    if (!ok) luart::ThrowArgError(L, "HUD.AddElement");
    HUD& self = Self<HUD>(L, "AddElement");
    const auto style = luart::CheckEnum<HUD::Style>(L, 2);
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
    if (lua_gettop(L) != 2) luart::ThrowArgError(L, "HUD.RemoveElement");
    HUD& self = Self<HUD>(L, "RemoveElement");
    if (lua_type(L, 2) == LUA_TNUMBER) {
        self.RemoveElement(luart::CheckInt32(L, 2));
        return 0;
    }
    if (!luart::MatchArgs<HudElementBox>(L, 2)) luart::ThrowArgError(L, "HUD.RemoveElement");
    auto* box = luart::ToObjectAs<HudElementBox>(L, 2);
    luart::Push(L, self.RemoveElement(box ? box->element : nullptr));
    return 1;
}
VASK_LUA_FN(HudGetScreen) {
    luart::Push(L, Self<HUD>(L, "screen").screen());
    return 1;
}
VASK_LUA_FN(HudGetFont) {
    luart::PushObject(L, static_cast<torvex::Object*>(Self<HUD>(L, "font").font().Get()), typeid(torvex::Object));
    return 1;
}
VASK_LUA_FN(HudSetFont) {
    HUD& self = Self<HUD>(L, "font");
    self.SetFont(torvex::Ref<torvex::Font>(luart::CheckObject<torvex::Font>(L, 2)));
    return 0;
}
VASK_LUA_FN(HudGetFpsUpdateInterval) {
    lua_pushnumber(L, Self<HUD>(L, "fpsUpdateInterval").fpsUpdateInterval);
    return 1;
}
VASK_LUA_FN(HudSetFpsUpdateInterval) {
    Self<HUD>(L, "fpsUpdateInterval").fpsUpdateInterval = luart::CheckFloat(L, 2);
    return 0;
}
VASK_LUA_FN(HudGetElementCount) {
    lua_pushnumber(L, Self<HUD>(L, "elementCount").elementCount());
    return 1;
}

// ---- HUD.Element -----------------------------------------------------------------------------

// A property with a getter and a setter of the element, or a public field.
template <class V, auto Get, auto Set>
struct ElementVar {
    static int Read(lua_State* L) {
        const HUD::Element& e = SelfElement(L, "HUD.Element");
        if constexpr (std::is_enum_v<V>) luart::PushEnum(L, (e.*Get)());
        else luart::Push(L, (e.*Get)());
        return 1;
    }
    static int Write(lua_State* L) {
        HUD::Element& e = SelfElement(L, "HUD.Element");
        if constexpr (std::is_enum_v<V>) (e.*Set)(luart::CheckEnum<V>(L, 2));
        else if constexpr (std::is_same_v<V, std::optional<std::string>>) (e.*Set)(luart::CheckString(L, 2));
        else (e.*Set)(luart::CheckValue<V>(L, 2));
        return 0;
    }
};
template <class V, V HUD::Element::*Field>
struct ElementField {
    static int Read(lua_State* L) {
        luart::Push(L, SelfElement(L, "HUD.Element").*Field);
        return 1;
    }
    static int Write(lua_State* L) {
        HUD::Element& e = SelfElement(L, "HUD.Element");
        if constexpr (std::is_same_v<V, bool>) e.*Field = luart::CheckBoolean(L, 2);
        else e.*Field = luart::CheckValue<V>(L, 2);
        return 0;
    }
};
template <class Var>
void RegElementVar(luart::LuaState& state, const char* name) {
    state.RegVar(name, luart::Protect<&Var::Read>, luart::Protect<&Var::Write>);
}

}  // namespace

void BindHud(luart::LuaState& state) {
    using E = HUD::Element;
    OpenClass<HUD, torvex::ScriptComponent>(state, "HUD");
    state.RegFunction("SetScreen", HudSetScreen);
    state.RegFunction("AddElement", HudAddElement);
    state.RegFunction("GetElement", HudGetElement);
    state.RegFunction("RemoveElement", HudRemoveElement);
    state.RegVar("screen", HudGetScreen, nullptr);
    state.RegVar("font", HudGetFont, HudSetFont);
    state.RegVar("fpsUpdateInterval", HudGetFpsUpdateInterval, HudSetFpsUpdateInterval);
    state.RegVar("elementCount", HudGetElementCount, nullptr);
    state.EndClass();

    state.BeginModule("HUD");
    state.BeginEnum<HUD::Style>("Style");
    state.RegEnumValue("None", 0);
    state.RegEnumValue("Time", 1);
    state.RegEnumValue("Version", 2);
    state.RegEnumValue("FPS", 3);
    state.EndEnum();
    state.BeginEnum<HUD::Effect>("Effect");
    state.RegEnumValue("None", 0);
    state.RegEnumValue("Shadow", 1);
    state.RegEnumValue("Outline", 2);
    state.EndEnum();

    OpenClass<HudElementBox, corelib::Object>(state, "Element");
    RegElementVar<ElementField<bool, &E::hide>>(state, "hide");
    RegElementVar<ElementVar<std::optional<std::string>, &E::content, &E::SetContent>>(state, "content");
    RegElementVar<ElementVar<HUD::Style, &E::style, &E::SetStyle>>(state, "style");
    RegElementVar<ElementField<Color, &E::color>>(state, "color");
    RegElementVar<ElementVar<Vec2, &E::pivot, &E::SetPivot>>(state, "pivot");
    RegElementVar<ElementVar<Vec2, &E::offset, &E::SetOffset>>(state, "offset");
    RegElementVar<ElementVar<Vec2, &E::scale, &E::SetScale>>(state, "scale");
    RegElementVar<ElementVar<HUD::Effect, &E::effect, &E::SetEffect>>(state, "effect");
    RegElementVar<ElementField<Color, &E::effectColor>>(state, "effectColor");
    RegElementVar<ElementVar<Vec2, &E::effectOffset, &E::SetEffectOffset>>(state, "effectOffset");
    state.EndClass();
    state.EndModule();
}

}  // namespace vask::bind
