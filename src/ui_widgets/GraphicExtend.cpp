/*
 * Adds widget variables, graphic loading methods and a sprite shortcut to Lua classes. The
 * variable functions work on the Lua stack directly: they check the argument count and types
 * themselves and raise an error under the variable's own name. The loading functions are typed
 * wrappers whose arguments the binder converts. The two Register functions are independent, but
 * TransformExtend's depends on which class is open when it is called.
 */
#include "ui_widgets/GraphicExtend.h"

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Text.h"
#include "platform/lua/Binder.h"
#include "platform/lua/ClassInfo.h"
#include "platform/lua/Stack.h"
#include "ui_widgets/UIGraphicLoader.h"
#include "ui_widgets/UIRawImage.h"
#include "ui_widgets/UISprite.h"

namespace vask {

namespace {

// The object of the one (getter) or two (setter) arguments, else the variable's error.
template <typename T>
T* Receiver(lua_State* L, int count, const char* method) {
    // The count must match exactly, so a surplus argument fails just like an object of the wrong
    // type.
    T* obj = lua_gettop(L) == count ? luart::ToObjectAs<T>(L, 1) : nullptr;
    if (!obj) luart::ThrowArgError(L, method);
    return obj;
}
// A string (or nil, the empty text) at 2, else the variable's error.
std::string TextArg(lua_State* L, const char* method) {
    // The type tag is compared instead of asking whether the value converts, so a number is
    // refused although Lua could turn it into a string.
    const int t = lua_type(L, 2);
    if (t == LUA_TNIL) return {};
    auto s = t == LUA_TSTRING ? luart::ToStringValue(L, 2) : std::nullopt;
    if (!s) luart::ThrowArgError(L, method);
    // This relies on ThrowArgError not returning; otherwise an empty optional would be read here.
    return *s;
}

int GetAbName(lua_State* L) {
    luart::Push(L, Receiver<UISprite>(L, 1, "widget.get_abName")->abName());
    return 1;
}
int SetAbName(lua_State* L) {
    UISprite* s = Receiver<UISprite>(L, 2, "widget.set_abName");
    // The text is checked before the setter is called, so a bad value leaves the sprite unchanged.
    s->SetAbName(TextArg(L, "widget.set_abName"));
    return 0;
}
int GetSpriteName(lua_State* L) {
    luart::Push(L, Receiver<UISprite>(L, 1, "widget.get_spriteName")->spriteName());
    return 1;
}
int SetSpriteName(lua_State* L) {
    UISprite* s = Receiver<UISprite>(L, 2, "widget.set_spriteName");
    s->SetSpriteName(TextArg(L, "widget.set_spriteName"));
    return 0;
}
int GetText(lua_State* L) {
    luart::Push(L, Receiver<torvex::Text>(L, 1, "widget.get_text")->text());
    return 1;
}
int SetText(lua_State* L) {
    torvex::Text* t = Receiver<torvex::Text>(L, 2, "widget.set_text");
    t->SetText(TextArg(L, "widget.set_text"));
    return 0;
}
int GetPackable(lua_State* L) {
    if (lua_gettop(L) == 1) {
        // Sprite and raw image each have their own packable flag, so the two types are tried in
        // turn. The comma expression pushes the flag and then returns 1, the number of results.
        if (auto* s = luart::ToObjectAs<UISprite>(L, 1)) return luart::Push(L, s->packable()), 1;
        if (auto* r = luart::ToObjectAs<UIRawImage>(L, 1)) return luart::Push(L, r->packable()), 1;
    }
    // Reached for a wrong count and for an object of neither type. No return follows, because the
    // call throws.
    luart::ThrowArgError(L, "widget.get_packable");
}
int SetPackable(lua_State* L) {
    // Only a real boolean passes. By Lua's truth rules nil would otherwise switch the flag off and
    // any number would switch it on.
    if (lua_gettop(L) == 2 && lua_type(L, 2) == LUA_TBOOLEAN) {
        const bool on = lua_toboolean(L, 2) != 0;
        if (auto* s = luart::ToObjectAs<UISprite>(L, 1)) return s->SetPackable(on), 0;
        if (auto* r = luart::ToObjectAs<UIRawImage>(L, 1)) return r->SetPackable(on), 0;
    }
    luart::ThrowArgError(L, "widget.set_packable");
}

// "UISprite" of a scene object (its own component) or of a component (the one of its object).
template <bool kOfComponent>
int GetUISprite(lua_State* L) {
    if (lua_gettop(L) != 1) luart::ThrowArgError(L, "(SceneObject/Component).UISprite");
    corelib::Object* o = luart::ToObject(L, 1);
    torvex::SceneObject* go = nullptr;
    if constexpr (kOfComponent) {
        if (auto* c = dynamic_cast<torvex::Component*>(o)) go = c->sceneObject();
    } else {
        go = dynamic_cast<torvex::SceneObject*>(o);
    }
    UISprite* s = go ? go->GetComponent<UISprite>().Get() : nullptr;
    if (s) luart::Push(L, static_cast<corelib::Object*>(s));
    else lua_pushnil(L);
    return 1;
}

// The graphic loads (the loader is pushed as a script component; nil for none).
using LoaderRef = torvex::Ref<torvex::ScriptComponent>;
// A pointer to a function carries no default arguments, so each argument count has a wrapper of
// its own. The shorter ones leave the remaining choices to LoadAsync.
LoaderRef LoadAsync2(torvex::Graphic& g, const std::string& name) { return LoaderRef(GrapchicAssetExtend::LoadAsync(&g, name)); }
LoaderRef LoadAsync3(torvex::Graphic& g, const std::string& name, bool showDefault) {
    return LoaderRef(GrapchicAssetExtend::LoadAsync(&g, name, showDefault));
}
LoaderRef LoadAsync4(torvex::Graphic& g, const std::string& name, bool showDefault, bool showLoading) {
    return LoaderRef(GrapchicAssetExtend::LoadAsync(&g, name, showDefault, showLoading));
}
// The flags go by position: a script that wants to set smoothly must also pass showDefault and
// showLoading.
LoaderRef LoadAsync5(torvex::Graphic& g, const std::string& name, bool showDefault, bool showLoading, bool smoothly) {
    return LoaderRef(GrapchicAssetExtend::LoadAsync(&g, name, showDefault, showLoading, smoothly));
}
LoaderRef LoadSync2(torvex::Graphic& g, const std::string& name) { return LoaderRef(GrapchicAssetExtend::LoadSync(&g, name)); }
LoaderRef LoadSync3(torvex::Graphic& g, const std::string& name, bool showDefault) {
    return LoaderRef(GrapchicAssetExtend::LoadSync(&g, name, showDefault));
}
LoaderRef LoadMatAsync(torvex::Graphic& g, const std::string& name) {
    return LoaderRef(GrapchicAssetExtend::LoadMatAsync(&g, name));
}
LoaderRef LoadMatSync(torvex::Graphic& g, const std::string& name) {
    return LoaderRef(GrapchicAssetExtend::LoadMatSync(&g, name));
}
void UnLoad(torvex::Graphic& g) { GrapchicAssetExtend::UnLoad(&g); }

}  // namespace

void GraphicExtend::Register(luart::LuaState& state) {
    // The binder gets no native type here, since these variables serve several widget types and
    // each function checks its own receiver.
    luart::ClassBinder<"GraphicExtend", void>(state)
        .RawVar("abName", &luart::Protect<&GetAbName>, &luart::Protect<&SetAbName>)
        .RawVar("spriteName", &luart::Protect<&GetSpriteName>, &luart::Protect<&SetSpriteName>)
        .RawVar("text", &luart::Protect<&GetText>, &luart::Protect<&SetText>)
        .RawVar("packable", &luart::Protect<&GetPackable>, &luart::Protect<&SetPackable>);
    luart::ClassBinder<"Graphic", torvex::Graphic>(state)
        .Methods<"LoadAsync", &LoadAsync2, &LoadAsync3, &LoadAsync4, &LoadAsync5>()
        .Methods<"LoadSync", &LoadSync2, &LoadSync3>()
        .Methods<"LoadMatAsync", &LoadMatAsync>()
        .Methods<"LoadMatSync", &LoadMatSync>()
        .Methods<"UnLoad", &UnLoad>();
}

void TransformExtend::Register(luart::LuaState& state) {
    // Run while the scene-object class and while the component class is open.
    const luart::ClassInfo* open = state.CurrentClass();
    // With no open class this is false, and the scene-object form is chosen. Any class name other
    // than "SceneObject" selects the component form.
    const bool ofComponent = open && open->name != "SceneObject";
    // The form is chosen once, at registration, so a read does not have to find out which kind of
    // class it serves. The variable has no setter.
    luart::ClassBinder<"TransformExtend", void>(state).RawVar(
        "UISprite", ofComponent ? &luart::Protect<&GetUISprite<true>> : &luart::Protect<&GetUISprite<false>>, nullptr);
}

}  // namespace vask
