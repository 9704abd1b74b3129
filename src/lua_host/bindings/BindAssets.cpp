// AssetMetaTag, AssetMeta, Asset and AssetManager, and the Lua side of multicast events.
// Internal to the asset system and not offered here: AssetManager's LoadAssetTree, NotInit,
// InternalSetAssetMeta, GetInPath(int32), the subDirIndex setter, CreateAsset,
// GetAvailableAssets, the generic Load<T>, the per-frame step and the pause notice, the generic
// UnLoadTextures and UnLoadObjects, and the size estimates other than GetResSize; Asset's Loading, Done, DoDispose,
// ResetExpiredTime, the path functions, IsAsync, OnLoad, CheckBundle and the partial-download
// record functions.

#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "assets/AssetMeta.h"
#include "assets/EngineObjectHelpers.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/engine/assets/Texture.h"
#include "platform/lua/Convert.h"
#include "platform/lua/EnumValue.h"
#include "platform/lua/LuaFunction.h"

namespace vask::bind {

namespace {

template <class T>
void PushEngine(lua_State* L, const torvex::Ref<T>& ref) {
    luart::PushObject(L, static_cast<torvex::Object*>(ref.Get()), typeid(torvex::Object));
}

std::optional<std::string> OptText(lua_State* L, int pos) { return luart::CheckString(L, pos); }
std::string Text(lua_State* L, int pos, const char* what) {
    auto s = luart::CheckString(L, pos);
    if (!s) throw corelib::ArgumentNullException(what);
    return *s;
}

AssetMetaTag TagArg(lua_State* L, int pos) { return luart::CheckEnum<AssetMetaTag>(L, pos); }

// A native array of shared plain objects.
template <class Ptr>
void PushObjectArray(lua_State* L, const std::vector<Ptr>& items) {
    auto array = std::make_shared<corelib::ValueArray>();
    array->elementType = &corelib::Type::ObjectType();
    array->items.reserve(items.size());
    for (const Ptr& p : items) array->items.push_back(corelib::Value::FromObject(p));
    luart::PushObject(L, std::make_shared<luart::ValueArrayObject>(std::move(array)), typeid(luart::NativeArray));
}

// The loader protocol of an object of ours (a loader component); nil gives null.
std::shared_ptr<IAssetLoader> LoaderArg(lua_State* L, int pos) {
    return std::dynamic_pointer_cast<IAssetLoader>(luart::ToSharedObject(L, pos));
}
bool IsLoaderArg(lua_State* L, int pos) {
    if (lua_isnil(L, pos)) return true;
    return dynamic_cast<IAssetLoader*>(luart::ToObject(L, pos)) != nullptr;
}

// A Lua function as an Asset.AssetRequest; the same function gives an equal request.
Asset::AssetRequest RequestArg(lua_State* L, int pos) {
    std::shared_ptr<luart::LuaFunction> fn = luart::CheckLuaFunction(L, pos);
    if (!fn) return {};
    const luart::LuaFunction* key = fn.get();
    return Asset::AssetRequest::Keyed([fn](const std::shared_ptr<Asset>& asset) { fn->Invoke(asset); },
                                      corelib::DelegateKey::Of(key, fn->GetReference()));
}

// ---- AssetMeta ------------------------------------------------------------------------------

VASK_LUA_FN(MetaNew) {
    luart::CheckArgsCount(L, 0);
    luart::Push(L, std::make_shared<AssetMeta>());
    return 1;
}
VASK_LUA_FN(MetaGetName) {
    luart::Push(L, Self<AssetMeta>(L, "name").name);
    return 1;
}
VASK_LUA_FN(MetaSetName) {
    Self<AssetMeta>(L, "name").name = luart::CheckString(L, 2).value_or("");
    return 0;
}
template <int32_t AssetMeta::*Field>
int MetaGetInt(lua_State* L) {
    lua_pushnumber(L, Self<AssetMeta>(L, "AssetMeta").*Field);
    return 1;
}
template <int32_t AssetMeta::*Field>
int MetaSetInt(lua_State* L) {
    AssetMeta& self = Self<AssetMeta>(L, "AssetMeta");
    self.*Field = luart::CheckInt32(L, 2);
    return 0;
}
template <int32_t AssetMeta::*Field>
void RegMetaInt(luart::LuaState& state, const char* name) {
    state.RegVar(name, luart::Protect<&MetaGetInt<Field>>, luart::Protect<&MetaSetInt<Field>>);
}
VASK_LUA_FN(MetaAddTag) {
    luart::CheckArgsCount(L, 2);
    Self<AssetMeta>(L, "AddTag").AddTag(TagArg(L, 2));
    return 0;
}
VASK_LUA_FN(MetaRemoveTag) {
    luart::CheckArgsCount(L, 2);
    Self<AssetMeta>(L, "RemoveTag").RemoveTag(TagArg(L, 2));
    return 0;
}
VASK_LUA_FN(MetaSwitchTag) {
    luart::CheckArgsCount(L, 3);
    Self<AssetMeta>(L, "SwitchTag").SwitchTag(TagArg(L, 2), luart::CheckBoolean(L, 3));
    return 0;
}
VASK_LUA_FN(MetaHasTag) {
    luart::CheckArgsCount(L, 2);
    luart::Push(L, Self<AssetMeta>(L, "HasTag").HasTag(TagArg(L, 2)));
    return 1;
}
VASK_LUA_FN(MetaAnyTag) {
    luart::CheckArgsCount(L, 2);
    luart::Push(L, Self<AssetMeta>(L, "AnyTag").AnyTag(TagArg(L, 2)));
    return 1;
}

// ---- Asset ----------------------------------------------------------------------------------

// Asset.New(name) / Asset.New(meta)
VASK_LUA_FN(AssetNew) {
    if (lua_gettop(L) != 1) luart::ThrowArgError(L, "Asset.New");
    if (lua_type(L, 1) == LUA_TSTRING) {
        luart::Push(L, std::make_shared<Asset>(std::string(lua_tostring(L, 1))));
    } else if (auto* meta = luart::ToObjectAs<AssetMeta>(L, 1)) {
        luart::Push(L, std::make_shared<Asset>(std::static_pointer_cast<AssetMeta>(meta->shared_from_this())));
    } else {
        luart::ThrowArgError(L, "Asset.New");
    }
    return 1;
}

Asset& SelfAsset(lua_State* L, const char* member) { return Self<Asset>(L, member); }

VASK_LUA_FN(AssetLoadImmediate) {
    luart::CheckArgsCount(L, 1);
    SelfAsset(L, "LoadImmediate").LoadImmediate();
    return 0;
}
VASK_LUA_FN(AssetAddLoader) {
    luart::CheckArgsCount(L, 2);
    Asset& self = SelfAsset(L, "AddLoader");
    if (!IsLoaderArg(L, 2)) luart::ThrowArgError(L, "Asset.AddLoader");
    self.AddLoader(LoaderArg(L, 2));
    return 0;
}
VASK_LUA_FN(AssetRemoveLoader) {
    luart::CheckArgsCount(L, 2);
    Asset& self = SelfAsset(L, "RemoveLoader");
    if (!IsLoaderArg(L, 2)) luart::ThrowArgError(L, "Asset.RemoveLoader");
    self.RemoveLoader(LoaderArg(L, 2));
    return 0;
}
VASK_LUA_FN(AssetAddCallback) {
    luart::CheckArgsCount(L, 2);
    Asset& self = SelfAsset(L, "AddCallback");
    self.AddCallback(RequestArg(L, 2));
    return 0;
}
// Dispose() / Dispose(force)
VASK_LUA_FN(AssetDispose) {
    const int n = lua_gettop(L);
    if (n == 1 && luart::MatchArgs<Asset>(L, 1)) {
        SelfAsset(L, "Dispose").Dispose(false);
    } else if (n == 2 && luart::MatchArgs<Asset, bool>(L, 1)) {
        SelfAsset(L, "Dispose").Dispose(luart::CheckBoolean(L, 2));
    } else {
        luart::ThrowArgError(L, "Asset.Dispose");
    }
    return 0;
}
VASK_LUA_FN(AssetReload) {
    luart::CheckArgsCount(L, 1);
    SelfAsset(L, "Reload").Reload();
    return 0;
}
VASK_LUA_FN(AssetCheckSub) {
    luart::CheckArgsCount(L, 2);
    SelfAsset(L, "CheckSub").CheckSub(luart::CheckBoolean(L, 2));
    return 0;
}
VASK_LUA_FN(AssetCheckMeta) {
    luart::CheckArgsCount(L, 2);
    SelfAsset(L, "CheckMeta").CheckMeta(luart::CheckBoolean(L, 2));
    return 0;
}
VASK_LUA_FN(AssetInterruptRecovery) {
    luart::CheckArgsCount(L, 1);
    SelfAsset(L, "InterruptRecovery").InterruptRecovery();
    return 0;
}
VASK_LUA_FN(AssetSetDataNetPerm) {
    luart::CheckArgsCount(L, 2);
    SelfAsset(L, "SetDataNetPerm").SetDataNetPerm(luart::CheckBoolean(L, 2));
    return 0;
}
// asset:doneAndProcess() -> done, process (the progress is an out parameter)
VASK_LUA_FN(AssetDoneAndProcess) {
    luart::CheckArgsCount(L, 1);
    float process = 0.0f;
    const bool done = SelfAsset(L, "doneAndProcess").doneAndProcess(process);
    luart::Push(L, done);
    lua_pushnumber(L, process);
    return 2;
}
// GetAsset(type) / GetAsset(typeName) / GetAsset(assetName, type) / GetAsset(assetName, typeName)
VASK_LUA_FN(AssetGetAsset) {
    const int n = lua_gettop(L);
    if (n == 2 && (IsTypeObject(L, 2) || lua_istable(L, 2))) {
        const corelib::Type* type = TypeArg(L, 2);
        PushEngine(L, SelfAsset(L, "GetAsset").GetAsset(type));
    } else if (n == 2 && lua_type(L, 2) == LUA_TSTRING) {
        PushEngine(L, SelfAsset(L, "GetAsset").GetAsset(std::string(lua_tostring(L, 2))));
    } else if (n == 3 && luart::MatchArgs<std::string>(L, 2) && (IsTypeObject(L, 3) || lua_istable(L, 3))) {
        const corelib::Type* type = TypeArg(L, 3);
        PushEngine(L, SelfAsset(L, "GetAsset").GetAsset(luart::CheckString(L, 2).value_or(""), type));
    } else if (n == 3 && luart::MatchArgs<std::string>(L, 2) && lua_type(L, 3) == LUA_TSTRING) {
        PushEngine(L, SelfAsset(L, "GetAsset").GetAsset(luart::CheckString(L, 2).value_or(""),
                                                        std::string(lua_tostring(L, 3))));
    } else {
        luart::ThrowArgError(L, "Asset.GetAsset");
    }
    return 1;
}

template <auto Get>
int AssetProp(lua_State* L) {
    Asset& self = SelfAsset(L, "Asset");
    using R = decltype((self.*Get)());
    if constexpr (std::is_same_v<std::decay_t<R>, uint8_t>) lua_pushnumber(L, (self.*Get)());
    else if constexpr (requires { (self.*Get)().Get(); }) PushEngine(L, (self.*Get)());
    else luart::Push(L, (self.*Get)());
    return 1;
}
template <auto Get>
void RegAssetProp(luart::LuaState& state, const char* name) {
    state.RegVar(name, luart::Protect<&AssetProp<Get>>, nullptr);
}
VASK_LUA_FN(AssetSetProcessMsg) {
    Asset& self = SelfAsset(L, "processMsg");
    self.SetProcessMsg(luart::CheckString(L, 2).value_or(""));
    return 0;
}

// Static int32 and float fields.
template <auto* Field>
int StaticGet(lua_State* L) {
    lua_pushnumber(L, *Field);
    return 1;
}
template <auto* Field>
int StaticSet(lua_State* L) {
    if constexpr (std::is_same_v<std::remove_pointer_t<decltype(Field)>, float>)
        *Field = luart::CheckFloat(L, SetterValue(L));
    else *Field = luart::CheckInt32(L, SetterValue(L));
    return 0;
}
template <auto* Field>
void RegStatic(luart::LuaState& state, const char* name) {
    state.RegVar(name, luart::Protect<&StaticGet<Field>>, luart::Protect<&StaticSet<Field>>);
}

// The Lua function last stored in Asset.requestDataNetPerm (read back by its getter).
std::shared_ptr<luart::LuaFunction>& DataNetPermFunction() {
    static auto* fn = new std::shared_ptr<luart::LuaFunction>();
    return *fn;
}
VASK_LUA_FN(GetRequestDataNetPerm) {
    const auto& fn = DataNetPermFunction();
    if (Asset::requestDataNetPerm && fn && fn->IsAlive()) fn->PushValue(L);
    else lua_pushnil(L);
    return 1;
}
VASK_LUA_FN(SetRequestDataNetPerm) {
    const int pos = SetterValue(L);
    Asset::requestDataNetPerm = RequestArg(L, pos);
    DataNetPermFunction() = luart::ToLuaFunction(L, pos);
    return 0;
}
VASK_LUA_FN(AssetWeightComp) {
    luart::CheckArgsCount(L, 2);
    auto a = std::dynamic_pointer_cast<Asset>(luart::ToSharedObject(L, 1));
    auto b = std::dynamic_pointer_cast<Asset>(luart::ToSharedObject(L, 2));
    if (!a || !b) luart::ThrowArgError(L, "Asset.weightComp");
    luart::Push(L, Asset::weightComp(a, b));
    return 1;
}

// ---- AssetManager ---------------------------------------------------------------------------

template <auto Get>
int AmProp(lua_State* L) {
    if constexpr (requires { Get().Get(); }) PushEngine(L, Get());
    else luart::Push(L, Get());
    return 1;
}
template <auto Get>
void RegAmProp(luart::LuaState& state, const char* name) {
    state.RegVar(name, luart::Protect<&AmProp<Get>>, nullptr);
}

VASK_LUA_FN(AmApplyUrl) {
    luart::CheckArgsCount(L, 4);
    AssetManager::ApplyUrl(OptText(L, 1), OptText(L, 2), OptText(L, 3), OptText(L, 4));
    return 0;
}
VASK_LUA_FN(AmSyncFromJson) {
    luart::CheckArgsCount(L, 1);
    AssetManager::SyncFromJson(OptText(L, 1));
    return 0;
}
VASK_LUA_FN(AmSetAssetMeta) {
    luart::CheckArgsCount(L, 7);
    luart::Push(L, AssetManager::SetAssetMeta(OptText(L, 1), luart::CheckInt32(L, 2), OptText(L, 3),
                                              luart::CheckInt32(L, 4), luart::CheckInt32(L, 5), OptText(L, 6),
                                              luart::CheckInt32(L, 7)));
    return 1;
}
VASK_LUA_FN(AmSetSub) {
    luart::CheckArgsCount(L, 1);
    AssetManager::SetSub(OptText(L, 1));
    return 0;
}
VASK_LUA_FN(AmGetSubDirIndex) {
    lua_pushnumber(L, AssetManager::subDirIndex());
    return 1;
}
VASK_LUA_FN(AmCheckAssetSub) {
    luart::CheckArgsCount(L, 0);
    AssetManager::CheckAssetSub();
    return 0;
}
VASK_LUA_FN(AmGetAssetMeta) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, AssetManager::GetAssetMeta(OptText(L, 1).value_or("")));
    return 1;
}
// GetInPath(meta) / GetInPath(assetName); the directory-table form is internal.
VASK_LUA_FN(AmGetInPath) {
    if (lua_gettop(L) != 1) luart::ThrowArgError(L, "AssetManager.GetInPath");
    if (lua_type(L, 1) == LUA_TSTRING || lua_isnil(L, 1)) {
        luart::Push(L, AssetManager::GetInPath(std::string_view(OptText(L, 1).value_or(""))));
    } else if (auto* meta = luart::ToObjectAs<AssetMeta>(L, 1)) {
        luart::Push(L, AssetManager::GetInPath(std::static_pointer_cast<AssetMeta>(meta->shared_from_this())));
    } else {
        luart::ThrowArgError(L, "AssetManager.GetInPath");
    }
    return 1;
}
VASK_LUA_FN(AmInferInDir) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, AssetManager::InferInDir(OptText(L, 1).value_or("")));
    return 1;
}
VASK_LUA_FN(AmFindMetaByTag) {
    luart::CheckArgsCount(L, 1);
    PushObjectArray(L, AssetManager::FindMetaByTag(TagArg(L, 1)));
    return 1;
}
VASK_LUA_FN(AmFindMetaByAnyTag) {
    luart::CheckArgsCount(L, 1);
    PushObjectArray(L, AssetManager::FindMetaByAnyTag(TagArg(L, 1)));
    return 1;
}
VASK_LUA_FN(AmFindMetaByMark) {
    luart::CheckArgsCount(L, 1);
    PushObjectArray(L, AssetManager::FindMetaByMark(luart::CheckInt32(L, 1)));
    return 1;
}
VASK_LUA_FN(AmSetMainFont) {
    auto* font = luart::CheckObject<torvex::Font>(L, SetterValue(L));
    AssetManager::SetMainFont(torvex::Ref<torvex::Font>(font));
    return 0;
}
VASK_LUA_FN(AmGetAsset) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, AssetManager::GetAsset(OptText(L, 1).value_or("")));
    return 1;
}
// LoadAssetAsync(name) / (name, loader) / (name, callback): a function is told from a loader
// by its Lua type.
VASK_LUA_FN(AmLoadAssetAsync) {
    const int n = lua_gettop(L);
    if (n == 1 && luart::MatchArgs<std::string>(L, 1)) {
        luart::Push(L, AssetManager::LoadAssetAsync(Text(L, 1, "name")));
    } else if (n == 2 && luart::MatchArgs<std::string>(L, 1) && lua_isfunction(L, 2)) {
        luart::Push(L, AssetManager::LoadAssetAsync(Text(L, 1, "name"), RequestArg(L, 2)));
    } else if (n == 2 && luart::MatchArgs<std::string>(L, 1) && IsLoaderArg(L, 2)) {
        luart::Push(L, AssetManager::LoadAssetAsync(Text(L, 1, "name"), LoaderArg(L, 2)));
    } else {
        luart::ThrowArgError(L, "AssetManager.LoadAssetAsync");
    }
    return 1;
}
// LoadAsset(name) / (name, loader)
VASK_LUA_FN(AmLoadAsset) {
    const int n = lua_gettop(L);
    if (n == 1 && luart::MatchArgs<std::string>(L, 1)) {
        luart::Push(L, AssetManager::LoadAsset(Text(L, 1, "name")));
    } else if (n == 2 && luart::MatchArgs<std::string>(L, 1) && IsLoaderArg(L, 2)) {
        luart::Push(L, AssetManager::LoadAsset(Text(L, 1, "name"), LoaderArg(L, 2)));
    } else {
        luart::ThrowArgError(L, "AssetManager.LoadAsset");
    }
    return 1;
}
VASK_LUA_FN(AmGetMaxParallelCount) {
    lua_pushnumber(L, AssetManager::maxParallelCount());
    return 1;
}
VASK_LUA_FN(AmSetMaxParallelCount) {
    AssetManager::SetMaxParallelCount(luart::CheckInt32(L, SetterValue(L)));
    return 0;
}
VASK_LUA_FN(AmGetLoadingCount) {
    lua_pushnumber(L, AssetManager::loadingCount());
    return 1;
}
VASK_LUA_FN(AmGetDefaultCallback) {
    lua_pushnil(L);  // a native callback that does nothing: there is no Lua function for it
    return 1;
}
VASK_LUA_FN(AmGetAssetCRC) {
    luart::CheckArgsCount(L, 1);
    lua_pushnumber(L, AssetManager::GetAssetCRC(Text(L, 1, "path")));
    return 1;
}
// GetAssetCRCAndVer(path) -> crc, ver (the version is an out parameter)
VASK_LUA_FN(AmGetAssetCRCAndVer) {
    luart::CheckArgsCount(L, 1);
    int32_t ver = 0;
    const int32_t crc = AssetManager::GetAssetCRCAndVer(Text(L, 1, "path"), ver);
    lua_pushnumber(L, crc);
    lua_pushnumber(L, ver);
    return 2;
}
VASK_LUA_FN(AmFindAssetBundle) {
    luart::CheckArgsCount(L, 1);
    PushEngine(L, AssetManager::FindAssetBundle(Text(L, 1, "name")));
    return 1;
}
VASK_LUA_FN(AmIsDataNet) {
    luart::Push(L, AssetManager::isDataNet());
    return 1;
}

// Tag loads: (tag) -> array of Asset or nil; (tag, loader) -> nothing.
template <std::optional<std::vector<AssetPtr>> (*Queue)(AssetMetaTag),
          void (*QueueFor)(AssetMetaTag, const std::shared_ptr<IAssetLoader>&)>
int TagLoad(lua_State* L, const char* method) {
    const int n = lua_gettop(L);
    if (n == 1 && luart::MatchArgs<AssetMetaTag>(L, 1)) {
        auto assets = Queue(TagArg(L, 1));
        if (assets) PushObjectArray(L, *assets);
        else lua_pushnil(L);
        return 1;
    }
    if (n == 2 && luart::MatchArgs<AssetMetaTag>(L, 1) && IsLoaderArg(L, 2)) {
        QueueFor(TagArg(L, 1), LoaderArg(L, 2));
        return 0;
    }
    luart::ThrowArgError(L, method);
}
VASK_LUA_FN(AmLoadAssetByTag) {
    return TagLoad<&AssetManager::LoadAssetByTag, &AssetManager::LoadAssetByTag>(L, "AssetManager.LoadAssetByTag");
}
VASK_LUA_FN(AmLoadAssetByAnyTag) {
    return TagLoad<&AssetManager::LoadAssetByAnyTag, &AssetManager::LoadAssetByAnyTag>(
        L, "AssetManager.LoadAssetByAnyTag");
}
VASK_LUA_FN(AmFindAssetByTag) {
    luart::CheckArgsCount(L, 1);
    PushObjectArray(L, AssetManager::FindAssetByTag(TagArg(L, 1)));
    return 1;
}

VASK_LUA_FN(AmGetLoadingProgressNow) {
    lua_pushnumber(L, AssetManager::loadingProgress());
    return 1;
}
// Calls item(index) with each item of a Lua table 1..n or a native array pushed on top (item
// pops it); false when the value is neither or an item gives false.
template <class Item>
bool ForEachItem(lua_State* L, int pos, Item&& item) {
    if (lua_istable(L, pos)) {
        const int len = static_cast<int>(lua_objlen(L, pos));
        for (int i = 1; i <= len; ++i) {
            lua_rawgeti(L, pos, i);
            if (!item(lua_gettop(L))) return false;
        }
        return true;
    }
    auto* array = luart::ToObjectAs<luart::NativeArray>(L, pos);
    if (!array) return false;
    for (int i = 0; i < array->Length(); ++i) {
        array->PushItem(L, i);
        if (!item(lua_gettop(L))) return false;
    }
    return true;
}
// The assets of a native array or a Lua table 1..n; false for anything else.
bool AssetsArg(lua_State* L, int pos, std::vector<AssetPtr>& out) {
    return ForEachItem(L, pos, [&](int at) {
        auto asset = std::dynamic_pointer_cast<Asset>(luart::ToSharedObject(L, at));
        const bool ok = asset || lua_isnil(L, at);
        if (ok) out.push_back(std::move(asset));
        lua_pop(L, 1);
        return ok;
    });
}
// GetLoadingProgress(total) -> progress / GetLoadingProgress(assets) -> done, pro (pro is an
// out parameter)
VASK_LUA_FN(AmGetLoadingProgress) {
    if (lua_gettop(L) == 1 && lua_type(L, 1) == LUA_TNUMBER) {
        lua_pushnumber(L, AssetManager::GetLoadingProgress(luart::CheckInt32(L, 1)));
        return 1;
    }
    std::vector<AssetPtr> assets;
    if (lua_gettop(L) != 1 || (!lua_isnil(L, 1) && !AssetsArg(L, 1, assets)))
        luart::ThrowArgError(L, "AssetManager.GetLoadingProgress");
    float pro = 0.0f;
    luart::Push(L, AssetManager::GetLoadingProgress(lua_isnil(L, 1) ? nullptr : &assets, pro));
    lua_pushnumber(L, pro);
    return 2;
}
VASK_LUA_FN(AmReleaseAsset) {
    luart::CheckArgsCount(L, 1);
    AssetManager::ReleaseAsset(luart::CheckInt32(L, 1));
    return 0;
}

constexpr const char* kOnReleaseAsset = "AssetManager.onReleaseAsset";
VASK_LUA_FN(AmGetOnReleaseAsset) {
    PushEventValue(L, kOnReleaseAsset);
    return 1;
}
VASK_LUA_FN(AmSetOnReleaseAsset) {
    EventChange change = CheckEventChange(L, SetterValue(L), kOnReleaseAsset);
    std::shared_ptr<luart::LuaFunction> fn = change.fn;
    using Handler = decltype(AssetManager::onReleaseAsset)::Handler;
    Handler h = Handler::Keyed([fn](int32_t level) { fn->Invoke(static_cast<double>(level)); },
                               corelib::DelegateKey::Of(fn.get(), fn->GetReference()));
    if (change.add) AssetManager::onReleaseAsset.Add(std::move(h));
    else AssetManager::onReleaseAsset.Remove(h);
    return 0;
}

// ---- typed synchronous loads (nil name gives nil) ----

bool IsName(lua_State* L, int pos) { return lua_isnil(L, pos) || lua_type(L, pos) == LUA_TSTRING; }
void PushBytes(lua_State* L, std::optional<std::vector<uint8_t>> bytes) {
    if (!bytes) lua_pushnil(L);
    else luart::PushObject(L, std::make_shared<luart::ByteArray>(std::move(*bytes)), typeid(luart::NativeArray));
}

// Load(name, type) / Load(name, typeName)
VASK_LUA_FN(AmLoad) {
    if (lua_gettop(L) != 2 || !IsName(L, 1)) luart::ThrowArgError(L, "AssetManager.Load");
    if (IsTypeObject(L, 2) || lua_istable(L, 2)) {
        PushEngine(L, AssetManager::Load(OptText(L, 1), TypeArg(L, 2)));
    } else if (lua_type(L, 2) == LUA_TSTRING) {
        PushEngine(L, AssetManager::Load(OptText(L, 1), std::string(lua_tostring(L, 2))));
    } else {
        luart::ThrowArgError(L, "AssetManager.Load");
    }
    return 1;
}
// LoadTexture(name) / LoadTexture(name, loadDefault)
VASK_LUA_FN(AmLoadTexture) {
    const int n = lua_gettop(L);
    if (n == 1 && IsName(L, 1)) PushEngine(L, AssetManager::LoadTexture(OptText(L, 1)));
    else if (n == 2 && IsName(L, 1) && lua_isboolean(L, 2))
        PushEngine(L, AssetManager::LoadTexture(OptText(L, 1), luart::CheckBoolean(L, 2)));
    else luart::ThrowArgError(L, "AssetManager.LoadTexture");
    return 1;
}
template <auto Fn>
int NamedLoad(lua_State* L) {
    luart::CheckArgsCount(L, 1);
    PushEngine(L, Fn(OptText(L, 1)));
    return 1;
}
template <auto Fn>
void RegNamedLoad(luart::LuaState& state, const char* name) {
    state.RegFunction(name, luart::Protect<&NamedLoad<Fn>>);
}
VASK_LUA_FN(AmLoadText) {
    luart::CheckArgsCount(L, 2);
    luart::Push(L, AssetManager::LoadText(OptText(L, 1), luart::CheckBoolean(L, 2)));
    return 1;
}
VASK_LUA_FN(AmLoadBytes) {
    luart::CheckArgsCount(L, 2);
    PushBytes(L, AssetManager::LoadBytes(OptText(L, 1), luart::CheckBoolean(L, 2)));
    return 1;
}
// UnLoadAsset(name) / UnLoadAsset(name, force)
VASK_LUA_FN(AmUnLoadAsset) {
    const int n = lua_gettop(L);
    if (n == 1 && luart::MatchArgs<std::string>(L, 1)) AssetManager::UnLoadAsset(Text(L, 1, "name"));
    else if (n == 2 && luart::MatchArgs<std::string, bool>(L, 1))
        AssetManager::UnLoadAsset(Text(L, 1, "name"), luart::CheckBoolean(L, 2));
    else luart::ThrowArgError(L, "AssetManager.UnLoadAsset");
    return 0;
}
template <AssetManager::Bytes (*Fn)(const std::string&, bool)>
int DataLoad(lua_State* L) {
    luart::CheckArgsCount(L, 2);
    PushBytes(L, Fn(Text(L, 1, "fileName"), luart::CheckBoolean(L, 2)));
    return 1;
}
template <AssetManager::Bytes (*Fn)(const std::string&, bool)>
void RegDataLoad(luart::LuaState& state, const char* name) {
    state.RegFunction(name, luart::Protect<&DataLoad<Fn>>);
}

// ---- engine-object helpers ------------------------------------------------------------------

using Helpers = EngineObjectHelpers;

// The engine object of kind T at pos: nil and a destroyed object give null; false for anything
// else.
template <class T>
bool EngineArg(lua_State* L, int pos, T*& out) {
    out = nullptr;
    if (lua_isnil(L, pos)) return true;
    corelib::Object* obj = luart::ToObject(L, pos);
    if (!obj) return luart::ObjectTranslator::ClassAt(L, pos) != nullptr;
    out = dynamic_cast<T*>(obj);
    return out != nullptr;
}
// The engine objects of kind T in a Lua table 1..n or a native array; false for anything else.
template <class T>
bool EngineListArg(lua_State* L, int pos, std::vector<torvex::Ref<T>>& out) {
    return ForEachItem(L, pos, [&](int at) {
        T* obj = nullptr;
        const bool ok = EngineArg(L, at, obj);
        if (ok) out.emplace_back(obj);
        lua_pop(L, 1);
        return ok;
    });
}
// As EngineListArg; nil raises, a value of another kind is an argument error of the method.
template <class T>
std::vector<torvex::Ref<T>> RequiredList(lua_State* L, int pos, const char* what, const char* method) {
    if (lua_isnil(L, pos)) throw corelib::ArgumentNullException(what);
    std::vector<torvex::Ref<T>> list;
    if (!EngineListArg(L, pos, list)) luart::ThrowArgError(L, method);
    return list;
}

// X(object) / X(array of objects): nil gives nothing.
template <class T, void (*One)(const torvex::Ref<T>&), void (*Many)(const std::vector<torvex::Ref<T>>*)>
int UnloadForms(lua_State* L, const char* method) {
    if (lua_gettop(L) != 1) luart::ThrowArgError(L, method);
    T* one = nullptr;
    std::vector<torvex::Ref<T>> many;
    if (EngineArg(L, 1, one)) One(torvex::Ref<T>(one));
    else if (EngineListArg(L, 1, many)) Many(&many);
    else luart::ThrowArgError(L, method);
    return 0;
}
VASK_LUA_FN(AmUnLoadTexture) {
    return UnloadForms<torvex::Texture, &Helpers::UnLoadTexture, &Helpers::UnLoadTexture>(
        L, "AssetManager.UnLoadTexture");
}
VASK_LUA_FN(AmUnLoadMaterial) {
    return UnloadForms<torvex::Material, &Helpers::UnLoadMaterial, &Helpers::UnLoadMaterial>(
        L, "AssetManager.UnLoadMaterial");
}
VASK_LUA_FN(AmUnLoadObject) {
    return UnloadForms<torvex::Object, &Helpers::UnLoadObject, &Helpers::UnLoadObject>(L,
                                                                                      "AssetManager.UnLoadObject");
}
VASK_LUA_FN(AmUnLoadMaterials) {
    luart::CheckArgsCount(L, 1);
    Helpers::UnLoadMaterials(
        RequiredList<torvex::Material>(L, 1, "materials", "AssetManager.UnLoadMaterials"));
    return 0;
}
VASK_LUA_FN(AmDeleteLocalAsset) {
    luart::CheckArgsCount(L, 1);
    Helpers::DeleteLocalAsset(Text(L, 1, "name"));
    return 0;
}
// CreatTexture(width, height, format) / CreatTexture(width, height, color, format, apply)
VASK_LUA_FN(AmCreatTexture) {
    using torvex::TextureFormat;
    const int n = lua_gettop(L);
    if (n == 3 && luart::MatchArgs<int32_t, int32_t, TextureFormat>(L, 1)) {
        PushEngine(L, Helpers::CreatTexture(luart::CheckInt32(L, 1), luart::CheckInt32(L, 2),
                                            luart::CheckEnum<TextureFormat>(L, 3)));
    } else if (n == 5 && luart::MatchArgs<int32_t, int32_t, torvex::Color, TextureFormat, bool>(L, 1)) {
        PushEngine(L, Helpers::CreatTexture(luart::CheckInt32(L, 1), luart::CheckInt32(L, 2),
                                            luart::CheckValue<torvex::Color>(L, 3),
                                            luart::CheckEnum<TextureFormat>(L, 4), luart::CheckBoolean(L, 5)));
    } else {
        luart::ThrowArgError(L, "AssetManager.CreatTexture");
    }
    return 1;
}
// PackTextures(textures, unloadTexs, padding, maxSize) -> rects, material (the material is an
// out parameter)
VASK_LUA_FN(AmPackTextures) {
    constexpr const char* kMethod = "AssetManager.PackTextures";
    luart::CheckArgsCount(L, 4);
    if (!luart::MatchArgs<bool, int32_t, int32_t>(L, 2)) luart::ThrowArgError(L, kMethod);
    const auto textures = RequiredList<torvex::Texture2D>(L, 1, "textures", kMethod);
    torvex::Ref<torvex::Material> material;
    const auto rects = Helpers::PackTextures(textures, material, luart::CheckBoolean(L, 2), luart::CheckInt32(L, 3),
                                             luart::CheckInt32(L, 4));
    luart::PushList(L, rects);
    PushEngine(L, material);
    return 2;
}
VASK_LUA_FN(AmGetResSize) {
    luart::CheckArgsCount(L, 1);
    torvex::Object* obj = nullptr;
    if (!EngineArg(L, 1, obj)) luart::ThrowArgError(L, "AssetManager.GetResSize");
    lua_pushnumber(L, Helpers::GetResSize(obj));
    return 1;
}
VASK_LUA_FN(AmGetGarbageDump) {
    luart::PushObject(L, Helpers::garbageDump(), typeid(torvex::Transform));
    return 1;
}

// ---- events ---------------------------------------------------------------------------------

// Registry keys of the metatables of event values and of changes.
const char kEventMetaKey = 0;
const char kChangeMetaKey = 0;

// ev + fn / ev - fn: a change {event = name, add = bool, fn = fn}.
int EventOp(lua_State* L, bool add) {
    lua_getfield(L, 1, "event");
    const char* event = lua_tostring(L, -1);
    if (!event || !lua_isfunction(L, 2)) {
        throw corelib::ArgumentException(std::string("the event '") + (event ? event : "?") +
                                         "' takes only ev + fn or ev - fn");
    }
    lua_createtable(L, 0, 3);
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "event");
    lua_pushboolean(L, add);
    lua_setfield(L, -2, "add");
    lua_pushvalue(L, 2);
    lua_setfield(L, -2, "fn");
    lua_pushlightuserdata(L, const_cast<char*>(&kChangeMetaKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_setmetatable(L, -2);
    return 1;
}
VASK_LUA_FN(EventAdd) { return EventOp(L, true); }
VASK_LUA_FN(EventSub) { return EventOp(L, false); }

void PushMeta(lua_State* L, const char* key, bool withOps) {
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    if (withOps) {
        lua_pushcfunction(L, EventAdd);
        lua_setfield(L, -2, "__add");
        lua_pushcfunction(L, EventSub);
        lua_setfield(L, -2, "__sub");
    }
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

void PushEventValue(lua_State* L, const char* event) {
    PushMeta(L, &kChangeMetaKey, false);  // made before a change needs it
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushstring(L, event);
    lua_setfield(L, -2, "event");
    PushMeta(L, &kEventMetaKey, true);
    lua_setmetatable(L, -2);
}

EventChange CheckEventChange(lua_State* L, int pos, const char* event) {
    EventChange change;
    bool ok = false;
    if (lua_istable(L, pos) && lua_getmetatable(L, pos)) {
        PushMeta(L, &kChangeMetaKey, false);
        const bool isChange = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
        if (isChange) {
            lua_getfield(L, pos, "event");
            ok = lua_isstring(L, -1) && std::string_view(lua_tostring(L, -1)) == event;
            lua_pop(L, 1);
            lua_getfield(L, pos, "add");
            change.add = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
            lua_getfield(L, pos, "fn");
            change.fn = luart::ToLuaFunction(L, lua_gettop(L));
            lua_pop(L, 1);
            ok = ok && change.fn;
        }
    }
    if (!ok) {
        throw corelib::ArgumentException(std::string("the event '") + event + "' takes only ev + fn or ev - fn");
    }
    return change;
}

void BindAssets(luart::LuaState& state) {
    state.BeginEnum<AssetMetaTag>("AssetMetaTag");
    state.RegEnumValue("None", 0);
    state.RegEnumValue("PreLoad", 1);
    state.RegEnumValue("Async", 2);
    state.RegEnumValue("Fixed", 4);
    state.RegEnumValue("HasSub", 8);
    state.RegEnumValue("IsExt", 0x1000);
    state.RegEnumValue("CrcChecked", 0x2000);
    state.EndEnum();

    OpenClass<AssetMeta, corelib::Object>(state, "AssetMeta");
    state.RegFunction("New", MetaNew);
    state.RegVar("name", MetaGetName, MetaSetName);
    RegMetaInt<&AssetMeta::path>(state, "path");
    RegMetaInt<&AssetMeta::size>(state, "size");
    RegMetaInt<&AssetMeta::ver>(state, "ver");
    RegMetaInt<&AssetMeta::crc>(state, "crc");
    RegMetaInt<&AssetMeta::tag>(state, "tag");
    RegMetaInt<&AssetMeta::sub>(state, "sub");
    RegMetaInt<&AssetMeta::bundleSize>(state, "bundleSize");
    RegMetaInt<&AssetMeta::mark>(state, "mark");
    state.RegFunction("AddTag", MetaAddTag);
    state.RegFunction("RemoveTag", MetaRemoveTag);
    state.RegFunction("SwitchTag", MetaSwitchTag);
    state.RegFunction("HasTag", MetaHasTag);
    state.RegFunction("AnyTag", MetaAnyTag);
    state.EndClass();

    OpenClass<Asset, corelib::Object>(state, "Asset");
    state.RegFunction("New", AssetNew);
    state.RegFunction("LoadImmediate", AssetLoadImmediate);
    state.RegFunction("AddLoader", AssetAddLoader);
    state.RegFunction("RemoveLoader", AssetRemoveLoader);
    state.RegFunction("AddCallback", AssetAddCallback);
    state.RegFunction("Dispose", AssetDispose);
    state.RegFunction("Reload", AssetReload);
    state.RegFunction("CheckSub", AssetCheckSub);
    state.RegFunction("CheckMeta", AssetCheckMeta);
    state.RegFunction("InterruptRecovery", AssetInterruptRecovery);
    state.RegFunction("SetDataNetPerm", AssetSetDataNetPerm);
    state.RegFunction("doneAndProcess", AssetDoneAndProcess);
    state.RegFunction("GetAsset", AssetGetAsset);
    state.RegFunction("weightComp", AssetWeightComp);
    RegAssetProp<&Asset::process>(state, "process");
    RegAssetProp<&Asset::isDone>(state, "isDone");
    RegAssetProp<&Asset::isTimeOut>(state, "isTimeOut");
    state.RegVar("processMsg", luart::Protect<&AssetProp<&Asset::processMsg>>, AssetSetProcessMsg);
    RegAssetProp<&Asset::isInvalid>(state, "isInvalid");
    RegAssetProp<&Asset::isExternal>(state, "isExternal");
    RegAssetProp<&Asset::hasLoader>(state, "hasLoader");
    RegAssetProp<&Asset::hasCallback>(state, "hasCallback");
    RegAssetProp<&Asset::hasRefer>(state, "hasRefer");
    RegAssetProp<&Asset::name>(state, "name");
    RegAssetProp<&Asset::meta>(state, "meta");
    RegAssetProp<&Asset::size>(state, "size");
    RegAssetProp<&Asset::useCount>(state, "useCount");
    RegAssetProp<&Asset::res>(state, "res");
    RegAssetProp<&Asset::status>(state, "status");
    RegAssetProp<&Asset::dataNetPerm>(state, "dataNetPerm");
    RegAssetProp<&Asset::bundle>(state, "bundle");
    RegAssetProp<&Asset::prefab>(state, "prefab");
    RegAssetProp<&Asset::texture>(state, "texture");
    RegAssetProp<&Asset::material>(state, "material");
    RegAssetProp<&Asset::audio>(state, "audio");
    RegAssetProp<&Asset::text>(state, "text");
    state.RegVar("requestDataNetPerm", GetRequestDataNetPerm, SetRequestDataNetPerm);
    RegStatic<&Asset::aysncDownSize>(state, "aysncDownSize");
    RegStatic<&Asset::quickDownSize>(state, "quickDownSize");
    RegStatic<&Asset::dataBlockSize>(state, "dataBlockSize");
    state.EndClass();

    OpenClass<AssetManager, torvex::ScriptComponent>(state, "AssetManager");
    state.RegFunction("ApplyUrl", AmApplyUrl);
    state.RegFunction("SyncFromJson", AmSyncFromJson);
    state.RegFunction("SetAssetMeta", AmSetAssetMeta);
    state.RegFunction("SetSub", AmSetSub);
    state.RegVar("subDirIndex", AmGetSubDirIndex, nullptr);
    state.RegFunction("CheckAssetSub", AmCheckAssetSub);
    RegAmProp<&AssetManager::subName>(state, "subName");
    RegAmProp<&AssetManager::subDir>(state, "subDir");
    state.RegFunction("GetAssetMeta", AmGetAssetMeta);
    state.RegFunction("GetInPath", AmGetInPath);
    state.RegFunction("InferInDir", AmInferInDir);
    state.RegFunction("FindMetaByTag", AmFindMetaByTag);
    state.RegFunction("FindMetaByAnyTag", AmFindMetaByAnyTag);
    state.RegFunction("FindMetaByMark", AmFindMetaByMark);
    RegAmProp<&AssetManager::baseAssetVersion>(state, "baseAssetVersion");
    RegAmProp<&AssetManager::blankTexture>(state, "blankTexture");
    RegAmProp<&AssetManager::defaultTexture>(state, "defaultTexture");
    RegAmProp<&AssetManager::defaultAvatar>(state, "defaultAvatar");
    RegAmProp<&AssetManager::loadingTexture>(state, "loadingTexture");
    RegAmProp<&AssetManager::commonShader>(state, "commonShader");
    state.RegVar("mainFont", luart::Protect<&AmProp<&AssetManager::mainFont>>, AmSetMainFont);
    RegAmProp<&AssetManager::rootPath>(state, "rootPath");
    RegAmProp<&AssetManager::userPath>(state, "userPath");
    RegAmProp<&AssetManager::userRecPath>(state, "userRecPath");
    RegAmProp<&AssetManager::svrPath>(state, "svrPath");
    RegAmProp<&AssetManager::datPath>(state, "datPath");
    RegAmProp<&AssetManager::tempPath>(state, "tempPath");
    RegAmProp<&AssetManager::resPath>(state, "resPath");
    RegAmProp<&AssetManager::streamPath>(state, "streamPath");
    RegAmProp<&AssetManager::voicePath>(state, "voicePath");
    RegAmProp<&AssetManager::rootUrl>(state, "rootUrl");
    RegAmProp<&AssetManager::svrUrl>(state, "svrUrl");
    RegAmProp<&AssetManager::datUrl>(state, "datUrl");
    RegAmProp<&AssetManager::resUrl>(state, "resUrl");
    RegAmProp<&AssetManager::hasWebAsset>(state, "hasWebAsset");
    state.RegFunction("GetAsset", AmGetAsset);
    state.RegFunction("LoadAssetAsync", AmLoadAssetAsync);
    state.RegFunction("LoadAsset", AmLoadAsset);
    state.RegVar("maxParallelCount", AmGetMaxParallelCount, AmSetMaxParallelCount);
    state.RegVar("loadingCount", AmGetLoadingCount, nullptr);
    RegStatic<&AssetManager::TIME_OUT>(state, "TIME_OUT");
    state.RegVar("defaultCallback", AmGetDefaultCallback, nullptr);
    state.RegFunction("GetAssetCRC", AmGetAssetCRC);
    state.RegFunction("GetAssetCRCAndVer", AmGetAssetCRCAndVer);
    state.RegFunction("FindAssetBundle", AmFindAssetBundle);
    state.RegVar("isDataNet", AmIsDataNet, nullptr);
    state.RegFunction("LoadAssetByTag", AmLoadAssetByTag);
    state.RegFunction("LoadAssetByAnyTag", AmLoadAssetByAnyTag);
    state.RegFunction("FindAssetByTag", AmFindAssetByTag);
    state.RegVar("loadingProgress", AmGetLoadingProgressNow, nullptr);
    state.RegFunction("GetLoadingProgress", AmGetLoadingProgress);
    state.RegFunction("ReleaseAsset", AmReleaseAsset);
    state.RegVar("onReleaseAsset", AmGetOnReleaseAsset, AmSetOnReleaseAsset);
    RegStatic<&AssetManager::checkMemInterval>(state, "checkMemInterval");
    RegStatic<&AssetManager::releaseInterval>(state, "releaseInterval");
    state.RegFunction("Load", AmLoad);
    state.RegFunction("LoadTexture", AmLoadTexture);
    RegNamedLoad<&AssetManager::LoadMaterial>(state, "LoadMaterial");
    RegNamedLoad<&AssetManager::LoadTextAsset>(state, "LoadTextAsset");
    state.RegFunction("LoadText", AmLoadText);
    state.RegFunction("LoadBytes", AmLoadBytes);
    RegNamedLoad<&AssetManager::LoadPrefab>(state, "LoadPrefab");
    RegNamedLoad<&AssetManager::LoadAudioClip>(state, "LoadAudioClip");
    state.RegFunction("UnLoadAsset", AmUnLoadAsset);
    RegDataLoad<&AssetManager::LoadData>(state, "LoadData");
    RegDataLoad<&AssetManager::LoadExtData>(state, "LoadExtData");
    RegDataLoad<&AssetManager::LoadInData>(state, "LoadInData");
    state.RegFunction("UnLoadTexture", AmUnLoadTexture);
    state.RegFunction("UnLoadMaterial", AmUnLoadMaterial);
    state.RegFunction("UnLoadMaterials", AmUnLoadMaterials);
    state.RegFunction("UnLoadObject", AmUnLoadObject);
    state.RegFunction("DeleteLocalAsset", AmDeleteLocalAsset);
    state.RegFunction("CreatTexture", AmCreatTexture);
    state.RegFunction("PackTextures", AmPackTextures);
    state.RegFunction("GetResSize", AmGetResSize);
    state.RegVar("garbageDump", AmGetGarbageDump, nullptr);
    state.EndClass();
}

}  // namespace vask::bind
