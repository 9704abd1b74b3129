// The Lua classes of the repeat bar and the radar chart of bundle sprites.

#include "assets/Asset.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Stack.h"
#include "ui_widgets/UIChart.h"
#include "ui_widgets/UIRepeat.h"
#include "ui_widgets/UiWidgetsLua.h"

namespace vask {

namespace {

using torvex::Color;
using torvex::Ref;
using torvex::Sprite;
using torvex::Texture;
using torvex::Vec2;

// ---- UIRepeatNew ----

void RpUpdate(UIRepeatNew& r) { r.UpdateAtlasSprite(); }
// The widget's UpdateAtlasSprite is overloaded, and a plain address of it would be ambiguous. Each
// wrapper fixes one parameter list, and BindBarWidgets puts the three under a single Lua name.
void RpUpdateAsset(UIRepeatNew& r, std::shared_ptr<Asset> a) { r.UpdateAtlasSprite(a); }
void RpUpdateBundle(UIRepeatNew& r, Ref<torvex::AssetBundle> b) { r.UpdateAtlasSprite(b); }
void RpNativeSize(UIRepeatNew& r) { r.SetNativeSize(); }
void RpVerticesDirty(UIRepeatNew& r) { r.SetVerticesDirty(); }
std::string RpAbName(UIRepeatNew& r) { return r.abName(); }
void RpSetAbName(UIRepeatNew& r, std::string v) { r.SetAbName(std::move(v)); }
// The three sprites have getters only. What Lua can set are the sprite names, the colours and the
// pack texture below.
Ref<Sprite> RpFront(UIRepeatNew& r) { return r.FrontSprite(); }
Ref<Sprite> RpBack(UIRepeatNew& r) { return r.BackSprite(); }
Ref<Sprite> RpExtend(UIRepeatNew& r) { return r.ExtendSprite(); }
std::string RpFrontName(UIRepeatNew& r) { return r.frontSpriteName(); }
// The name arrives by value, so the wrapper owns its string for the length of the call and does
// not depend on the Lua string staying alive.
void RpSetFrontName(UIRepeatNew& r, std::string v) { r.SetFrontSpriteName(v); }
std::string RpExtendName(UIRepeatNew& r) { return r.extendSpriteName(); }
void RpSetExtendName(UIRepeatNew& r, std::string v) { r.SetExtendSpriteName(v); }
std::string RpBackName(UIRepeatNew& r) { return r.backSpriteName(); }
void RpSetBackName(UIRepeatNew& r, std::string v) { r.SetBackSpriteName(v); }
// Colours come back by value. Changing a component of the result leaves the bar as it was; the
// whole colour has to be assigned again. The same holds for the size.
Color RpFrontColor(UIRepeatNew& r) { return r.frontColor(); }
void RpSetFrontColor(UIRepeatNew& r, Color c) { r.SetFrontColor(c); }
Color RpBackColor(UIRepeatNew& r) { return r.backColor(); }
void RpSetBackColor(UIRepeatNew& r, Color c) { r.SetBackColor(c); }
Color RpExtendColor(UIRepeatNew& r) { return r.extendColor(); }
void RpSetExtendColor(UIRepeatNew& r, Color c) { r.SetExtendColor(c); }
Ref<Texture> RpPackTexture(UIRepeatNew& r) { return r.packTexture(); }
void RpSetPackTexture(UIRepeatNew& r, Ref<Texture> t) { r.SetPackTexture(t); }
Ref<Texture> RpMainTexture(UIRepeatNew& r) { return r.mainTexture(); }
// The layout crosses as a plain integer, and no range is checked on the way; the same goes for the
// three counts below. Whatever limits apply are up to the widget's setters.
int RpLayout(UIRepeatNew& r) { return r.layout(); }
void RpSetLayout(UIRepeatNew& r, int v) { r.SetLayout(v); }
float RpPadding(UIRepeatNew& r) { return r.padding(); }
void RpSetPadding(UIRepeatNew& r, float v) { r.SetPadding(v); }
Vec2 RpSize(UIRepeatNew& r) { return r.size(); }
void RpSetSize(UIRepeatNew& r, Vec2 v) { r.SetSize(v); }
int RpCount(UIRepeatNew& r) { return r.count(); }
void RpSetCount(UIRepeatNew& r, int v) { r.SetCount(v); }
// Named apart from RpExtend, which returns the sprite. In Lua this number is "extend" and the
// sprite is "ExtendSprite", so the two are easy to swap.
int RpExtendCount(UIRepeatNew& r) { return r.extend(); }
void RpSetExtendCount(UIRepeatNew& r, int v) { r.SetExtend(v); }
int RpTotal(UIRepeatNew& r) { return r.total(); }
void RpSetTotal(UIRepeatNew& r, int v) { r.SetTotal(v); }

// ---- UIChartNew ----

void ChUpdate(UIChartNew& c) { c.UpdateAtlasSprite(); }
// Same pattern as for the repeat bar: one wrapper for each overload, gathered under one Lua name.
void ChUpdateAsset(UIChartNew& c, std::shared_ptr<Asset> a) { c.UpdateAtlasSprite(a); }
void ChUpdateBundle(UIChartNew& c, Ref<torvex::AssetBundle> b) { c.UpdateAtlasSprite(b); }
void ChNativeSize(UIChartNew& c) { c.SetNativeSize(); }
// The index goes to the chart exactly as Lua passes it. The tables of SetValues and values, in
// contrast, shift by one: Lua key 1 is the chart's element 0.
float ChGetValue(UIChartNew& c, int idx) { return c.GetValue(idx); }
void ChSetValue(UIChartNew& c, int idx, float v) { c.SetValue(idx, v); }
void ChCalcH(UIChartNew& c) { c.CalculateLayoutInputHorizontal(); }
void ChCalcV(UIChartNew& c) { c.CalculateLayoutInputVertical(); }
Ref<Texture> ChPackTexture(UIChartNew& c) { return c.packTexture(); }
void ChSetPackTexture(UIChartNew& c, Ref<Texture> t) { c.SetPackTexture(t); }
Ref<Texture> ChTexture(UIChartNew& c) { return c.texture(); }
std::string ChAbName(UIChartNew& c) { return c.abName(); }
void ChSetAbName(UIChartNew& c, std::string v) { c.SetAbName(std::move(v)); }
std::string ChSpriteName(UIChartNew& c) { return c.spriteName(); }
void ChSetSpriteName(UIChartNew& c, std::string v) { c.SetSpriteName(v); }
Ref<Sprite> ChSprite(UIChartNew& c) { return c.sprite(); }
Ref<Texture> ChMainTexture(UIChartNew& c) { return c.mainTexture(); }
int ChCount(UIChartNew& c) { return c.count(); }
void ChSetCount(UIChartNew& c, int v) { c.SetCount(v); }
bool ChStretch(UIChartNew& c) { return c.stretchUV(); }
void ChSetStretch(UIChartNew& c, bool v) { c.SetStretchUV(v); }
// The layout figures are bound without setters, so Lua can read them but has no assignment for
// them here.
float ChMinW(UIChartNew& c) { return c.minWidth(); }
float ChMinH(UIChartNew& c) { return c.minHeight(); }
float ChPrefW(UIChartNew& c) { return c.preferredWidth(); }
float ChPrefH(UIChartNew& c) { return c.preferredHeight(); }
float ChFlexW(UIChartNew& c) { return c.flexibleWidth(); }
float ChFlexH(UIChartNew& c) { return c.flexibleHeight(); }
int ChPriority(UIChartNew& c) { return c.layoutPriority(); }

// chart:SetValues({..}): a table of numbers (nil does nothing).
int ChSetValues(lua_State* L) {
    // Called with a colon, the chart is argument 1 and the table argument 2, hence exactly two.
    // The code below uses c without another test, so it relies on ThrowArgError not returning.
    if (lua_gettop(L) != 2) luart::ThrowArgError(L, "UIChartNew.SetValues");
    auto* c = luart::ToObjectAs<UIChartNew>(L, 1);
    if (!c) luart::ThrowArgError(L, "UIChartNew.SetValues");
    // Nil leaves the present values alone, whereas an empty table goes through and passes an empty
    // list to the chart.
    if (lua_isnil(L, 2)) return 0;
    luart::CheckTable(L, 2);
    std::vector<float> values;
    // The raw length ignores metamethods, and for a table with holes Lua may report any border, so
    // scripts should pass a dense list. A nil inside the counted range reaches CheckFloat like any
    // other element.
    const int n = static_cast<int>(lua_objlen(L, 2));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 2, i);
        values.push_back(luart::CheckFloat(L, -1));
        // Pops the element so that each round starts with the same stack; otherwise a long table
        // would pile up one slot per value.
        lua_pop(L, 1);
    }
    // The chart is touched only after the whole table has been read, so an element that fails the
    // number check leaves the old values in place.
    c->SetValues(values);
    return 0;
}
// chart.values: a new table of the values.
int ChValues(lua_State* L) {
    // The object is looked up only when there is exactly one argument; a wrong count and a wrong
    // type both end as a null pointer and share one error.
    auto* c = lua_gettop(L) == 1 ? luart::ToObjectAs<UIChartNew>(L, 1) : nullptr;
    if (!c) luart::ThrowArgError(L, "UIChartNew.get_values");
    // A reference to the chart's own list, read without a copy. The Lua table is filled from it
    // afresh on each read, so a script that edits the table must pass it to SetValues for the
    // chart to change.
    const auto& v = c->values();
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (std::size_t i = 0; i < v.size(); ++i) {
        lua_pushnumber(L, v[i]);
        // The number lies on top and the table just below it, hence -2. Lua lists start at 1, so
        // v[0] goes to key 1; the call also pops the number.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

}  // namespace

// Opens both classes inside one BeginModule and EndModule pair, which must stay balanced. The
// strings are the names scripts use, so renaming one breaks the scripts that use it even though
// the C++ still builds.
void BindBarWidgets(luart::LuaState& state) {
    state.BeginModule(nullptr);
    luart::Class<"UIRepeatNew", UIRepeatNew, torvex::MaskableGraphic>(state)
        .Methods<"UpdateAtlasSprite", &RpUpdate, &RpUpdateAsset, &RpUpdateBundle>()
        .Method<"SetNativeSize", &RpNativeSize>()
        .Method<"SetVerticesDirty", &RpVerticesDirty>()
        .Var<"abName", &RpAbName, &RpSetAbName>()
        .ReadOnly<"FrontSprite", &RpFront>()
        .ReadOnly<"BackSprite", &RpBack>()
        .ReadOnly<"ExtendSprite", &RpExtend>()
        .Var<"frontSpriteName", &RpFrontName, &RpSetFrontName>()
        .Var<"extendSpriteName", &RpExtendName, &RpSetExtendName>()
        .Var<"backSpriteName", &RpBackName, &RpSetBackName>()
        .Var<"frontColor", &RpFrontColor, &RpSetFrontColor>()
        .Var<"backColor", &RpBackColor, &RpSetBackColor>()
        .Var<"extendColor", &RpExtendColor, &RpSetExtendColor>()
        .Var<"packTexture", &RpPackTexture, &RpSetPackTexture>()
        .ReadOnly<"mainTexture", &RpMainTexture>()
        .Var<"layout", &RpLayout, &RpSetLayout>()
        .Var<"padding", &RpPadding, &RpSetPadding>()
        .Var<"size", &RpSize, &RpSetSize>()
        .Var<"count", &RpCount, &RpSetCount>()
        .Var<"extend", &RpExtendCount, &RpSetExtendCount>()
        .Var<"total", &RpTotal, &RpSetTotal>()
        .End();
    // SetValues and values work on the Lua stack themselves, because they convert whole tables,
    // and are therefore bound raw through luart::Protect. The values entry has a null setter;
    // writing goes through SetValues. The chart's sprite is called "sp" in Lua.
    luart::Class<"UIChartNew", UIChartNew, torvex::MaskableGraphic>(state)
        .Methods<"UpdateAtlasSprite", &ChUpdate, &ChUpdateAsset, &ChUpdateBundle>()
        .Method<"SetNativeSize", &ChNativeSize>()
        .Raw("SetValues", &luart::Protect<&ChSetValues>)
        .Method<"GetValue", &ChGetValue>()
        .Method<"SetValue", &ChSetValue>()
        .Method<"CalculateLayoutInputHorizontal", &ChCalcH>()
        .Method<"CalculateLayoutInputVertical", &ChCalcV>()
        .Var<"packTexture", &ChPackTexture, &ChSetPackTexture>()
        .ReadOnly<"texture", &ChTexture>()
        .Var<"abName", &ChAbName, &ChSetAbName>()
        .Var<"spriteName", &ChSpriteName, &ChSetSpriteName>()
        .ReadOnly<"sp", &ChSprite>()
        .ReadOnly<"mainTexture", &ChMainTexture>()
        .Var<"count", &ChCount, &ChSetCount>()
        .Var<"stretchUV", &ChStretch, &ChSetStretch>()
        .RawVar("values", &luart::Protect<&ChValues>, nullptr)
        .ReadOnly<"minWidth", &ChMinW>()
        .ReadOnly<"minHeight", &ChMinH>()
        .ReadOnly<"preferredWidth", &ChPrefW>()
        .ReadOnly<"preferredHeight", &ChPrefH>()
        .ReadOnly<"flexibleWidth", &ChFlexW>()
        .ReadOnly<"flexibleHeight", &ChFlexH>()
        .ReadOnly<"layoutPriority", &ChPriority>()
        .End();
    state.EndModule();
}

}  // namespace vask
