/*
 * Exposes the raw image, the sprite widget and the sprite loader to Lua. Free functions that take
 * the widget by reference adapt the C++ methods to plain signatures, and BindPackableWidgets lists
 * them under their Lua names. The loader's callback is kept in two forms on the loader, the Lua
 * function itself and a C++ closure around it, and both are set together. Once its own module is
 * closed, control passes on to the bar widgets.
 */
#include "assets/Asset.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/ui/Image.h"
#include "platform/lua/Binder.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/StateContext.h"
#include "ui_widgets/UIImage.h"
#include "ui_widgets/UIRawImage.h"
#include "ui_widgets/UISprite.h"
#include "ui_widgets/UISpriteLoader.h"
#include "ui_widgets/UiWidgetsLua.h"

namespace vask {

namespace {

void RawSetNativeSize(UIRawImage& r) { r.SetNativeSize(); }
torvex::Ref<torvex::Texture> RawMainTexture(UIRawImage& r) { return r.mainTexture(); }
bool RawPackable(UIRawImage& r) { return r.packable(); }
void RawSetPackable(UIRawImage& r, bool on) { r.SetPackable(on); }
torvex::Ref<torvex::Texture> RawTexture(UIRawImage& r) { return r.texture(); }
void RawSetTexture(UIRawImage& r, torvex::Ref<torvex::Texture> t) { r.SetTexture(t); }
torvex::Rect RawUVRect(UIRawImage& r) { return r.uvRect(); }
void RawSetUVRect(UIRawImage& r, torvex::Rect u) { r.SetUVRect(u); }

// ---- UISprite ----

void SpUpdate(UISprite& s) { s.UpdateAtlasSprite(); }
void SpUpdateAsset(UISprite& s, std::shared_ptr<Asset> a) { s.UpdateAtlasSprite(a); }
void SpUpdateBundle(UISprite& s, torvex::Ref<torvex::AssetBundle> b) { s.UpdateAtlasSprite(b); }
torvex::Ref<torvex::Texture> SpPackTexture(UISprite& s) { return s.packTexture(); }
void SpSetPackTexture(UISprite& s, torvex::Ref<torvex::Texture> t) { s.SetPackTexture(t); }
torvex::Color SpCo(UISprite& s) { return s.co(); }
void SpSetCo(UISprite& s, torvex::Color c) { s.SetCo(c); }
torvex::Ref<torvex::Texture> SpMainTexture(UISprite& s) { return s.mainTexture(); }
std::string SpAbName(UISprite& s) { return s.abName(); }
void SpSetAbName(UISprite& s, std::string v) { s.SetAbName(std::move(v)); }
std::string SpSpriteName(UISprite& s) { return s.spriteName(); }
void SpSetSpriteName(UISprite& s, std::string v) { s.SetSpriteName(v); }
torvex::Ref<torvex::Texture> SpTexture(UISprite& s) { return s.texture(); }
bool SpPackable(UISprite& s) { return s.packable(); }
void SpSetPackable(UISprite& s, bool on) { s.SetPackable(on); }

// ---- UISpriteLoader ----

// Any object: one that is no sprite holder gives none.
ISpriteHolder* HolderOf(corelib::Object* o) { return dynamic_cast<ISpriteHolder*>(o); }
void LdAwake(UISpriteLoader& l) { l.Awake(); }
void LdReset(UISpriteLoader& l, std::string name) { l.Reset(name); }
void LdLoad(UISpriteLoader& l, std::string name) { l.Load(name); }
void LdLoadImmediate(UISpriteLoader& l, std::string name) { l.LoadImmediate(name); }
// Contains takes a raw pointer; the shared pointer in the parameter keeps the asset alive for the
// length of the call.
bool LdContains(UISpriteLoader& l, std::shared_ptr<Asset> a) { return l.Contains(a.get()); }
void LdDispose(UISpriteLoader& l) { l.Dispose(); }
void LdUnLoad(UISpriteLoader& l) { l.UnLoad(); }
// The object is first cast to the holder interface, so a null or unrelated object reaches
// LoadAsync as a null holder. There is one wrapper per argument count, because a function pointer
// carries no default arguments: the shorter forms leave the defaults to the C++ declaration.
UISpriteLoader* LdAsync2(corelib::Object* h, std::string name) {
    return UISpriteLoader::LoadAsync(HolderOf(h), name).Get();
}
UISpriteLoader* LdAsync3(corelib::Object* h, std::string name, bool loadDefault) {
    return UISpriteLoader::LoadAsync(HolderOf(h), name, loadDefault).Get();
}
UISpriteLoader* LdAsync4(corelib::Object* h, std::string name, bool loadDefault, bool isParallel) {
    return UISpriteLoader::LoadAsync(HolderOf(h), name, loadDefault, isParallel).Get();
}
// Uses the same holder cast as the asynchronous form, but has no isParallel argument.
UISpriteLoader* LdSync2(corelib::Object* h, std::string name) { return UISpriteLoader::LoadSync(HolderOf(h), name).Get(); }
UISpriteLoader* LdSync3(corelib::Object* h, std::string name, bool loadDefault) {
    return UISpriteLoader::LoadSync(HolderOf(h), name, loadDefault).Get();
}
// isTest is a static member, so one value is shared by all loaders and the accessors take no
// loader.
bool LdIsTest() { return UISpriteLoader::isTest; }
void LdSetIsTest(bool on) { UISpriteLoader::isTest = on; }
// Returns the Lua function as it was set; the closure in onAssetLoad could not be handed back to a
// script as that same function.
std::shared_ptr<luart::LuaFunction> LdOnAssetLoad(UISpriteLoader& l) { return l.luaOnAssetLoad; }
// A failing callback is logged; the load goes on.
void LdSetOnAssetLoad(UISpriteLoader& l, std::shared_ptr<luart::LuaFunction> fn) {
    // Stored before the null test, so that clearing the callback also clears what the getter
    // returns.
    l.luaOnAssetLoad = fn;
    if (!fn) {
        // Without this, the closure made for the previous function would stay in place and still
        // be called.
        l.onAssetLoad = nullptr;
        return;
    }
    // The closure holds its own share of the function, so the function object lasts as long as the
    // callback does. The loader arrives as an argument and is not captured, so the callback does
    // not hold on to the loader it is stored in.
    l.onAssetLoad = [fn](UISpriteLoader* loader) {
        // The shared pointer keeps the C++ object but not necessarily a usable Lua function behind
        // it, so a dead one is skipped without a log entry.
        if (!fn->IsAlive()) return;
        try {
            fn->Invoke(loader);
        } catch (const std::exception& e) {
            // Only exceptions derived from std::exception end here; anything else thrown would
            // pass on to the loader's code.
            torvex::Log::Error(std::string("UISpriteLoader onAssetLoad failed: ") + e.what(), loader);
        }
    };
}
std::string LdAbName(UISpriteLoader& l) { return l.abName(); }
void LdSetAbName(UISpriteLoader& l, std::string v) { l.SetAbName(v); }
float LdProcess(UISpriteLoader& l) { return l.process(); }
bool LdIsDone(UISpriteLoader& l) { return l.isDone(); }
bool LdIsTimeOut(UISpriteLoader& l) { return l.isTimeOut(); }
std::string LdProcessMsg(UISpriteLoader& l) { return l.processMsg(); }
bool LdIsSuccess(UISpriteLoader& l) { return l.isSuccess(); }

}  // namespace

// The fallback for UIImage is added only if torvex::Image already has a Lua class, so that class
// must be bound before this call; otherwise the step is skipped silently. The test compares exact
// types, so a class derived from UIImage does not match it.
void BindPackableWidgets(luart::LuaState& state) {
    state.BeginModule(nullptr);
    luart::Class<"UIRawImage", UIRawImage, torvex::MaskableGraphic>(state)
        .Method<"SetNativeSize", &RawSetNativeSize>()
        .ReadOnly<"mainTexture", &RawMainTexture>()
        .Var<"packable", &RawPackable, &RawSetPackable>()
        .Var<"texture", &RawTexture, &RawSetTexture>()
        .Var<"uvRect", &RawUVRect, &RawSetUVRect>()
        .End();
    // The three UpdateAtlasSprite wrappers share one Lua name and differ only in their argument:
    // none, an asset or a bundle.
    luart::Class<"UISprite", UISprite, torvex::Image>(state)
        .Methods<"UpdateAtlasSprite", &SpUpdate, &SpUpdateAsset, &SpUpdateBundle>()
        .Var<"packTexture", &SpPackTexture, &SpSetPackTexture>()
        .Var<"co", &SpCo, &SpSetCo>()
        .Field<"IsSetNative", &UISprite::isSetNative>()
        .ReadOnly<"mainTexture", &SpMainTexture>()
        .Var<"abName", &SpAbName, &SpSetAbName>()
        .Var<"spriteName", &SpSpriteName, &SpSetSpriteName>()
        .ReadOnly<"texture", &SpTexture>()
        .Var<"packable", &SpPackable, &SpSetPackable>()
        .End();
    // LoadAsync and LoadSync are listed with Fns because they take no loader and return one
    // instead; the Method entries work on the loader passed first.
    luart::Class<"UISpriteLoader", UISpriteLoader, AssetLoader>(state)
        .Method<"Awake", &LdAwake>()
        .Method<"Reset", &LdReset>()
        .Method<"LoadImmediate", &LdLoadImmediate>()
        .Method<"Load", &LdLoad>()
        .Method<"Contains", &LdContains>()
        .Method<"Dispose", &LdDispose>()
        .Fns<"LoadAsync", &LdAsync2, &LdAsync3, &LdAsync4>()
        .Fns<"LoadSync", &LdSync2, &LdSync3>()
        .Method<"UnLoad", &LdUnLoad>()
        .Field<"isParallel", &UISpriteLoader::isParallel>()
        .Field<"immediate", &UISpriteLoader::immediate>()
        .Field<"loadDefault", &UISpriteLoader::loadDefault>()
        .StaticVar<"isTest", &LdIsTest, &LdSetIsTest>()
        .Var<"onAssetLoad", &LdOnAssetLoad, &LdSetOnAssetLoad>()
        .Var<"abName", &LdAbName, &LdSetAbName>()
        .ReadOnly<"process", &LdProcess>()
        .ReadOnly<"isDone", &LdIsDone>()
        .ReadOnly<"isTimeOut", &LdIsTimeOut>()
        .ReadOnly<"processMsg", &LdProcessMsg>()
        .ReadOnly<"isSuccess", &LdIsSuccess>()
        .End();
    // The atlas image has no Lua class of its own: scripts see it as the image widget.
    if (const luart::ClassInfo* image = state.Context()->FindClass(typeid(torvex::Image)))
        state.Context()->AddFallbackClass([](const corelib::Object& o) { return typeid(o) == typeid(UIImage); }, image);
    state.EndModule();
    // Called after EndModule, so the bar widgets are not bound inside the module opened above.
    BindBarWidgets(state);
}

}  // namespace vask
