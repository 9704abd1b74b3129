// The Lua class LuaAssetLoader and the asset members of the Lua class LuaCmp.

#include <string>

#include "lua_components/LuaAssetLoader.h"
#include "lua_host/LuaUtil.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/LuaException.h"

namespace vask {

namespace {

using L_ = LuaAssetLoader;

// Free functions give each overload an address of its own. Dispose has three forms, so its bare
// member address would be ambiguous as a template argument in Register.
AssetPtr LLoad(L_& l, std::optional<std::string> name) { return l.Load(name); }
AssetPtr LLoadAsync(L_& l, std::optional<std::string> name) { return l.LoadAsync(name); }
void LRemove(L_& l, std::optional<std::string> name) { l.Remove(name); }
// A null asset pointer passes through and gives false.
bool LContains(L_& l, std::shared_ptr<Asset> asset) { return l.Contains(asset.get()); }
void LDisposeAll(L_& l) { l.Dispose(); }
void LDisposeRelease(L_& l, bool dispose) { l.Dispose(dispose); }
void LDisposeName(L_& l, std::optional<std::string> name, bool dispose) { l.Dispose(name, dispose); }
bool LDoneAndProcess(L_& l, float& process) { return l.doneAndProcess(process); }
float LProcess(L_& l) { return l.process(); }
bool LIsDone(L_& l) { return l.isDone(); }
bool LIsTimeOut(L_& l) { return l.isTimeOut(); }
LuaCmp* LGetLua(L_& l) { return l.lua.Get(); }
void LSetLua(L_& l, LuaCmp* cmp) { l.lua = torvex::Ref<LuaCmp>(cmp); }

// A type object at pos (nil gives none); anything else is the runtime's type error.
const corelib::Type* TypeAt(lua_State* L, int pos) {
    // Nil becomes a null type, which the typed GetAsset of the loader answers with null.
    if (lua_isnil(L, pos)) return nullptr;
    if (!bind::IsTypeObject(L, pos)) luart::ThrowTypeError(L, pos, "Type");
    return bind::TypeArg(L, pos);
}

// loader:LoadAsset(name, type)
VASK_LUA_FN(LLoadAsset) {
    // The count includes the loader itself: loader:LoadAsset("a", t) arrives as 3.
    luart::CheckArgsCount(L, 3);
    L_& l = luart::CheckSelf<L_>(L, "LoadAsset");
    luart::Push(L, l.LoadAsset(luart::CheckString(L, 2), TypeAt(L, 3)).Get());
    return 1;
}

// loader:GetAsset(name), loader:GetAsset(name, type), loader:GetAsset(name, typeName)
VASK_LUA_FN(LGetAsset) {
    const int n = lua_gettop(L);
    if (n != 2 && n != 3) luart::ThrowArgError(L, "LuaAssetLoader.GetAsset");
    L_& l = luart::CheckSelf<L_>(L, "GetAsset");
    const std::optional<std::string> name = luart::CheckString(L, 2);
    if (n == 2) {
        // Two arguments give the asset record, null while the name is unknown. The three-argument
        // forms below give the loaded object and need the asset to be done.
        luart::Push(L, l.GetAsset(name));
        return 1;
    }
    // lua_type is used because lua_isstring also accepts numbers. A number here goes on to TypeAt
    // and raises a type error instead of being looked up as a type name.
    if (lua_type(L, 3) == LUA_TSTRING) luart::Push(L, l.GetAsset(name, std::string(lua_tostring(L, 3))).Get());
    else luart::Push(L, l.GetAsset(name, TypeAt(L, 3)).Get());
    return 1;
}

// ---- the asset members of LuaCmp --------------------------------------------------------------

std::optional<std::string> NameAt(lua_State* L, int pos) { return LuaUtil::AsString(L, pos); }

// Never creates a loader, unlike Ensure. The members that only read or dispose use this one, so
// asking for an asset adds no component to the object.
LuaAssetLoader* LiveLoader(LuaCmp& cmp) {
    auto* l = dynamic_cast<LuaAssetLoader*>(cmp.mAssetLoader.Get());
    return torvex::Alive(l) ? l : nullptr;
}

// The result depends on the count. With one name (n = 2) the script gets that asset; with "a" and
// "b" (n = 3) both loads start and it gets the loader, whose progress covers everything in its
// map.
VASK_LUA_FN(CmpLoadAssetAsync) {
    const int n = lua_gettop(L);
    if (n < 2) luart::RaiseMessage(L, "LuaCmp.LoadAssetAsync(LuaCmp luaCmp, String assetName) requires at least 2 params");
    LuaCmp* cmp = luart::CheckObject<LuaCmp>(L, 1);
    if (!cmp) {
        lua_pushnil(L);
        return 1;
    }
    LuaAssetLoader& loader = LuaAssetLoader::Ensure(*cmp);
    // A load can complete and run a table function that destroys the loader. This reference keeps
    // the memory valid for the rest of the loop and for the Alive test, which then turns a
    // destroyed loader into nil.
    const std::shared_ptr<corelib::Object> keep = loader.weak_from_this().lock();
    if (n == 2) {
        luart::Push(L, loader.LoadAsync(NameAt(L, 2)));
        return 1;
    }
    for (int i = 2; i <= n; ++i) loader.LoadAsync(NameAt(L, i));
    luart::Push(L, torvex::Alive(&loader) ? &loader : nullptr);
    return 1;
}

VASK_LUA_FN(CmpLoadAsset) {
    const int n = lua_gettop(L);
    if (n < 2) luart::RaiseMessage(L, "no overload for method takes '" + std::to_string(n) + "' arguments");
    LuaCmp* cmp = luart::CheckObject<LuaCmp>(L, 1);
    if (!cmp) {
        lua_pushnil(L);
        return 1;
    }
    // Ensure runs before the name is used, so a loader is added to the object even when the name
    // is empty and the load gives nothing.
    const AssetPtr asset = LuaAssetLoader::Ensure(*cmp).Load(NameAt(L, 2));
    if (!asset) {
        lua_pushnil(L);
        return 1;
    }
    // A nil type counts as no type: the script then gets the asset record rather than the object
    // inside it.
    if (n >= 3 && !lua_isnil(L, 3)) {
        luart::Push(L, asset->GetAsset(TypeAt(L, 3)).Get());
        return 1;
    }
    luart::Push(L, asset);
    return 1;
}

// Too few arguments or no live loader give nil here, where CmpLoadAsset raises an error or creates
// the loader. The third argument goes straight to TypeAt; resolving a type name from a string is
// left to loader:GetAsset.
VASK_LUA_FN(CmpGetAsset) {
    const int n = lua_gettop(L);
    if (n < 2) {
        lua_pushnil(L);
        return 1;
    }
    LuaCmp* cmp = luart::CheckObject<LuaCmp>(L, 1);
    LuaAssetLoader* loader = cmp ? LiveLoader(*cmp) : nullptr;
    if (!loader) {
        lua_pushnil(L);
        return 1;
    }
    if (n >= 3 && !lua_isnil(L, 3)) luart::Push(L, loader->GetAsset(NameAt(L, 2), TypeAt(L, 3)).Get());
    else luart::Push(L, loader->GetAsset(NameAt(L, 2)));
    return 1;
}

VASK_LUA_FN(CmpDisposeAsset) {
    const int n = lua_gettop(L);
    if (n == 0) return 0;
    LuaCmp* cmp = luart::CheckObject<LuaCmp>(L, 1);
    LuaAssetLoader* loader = cmp ? LiveLoader(*cmp) : nullptr;
    if (!loader) return 0;
    // Without names everything goes, and this Dispose also forgets `lua`: completions stop calling
    // the table until onAssetLoad is written again. With names, only those assets go and `lua`
    // stays.
    if (n == 1) {
        loader->Dispose();
        return 0;
    }
    for (int i = 2; i <= n; ++i) loader->Dispose(NameAt(L, i), false);
    return 0;
}

// Reads as nil until Awake has found a loader or Ensure has made one.
VASK_LUA_FN(CmpAssetLoader) {
    auto* cmp = lua_gettop(L) >= 1 ? luart::ToObjectAs<LuaCmp>(L, 1) : nullptr;
    luart::Push(L, cmp ? LiveLoader(*cmp) : nullptr);
    return 1;
}

VASK_LUA_FN(CmpGetOnAssetLoad) {
    auto* cmp = lua_gettop(L) >= 1 ? luart::ToObjectAs<LuaCmp>(L, 1) : nullptr;
    LuaAssetLoader* loader = cmp ? LiveLoader(*cmp) : nullptr;
    // No loader and no function name set look the same to the script: both read as nil.
    if (loader && loader->onLuaAssetLoad) luart::Push(L, *loader->onLuaAssetLoad);
    else lua_pushnil(L);
    return 1;
}

// Writing the name creates the loader when there is none. OnAssetComplete needs both the name and
// `lua`, so both are set here. When two LuaCmps share a loader, the last one to write takes over:
// its table gets the calls for the other's assets too.
VASK_LUA_FN(CmpSetOnAssetLoad) {
    luart::CheckArgsCount(L, 2);
    auto* cmp = luart::ToObjectAs<LuaCmp>(L, 1);
    if (!cmp) return 0;
    LuaAssetLoader& loader = LuaAssetLoader::Ensure(*cmp);
    loader.onLuaAssetLoad = luart::CheckString(L, 2);
    loader.lua = torvex::Ref<LuaCmp>(cmp);
    return 0;
}

}  // namespace

// LoadAsset and GetAsset are bound raw because they read the Lua stack themselves, with argument
// counts and types the typed wrappers above do not handle. The three Dispose forms share one Lua
// name.
void LuaAssetLoader::Register(luart::LuaState& state) {
    bind::BindClass<"LuaAssetLoader", L_, torvex::ScriptComponent>(state)
        .Method<"Load", &LLoad>()
        .Method<"LoadAsync", &LLoadAsync>()
        .Method<"Remove", &LRemove>()
        .Method<"Contains", &LContains>()
        .Methods<"Dispose", &LDisposeAll, &LDisposeRelease, &LDisposeName>()
        .Raw("LoadAsset", &LLoadAsset)
        .Raw("GetAsset", &LGetAsset)
        .Method<"doneAndProcess", &LDoneAndProcess>()
        .Var<"lua", &LGetLua, &LSetLua>()
        .Field<"transferSelf", &L_::transferSelf>()
        .Field<"onLuaAssetLoad", &L_::onLuaAssetLoad>()
        .ReadOnly<"process", &LProcess>()
        .ReadOnly<"isDone", &LIsDone>()
        .ReadOnly<"isTimeOut", &LIsTimeOut>()
        .End();
}

// These members extend the Lua class LuaCmp and work on its mAssetLoader. The null setter leaves
// assetLoader without a write function, while writing onAssetLoad goes through CmpSetOnAssetLoad.
void LuaAssetLoader::RegisterCmpMembers(luart::LuaState& state) {
    luart::ClassBinder<"LuaCmp", void>(state)
        .Raw("LoadAssetAsync", &CmpLoadAssetAsync)
        .Raw("LoadAsset", &CmpLoadAsset)
        .Raw("GetAsset", &CmpGetAsset)
        .Raw("DisposeAsset", &CmpDisposeAsset)
        .RawVar("assetLoader", &CmpAssetLoader, nullptr)
        .RawVar("onAssetLoad", &CmpGetOnAssetLoad, &CmpSetOnAssetLoad);
}

}  // namespace vask
