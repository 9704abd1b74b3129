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

// Hands an engine reference to Lua typed as the common engine base. The static_cast is an upcast,
// so T must be a complete type derived from torvex::Object here; an empty reference reaches
// PushObject as a null pointer.
template <class T>
void PushEngine(lua_State* L, const torvex::Ref<T>& ref) {
    luart::PushObject(L, static_cast<torvex::Object*>(ref.Get()), typeid(torvex::Object));
}

// For callers that accept a nil name: a missing string stays an empty optional instead of raising
// as Text does.
std::optional<std::string> OptText(lua_State* L, int pos) { return luart::CheckString(L, pos); }
// For names that must be present: when CheckString gives no value, this raises
// ArgumentNullException with the parameter name in what, so the caller can use the result
// unchecked.
std::string Text(lua_State* L, int pos, const char* what) {
    auto s = luart::CheckString(L, pos);
    if (!s) throw corelib::ArgumentNullException(what);
    return *s;
}

AssetMetaTag TagArg(lua_State* L, int pos) { return luart::CheckEnum<AssetMetaTag>(L, pos); }

// A native array of shared plain objects.
template <class Ptr>
void PushObjectArray(lua_State* L, const std::vector<Ptr>& items) {
    // The items are boxed one by one into a ValueArray typed as Object, which Lua receives as a
    // NativeArray and not as a table. ForEachItem reads such an array too, so the result of
    // FindAssetByTag can be passed straight to GetLoadingProgress.
    auto array = std::make_shared<corelib::ValueArray>();
    array->elementType = &corelib::Type::ObjectType();
    array->items.reserve(items.size());
    for (const Ptr& p : items) array->items.push_back(corelib::Value::FromObject(p));
    luart::PushObject(L, std::make_shared<luart::ValueArrayObject>(std::move(array)), typeid(luart::NativeArray));
}

// The loader protocol of an object of ours (a loader component); nil gives null.
std::shared_ptr<IAssetLoader> LoaderArg(lua_State* L, int pos) {
    // The cast goes across to the loader interface and gives null for an object without it, just
    // as nil does. Callers therefore ask IsLoaderArg first, or a wrong argument would silently
    // count as no loader.
    return std::dynamic_pointer_cast<IAssetLoader>(luart::ToSharedObject(L, pos));
}
bool IsLoaderArg(lua_State* L, int pos) {
    if (lua_isnil(L, pos)) return true;
    // Only a test, so the plain pointer is enough; LoaderArg fetches the shared one later for the
    // code that keeps it.
    return dynamic_cast<IAssetLoader*>(luart::ToObject(L, pos)) != nullptr;
}

// A Lua function as an Asset.AssetRequest; the same function gives an equal request.
Asset::AssetRequest RequestArg(lua_State* L, int pos) {
    std::shared_ptr<luart::LuaFunction> fn = luart::CheckLuaFunction(L, pos);
    // With no function there is nothing to call, so an empty request is returned and not one that
    // would fail when invoked.
    if (!fn) return {};
    const luart::LuaFunction* key = fn.get();
    // The closure holds fn, so the LuaFunction object lives as long as the request and its address
    // cannot be reused by another function meanwhile. The key combines that address with the
    // function's Lua reference, because two closures cannot be compared directly.
    return Asset::AssetRequest::Keyed([fn](const std::shared_ptr<Asset>& asset) { fn->Invoke(asset); },
                                      corelib::DelegateKey::Of(key, fn->GetReference()));
}

// ---- AssetMeta ------------------------------------------------------------------------------


// ---- Asset ----------------------------------------------------------------------------------

// Asset.New(name) / Asset.New(meta)
VASK_LUA_FN(AssetNew) {
    // New is called with a dot and has no self, so the name or the meta is argument 1 and the
    // count must be exactly one.
    if (lua_gettop(L) != 1) luart::ThrowArgError(L, "Asset.New");
    // The exact type is tested because lua_isstring would also accept a number.
    if (lua_type(L, 1) == LUA_TSTRING) {
        luart::Push(L, std::make_shared<Asset>(std::string(lua_tostring(L, 1))));
    } else if (auto* meta = luart::ToObjectAs<AssetMeta>(L, 1)) {
        // shared_from_this joins the ownership that already exists. Building a new shared_ptr from
        // the raw pointer would create a second owner and delete the meta twice.
        luart::Push(L, std::make_shared<Asset>(std::static_pointer_cast<AssetMeta>(meta->shared_from_this())));
    } else {
        luart::ThrowArgError(L, "Asset.New");
    }
    return 1;
}


VASK_LUA_FN(AssetAddLoader) {
    luart::CheckArgsCount(L, 2);
    Asset& self = Self<Asset>(L, "AddLoader");
    // Nil passes this test, so AddLoader may be reached with a null loader; any other value
    // without the loader interface is an argument error.
    if (!IsLoaderArg(L, 2)) luart::ThrowArgError(L, "Asset.AddLoader");
    self.AddLoader(LoaderArg(L, 2));
    return 0;
}
VASK_LUA_FN(AssetRemoveLoader) {
    luart::CheckArgsCount(L, 2);
    Asset& self = Self<Asset>(L, "RemoveLoader");
    if (!IsLoaderArg(L, 2)) luart::ThrowArgError(L, "Asset.RemoveLoader");
    self.RemoveLoader(LoaderArg(L, 2));
    return 0;
}
VASK_LUA_FN(AssetAddCallback) {
    luart::CheckArgsCount(L, 2);
    Asset& self = Self<Asset>(L, "AddCallback");
    // The request is keyed by the Lua function, so adding the same function again produces a
    // request equal to the first.
    self.AddCallback(RequestArg(L, 2));
    return 0;
}
// GetAsset(type) / GetAsset(typeName) / GetAsset(assetName, type) / GetAsset(assetName, typeName)
VASK_LUA_FN(AssetGetAsset) {
    // The count includes self: asset:GetAsset("Texture") arrives as n == 2 and
    // asset:GetAsset("icon", "Texture") as n == 3.
    const int n = lua_gettop(L);
    // A single string is read as a type name, never as an asset name. A type may come as a type
    // object or as a Lua table, and TypeArg turns either into a corelib::Type.
    if (n == 2 && (IsTypeObject(L, 2) || lua_istable(L, 2))) {
        const corelib::Type* type = TypeArg(L, 2);
        PushEngine(L, Self<Asset>(L, "GetAsset").GetAsset(type));
    } else if (n == 2 && lua_type(L, 2) == LUA_TSTRING) {
        PushEngine(L, Self<Asset>(L, "GetAsset").GetAsset(std::string(lua_tostring(L, 2))));
    } else if (n == 3 && luart::MatchArgs<std::string>(L, 2) && (IsTypeObject(L, 3) || lua_istable(L, 3))) {
        const corelib::Type* type = TypeArg(L, 3);
        // A name for which CheckString has no value is passed on as an empty string, not as an
        // error.
        PushEngine(L, Self<Asset>(L, "GetAsset").GetAsset(luart::CheckString(L, 2).value_or(""), type));
    } else if (n == 3 && luart::MatchArgs<std::string>(L, 2) && lua_type(L, 3) == LUA_TSTRING) {
        PushEngine(L, Self<Asset>(L, "GetAsset").GetAsset(luart::CheckString(L, 2).value_or(""),
                                                        std::string(lua_tostring(L, 3))));
    } else {
        luart::ThrowArgError(L, "Asset.GetAsset");
    }
    return 1;
}



// The Lua function last stored in Asset.requestDataNetPerm (read back by its getter).
std::shared_ptr<luart::LuaFunction>& DataNetPermFunction() {
    // Allocated once and never deleted, so no destructor touches a Lua reference while the process
    // shuts down.
    static auto* fn = new std::shared_ptr<luart::LuaFunction>();
    return *fn;
}
VASK_LUA_FN(GetRequestDataNetPerm) {
    const auto& fn = DataNetPermFunction();
    // The native delegate alone cannot be turned back into a Lua function, so the remembered one
    // is returned. It must still be alive and the delegate must be set; if native code has emptied
    // the delegate, Lua reads nil even though a function is remembered.
    if (Asset::requestDataNetPerm && fn && fn->IsAlive()) fn->PushValue(L);
    else lua_pushnil(L);
    return 1;
}
VASK_LUA_FN(SetRequestDataNetPerm) {
    const int pos = SetterValue(L);
    // RequestArg runs before either variable is changed: if it raises on a bad value, the delegate
    // and the remembered function both keep their old contents and still belong together.
    Asset::requestDataNetPerm = RequestArg(L, pos);
    DataNetPermFunction() = luart::ToLuaFunction(L, pos);
    return 0;
}
VASK_LUA_FN(AssetWeightComp) {
    luart::CheckArgsCount(L, 2);
    auto a = std::dynamic_pointer_cast<Asset>(luart::ToSharedObject(L, 1));
    auto b = std::dynamic_pointer_cast<Asset>(luart::ToSharedObject(L, 2));
    // A null on either side is refused here, so weightComp receives two real assets.
    if (!a || !b) luart::ThrowArgError(L, "Asset.weightComp");
    luart::Push(L, Asset::weightComp(a, b));
    return 1;
}

// ---- AssetManager ---------------------------------------------------------------------------


// GetInPath(meta) / GetInPath(assetName); the directory-table form is internal.
VASK_LUA_FN(AmGetInPath) {
    if (lua_gettop(L) != 1) luart::ThrowArgError(L, "AssetManager.GetInPath");
    if (lua_type(L, 1) == LUA_TSTRING || lua_isnil(L, 1)) {
        // Nil is treated as an empty name. The explicit string_view picks the name overload, and
        // the temporary string it looks at lives until the end of this full statement, which
        // covers the call.
        luart::Push(L, AssetManager::GetInPath(std::string_view(OptText(L, 1).value_or(""))));
    } else if (auto* meta = luart::ToObjectAs<AssetMeta>(L, 1)) {
        // Passing a shared_ptr to AssetMeta selects the meta overload, and shared_from_this keeps
        // the object's one ownership count.
        luart::Push(L, AssetManager::GetInPath(std::static_pointer_cast<AssetMeta>(meta->shared_from_this())));
    } else {
        luart::ThrowArgError(L, "AssetManager.GetInPath");
    }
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
    // The mark is a plain integer and not an AssetMetaTag, so it is read as an int32.
    PushObjectArray(L, AssetManager::FindMetaByMark(luart::CheckInt32(L, 1)));
    return 1;
}
// LoadAssetAsync(name) / (name, loader) / (name, callback): a function is told from a loader
// by its Lua type.
VASK_LUA_FN(AmLoadAssetAsync) {
    const int n = lua_gettop(L);
    if (n == 1 && luart::MatchArgs<std::string>(L, 1)) {
        luart::Push(L, AssetManager::LoadAssetAsync(Text(L, 1, "name")));
    } else if (n == 2 && luart::MatchArgs<std::string>(L, 1) && lua_isfunction(L, 2)) {
        // The function form has to be settled before the loader form, since both have two
        // arguments. RequestArg wraps the function as a keyed callback.
        luart::Push(L, AssetManager::LoadAssetAsync(Text(L, 1, "name"), RequestArg(L, 2)));
    } else if (n == 2 && luart::MatchArgs<std::string>(L, 1) && IsLoaderArg(L, 2)) {
        // An explicit nil as second argument ends up here, because IsLoaderArg accepts it:
        // LoadAssetAsync("a", nil) calls the loader overload with a null loader.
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
        // As with the asynchronous form, a nil loader is accepted and passed on as null.
        luart::Push(L, AssetManager::LoadAsset(Text(L, 1, "name"), LoaderArg(L, 2)));
    } else {
        luart::ThrowArgError(L, "AssetManager.LoadAsset");
    }
    return 1;
}
VASK_LUA_FN(AmGetDefaultCallback) {
    lua_pushnil(L);  // a native callback that does nothing: there is no Lua function for it
    return 1;
}

// Tag loads: (tag) -> array of Asset or nil; (tag, loader) -> nothing.
template <std::optional<std::vector<AssetPtr>> (*Queue)(AssetMetaTag),
          void (*QueueFor)(AssetMetaTag, const std::shared_ptr<IAssetLoader>&)>
int TagLoad(lua_State* L, const char* method) {
    // Queue and QueueFor are usually overloads of one name; their differing parameter and return
    // types let the compiler pick the right address for each template argument.
    const int n = lua_gettop(L);
    if (n == 1 && luart::MatchArgs<AssetMetaTag>(L, 1)) {
        // The optional keeps two results apart: no value becomes nil in Lua, while an empty list
        // becomes an empty native array.
        auto assets = Queue(TagArg(L, 1));
        if (assets) PushObjectArray(L, *assets);
        else lua_pushnil(L);
        return 1;
    }
    // This form pushes nothing, so a script that assigns its result gets nil. A nil loader counts
    // as given: the number of arguments chooses the form, not their contents.
    if (n == 2 && luart::MatchArgs<AssetMetaTag>(L, 1) && IsLoaderArg(L, 2)) {
        QueueFor(TagArg(L, 1), LoaderArg(L, 2));
        return 0;
    }
    // ThrowArgError has to leave by raising, since no return value follows it.
    luart::ThrowArgError(L, method);
}
VASK_LUA_FN(AmLoadAssetByTag) {
    // Both template arguments name the same overloaded function and differ only in the signature
    // each one is matched against.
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

// Calls item(index) with each item of a Lua table 1..n or a native array pushed on top (item
// pops it); false when the value is neither or an item gives false.
template <class Item>
bool ForEachItem(lua_State* L, int pos, Item&& item) {
    // pos must be an absolute index. Each item is pushed on the stack, so a negative index would
    // mean another slot from the first push on.
    if (lua_istable(L, pos)) {
        // Length and items are read raw, without metamethods. An empty table has length 0, calls
        // item not once and still gives true.
        const int len = static_cast<int>(lua_objlen(L, pos));
        for (int i = 1; i <= len; ++i) {
            lua_rawgeti(L, pos, i);
            // item receives the absolute index of the value just pushed, which stays right even if
            // it pushes more. It must pop the value also when it returns false, or the early
            // return would leave the stack one higher.
            if (!item(lua_gettop(L))) return false;
        }
        return true;
    }
    // Anything that is neither a table nor a native array, nil included, gives false; callers that
    // allow nil test for it beforehand.
    auto* array = luart::ToObjectAs<luart::NativeArray>(L, pos);
    if (!array) return false;
    // Native arrays count from 0 and Lua tables from 1, so the same three items are visited here
    // as 0 to 2 and above as 1 to 3.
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
        // A nil item is accepted and stored as a null pointer, so the output keeps the input's
        // positions. The result is computed before the move below, which empties asset.
        const bool ok = asset || lua_isnil(L, at);
        if (ok) out.push_back(std::move(asset));
        lua_pop(L, 1);
        return ok;
    });
}
// GetLoadingProgress(total) -> progress / GetLoadingProgress(assets) -> done, pro (pro is an
// out parameter)
VASK_LUA_FN(AmGetLoadingProgress) {
    // Only a real number selects the total form; a numeric string goes on to the list form and is
    // refused there.
    if (lua_gettop(L) == 1 && lua_type(L, 1) == LUA_TNUMBER) {
        lua_pushnumber(L, AssetManager::GetLoadingProgress(luart::CheckInt32(L, 1)));
        return 1;
    }
    std::vector<AssetPtr> assets;
    // Nil skips the conversion and leaves assets empty. For a bad list the vector may be partly
    // filled, but the error is raised before it is used.
    if (lua_gettop(L) != 1 || (!lua_isnil(L, 1) && !AssetsArg(L, 1, assets)))
        luart::ThrowArgError(L, "AssetManager.GetLoadingProgress");
    float pro = 0.0f;
    // Nil is handed over as a null list, which differs from a pointer to an empty one. This call
    // also fills pro, so it has to come before pro is pushed.
    luart::Push(L, AssetManager::GetLoadingProgress(lua_isnil(L, 1) ? nullptr : &assets, pro));
    lua_pushnumber(L, pro);
    return 2;
}

// Getter and setter share this text. It travels inside the change table and is compared on
// assignment, so a change made from one event cannot be applied to another.
constexpr const char* kOnReleaseAsset = "AssetManager.onReleaseAsset";
VASK_LUA_FN(AmGetOnReleaseAsset) {
    // Lua never sees the handlers themselves, only a small value that supports + and -. The
    // subscription happens when the result is assigned back: AssetManager.onReleaseAsset =
    // AssetManager.onReleaseAsset + fn.
    PushEventValue(L, kOnReleaseAsset);
    return 1;
}
VASK_LUA_FN(AmSetOnReleaseAsset) {
    // Raises for nil, a plain function or a change of another event, so below this line change.fn
    // is set.
    EventChange change = CheckEventChange(L, SetterValue(L), kOnReleaseAsset);
    std::shared_ptr<luart::LuaFunction> fn = change.fn;
    using Handler = decltype(AssetManager::onReleaseAsset)::Handler;
    // A new handler is built for adding and for removing alike. Removal can only find the earlier
    // one through the key, made of the function object and its Lua reference, so both must be made
    // the same way.
    Handler h = Handler::Keyed([fn](int32_t level) { fn->Invoke(static_cast<double>(level)); },
                               corelib::DelegateKey::Of(fn.get(), fn->GetReference()));
    if (change.add) AssetManager::onReleaseAsset.Add(std::move(h));
    else AssetManager::onReleaseAsset.Remove(h);
    return 0;
}

// ---- typed synchronous loads (nil name gives nil) ----

bool IsName(lua_State* L, int pos) { return lua_isnil(L, pos) || lua_type(L, pos) == LUA_TSTRING; }

// Load(name, type) / Load(name, typeName)
VASK_LUA_FN(AmLoad) {
    // The name may be nil, but the argument must still be there: Load(nil, type) is accepted and
    // Load(type) is not.
    if (lua_gettop(L) != 2 || !IsName(L, 1)) luart::ThrowArgError(L, "AssetManager.Load");
    if (IsTypeObject(L, 2) || lua_istable(L, 2)) {
        // OptText passes nil on as an empty optional, so the loader can tell no name from an empty
        // one.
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
    // The count decides, so LoadTexture("a", nil) has two arguments and is refused, because nil is
    // not a boolean.
    const int n = lua_gettop(L);
    if (n == 1 && IsName(L, 1)) PushEngine(L, AssetManager::LoadTexture(OptText(L, 1)));
    else if (n == 2 && IsName(L, 1) && lua_isboolean(L, 2))
        PushEngine(L, AssetManager::LoadTexture(OptText(L, 1), luart::CheckBoolean(L, 2)));
    else luart::ThrowArgError(L, "AssetManager.LoadTexture");
    return 1;
}

// ---- engine-object helpers ------------------------------------------------------------------

using Helpers = EngineObjectHelpers;

// The engine object of kind T at pos: nil and a destroyed object give null; false for anything
// else.
template <class T>
bool EngineArg(lua_State* L, int pos, T*& out) {
    // Cleared first, so the caller never reads an old pointer, whichever way this ends.
    out = nullptr;
    if (lua_isnil(L, pos)) return true;
    corelib::Object* obj = luart::ToObject(L, pos);
    // No object although the value is not nil has two causes. A destroyed engine object still has
    // its class on the Lua side and counts as null; a value with no class, such as a number or a
    // plain table, is refused.
    if (!obj) return luart::ObjectTranslator::ClassAt(L, pos) != nullptr;
    // A live object of another kind fails the cast and gives false, which lets UnloadForms go on
    // and try the value as a list.
    out = dynamic_cast<T*>(obj);
    return out != nullptr;
}
// The engine objects of kind T in a Lua table 1..n or a native array; false for anything else.
template <class T>
bool EngineListArg(lua_State* L, int pos, std::vector<torvex::Ref<T>>& out) {
    return ForEachItem(L, pos, [&](int at) {
        T* obj = nullptr;
        const bool ok = EngineArg(L, at, obj);
        // Nil and destroyed items are added as empty references, so the list keeps its length and
        // order.
        if (ok) out.emplace_back(obj);
        // Popped whether or not the item was accepted, as ForEachItem expects.
        lua_pop(L, 1);
        return ok;
    });
}
// As EngineListArg; nil raises, a value of another kind is an argument error of the method.
template <class T>
std::vector<torvex::Ref<T>> RequiredList(lua_State* L, int pos, const char* what, const char* method) {
    // Nil is tested first because ForEachItem would report it as a wrong type, and a missing list
    // should name its parameter instead.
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
    // The single object is tried first, and nil or a destroyed object is taken here as an empty
    // reference. A table or a native array fails that test and is converted as a list. The whole
    // list is converted before Many runs, so one wrong item means nothing is unloaded.
    if (EngineArg(L, 1, one)) One(torvex::Ref<T>(one));
    else if (EngineListArg(L, 1, many)) Many(&many);
    else luart::ThrowArgError(L, method);
    return 0;
}
VASK_LUA_FN(AmUnLoadTexture) {
    // UnLoadTexture is given twice; the parameter types of One and Many select the overload for
    // one object and the one for a list.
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
// PackTextures(textures, unloadTexs, padding, maxSize) -> rects, material (the material is an
// out parameter)
VASK_LUA_FN(AmPackTextures) {
    constexpr const char* kMethod = "AssetManager.PackTextures";
    luart::CheckArgsCount(L, 4);
    // MatchArgs starts at position 2 and so covers arguments 2 to 4. It runs before the list is
    // read, so a wrong padding is reported ahead of a nil texture list.
    if (!luart::MatchArgs<bool, int32_t, int32_t>(L, 2)) luart::ThrowArgError(L, kMethod);
    const auto textures = RequiredList<torvex::Texture2D>(L, 1, "textures", kMethod);
    // Filled by PackTextures through a reference. Lua has no out parameters, so it is returned as
    // the second result, after the rects.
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
    // Nil and a destroyed object pass as null and reach GetResSize that way; only a value of
    // another kind is an argument error.
    if (!EngineArg(L, 1, obj)) luart::ThrowArgError(L, "AssetManager.GetResSize");
    lua_pushnumber(L, Helpers::GetResSize(obj));
    return 1;
}

// ---- members declared through the binder ----------------------------------------------------

void AssetDisposeNow(Asset& a) { a.Dispose(false); }
// A member pointer carries no default argument, so each form of Dispose that Lua can call needs a
// function of its own. The binder registers both under one name.
void AssetDisposeForced(Asset& a, bool force) { a.Dispose(force); }
// Adapts the setter to the raw pointer the binder delivers; SetMainFont itself takes a Ref.
void AmSetMainFont(torvex::Font* font) { AssetManager::SetMainFont(torvex::Ref<torvex::Font>(font)); }
void AmUnLoadAsset(luart::NonNullString<"name"> name) { AssetManager::UnLoadAsset(name.value); }
void AmUnLoadAssetForced(luart::NonNullString<"name"> name, bool force) { AssetManager::UnLoadAsset(name.value, force); }
// CreatTexture(width, height, format) / CreatTexture(width, height, color, format, apply)
torvex::Ref<torvex::Texture2D> AmCreatTexture(int32_t w, int32_t h, torvex::TextureFormat format) {
    // Under a name of its own, this form can be bound without choosing between the overloads of
    // CreatTexture by hand.
    return Helpers::CreatTexture(w, h, format);
}
// The colour sits between the height and the format, so the third argument differs in type between
// the two forms.
torvex::Ref<torvex::Texture2D> AmCreatFilledTexture(int32_t w, int32_t h, torvex::Color color,
                                                    torvex::TextureFormat format, bool apply) {
    return Helpers::CreatTexture(w, h, color, format, apply);
}
// Wraps F for the binder together with the name of its first parameter. The three templates differ
// only in that name, so choose the one that matches the bound function's parameter.
template <auto F>
constexpr auto ByName = luart::NonNullFirst<"name", F>;
template <auto F>
constexpr auto ByPath = luart::NonNullFirst<"path", F>;
template <auto F>
constexpr auto ByFileName = luart::NonNullFirst<"fileName", F>;

// ---- events ---------------------------------------------------------------------------------

// Registry keys of the metatables of event values and of changes.
const char kEventMetaKey = 0;
// Only the addresses of these two variables matter. Distinct objects have distinct addresses, so
// each gives a registry key that no string or number can collide with; both values can be 0.
const char kChangeMetaKey = 0;

// ev + fn / ev - fn: a change {event = name, add = bool, fn = fn}.
int EventOp(lua_State* L, bool add) {
    // For a binary operator Lua passes the left operand as 1 and the right one as 2, so the event
    // has to stand on the left and the function on the right.
    lua_getfield(L, 1, "event");
    const char* event = lua_tostring(L, -1);
    if (!event || !lua_isfunction(L, 2)) {
        throw corelib::ArgumentException(std::string("the event '") + (event ? event : "?") +
                                         "' takes only ev + fn or ev - fn");
    }
    // The operator changes no subscription. It only describes one, and CheckEventChange reads that
    // description when the script assigns it to the event.
    lua_createtable(L, 0, 3);
    // The event name lies just below the new table, so -2 copies it into the table.
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "event");
    lua_pushboolean(L, add);
    lua_setfield(L, -2, "add");
    lua_pushvalue(L, 2);
    lua_setfield(L, -2, "fn");
    // The change metatable is the mark CheckEventChange looks for. PushEventValue has already
    // created it, since an event value must exist before it can be added to. It has no operators,
    // so ev + f + g fails at the second plus: one assignment carries one change.
    lua_pushlightuserdata(L, const_cast<char*>(&kChangeMetaKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_setmetatable(L, -2);
    return 1;
}
VASK_LUA_FN(EventAdd) { return EventOp(L, true); }
VASK_LUA_FN(EventSub) { return EventOp(L, false); }

// Leaves exactly one table on the stack, the metatable stored under key, and creates it on first
// use in this Lua state. withOps counts only at creation, so a key must be used with the same flag
// everywhere: true for events, false for changes.
void PushMeta(lua_State* L, const char* key, bool withOps) {
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The table found stays on the stack as the result; otherwise the nil is dropped and a new one
    // is built.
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
    // rawset consumes the key and this copy, which leaves the original metatable on top for the
    // caller.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

void PushEventValue(lua_State* L, const char* event) {
    // EventOp reads the change metatable straight from the registry and does not create it.
    // Without this step the first change would get no metatable and be refused on assignment. The
    // table is not needed here, so it is popped at once.
    PushMeta(L, &kChangeMetaKey, false);  // made before a change needs it
    lua_pop(L, 1);
    // Every read builds a new table with just the name, so two reads of an event are different Lua
    // values that work alike.
    lua_createtable(L, 0, 1);
    lua_pushstring(L, event);
    lua_setfield(L, -2, "event");
    PushMeta(L, &kEventMetaKey, true);
    lua_setmetatable(L, -2);
}

// Accepts only a table built by EventOp for this very event and raises ArgumentException
// otherwise. pos must be absolute, because it is used again after values have been pushed.
EventChange CheckEventChange(lua_State* L, int pos, const char* event) {
    EventChange change;
    bool ok = false;
    // lua_getmetatable pushes nothing when there is no metatable, so the pop of two below belongs
    // inside this branch.
    if (lua_istable(L, pos) && lua_getmetatable(L, pos)) {
        PushMeta(L, &kChangeMetaKey, false);
        // Raw identity is compared, so a script table with the same three fields does not pass as
        // a change. An event assigned back without + or - is turned away here as well.
        const bool isChange = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
        if (isChange) {
            lua_getfield(L, pos, "event");
            // The name must match too: a change made from another event carries the right
            // metatable but a different name.
            ok = lua_isstring(L, -1) && std::string_view(lua_tostring(L, -1)) == event;
            lua_pop(L, 1);
            lua_getfield(L, pos, "add");
            change.add = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
            lua_getfield(L, pos, "fn");
            // The top is passed as an absolute index to the field just pushed; change.fn keeps its
            // own hold on the function after the pop.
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

// Registers the tag enum first and then the three classes. The quoted names are what scripts use,
// including spellings such as aysncDownSize and CreatTexture, so changing one breaks the scripts
// that call it.
void BindAssets(luart::LuaState& state) {
    luart::Enum<AssetMetaTag>(state, "AssetMetaTag")
        .Value("None", AssetMetaTag::None)
        .Value("PreLoad", AssetMetaTag::PreLoad)
        .Value("Async", AssetMetaTag::Async)
        .Value("Fixed", AssetMetaTag::Fixed)
        .Value("HasSub", AssetMetaTag::HasSub)
        .Value("IsExt", AssetMetaTag::IsExt)
        .Value("CrcChecked", AssetMetaTag::CrcChecked)
        .End();

    // The fields are bound directly to the members, so a script can write tag as a whole or change
    // it through the tag methods.
    BindClass<"AssetMeta", AssetMeta, corelib::Object>(state)
        .Ctor<>()
        .Field<"name", &AssetMeta::name>()
        .Field<"path", &AssetMeta::path>()
        .Field<"size", &AssetMeta::size>()
        .Field<"ver", &AssetMeta::ver>()
        .Field<"crc", &AssetMeta::crc>()
        .Field<"tag", &AssetMeta::tag>()
        .Field<"sub", &AssetMeta::sub>()
        .Field<"bundleSize", &AssetMeta::bundleSize>()
        .Field<"mark", &AssetMeta::mark>()
        .Method<"AddTag", &AssetMeta::AddTag>()
        .Method<"RemoveTag", &AssetMeta::RemoveTag>()
        .Method<"SwitchTag", &AssetMeta::SwitchTag>()
        .Method<"HasTag", &AssetMeta::HasTag>()
        .Method<"AnyTag", &AssetMeta::AnyTag>()
        .End();

    // Raw entries are the hand-written functions above, needed where the Lua type of an argument
    // chooses the overload or a function or loader must be converted. Entries bound as ReadOnly
    // have no setter, while processMsg goes through SetProcessMsg.
    BindClass<"Asset", Asset, corelib::Object>(state)
        .Raw("New", AssetNew)
        .Method<"LoadImmediate", &Asset::LoadImmediate>()
        .Raw("AddLoader", AssetAddLoader)
        .Raw("RemoveLoader", AssetRemoveLoader)
        .Raw("AddCallback", AssetAddCallback)
        .Methods<"Dispose", &AssetDisposeNow, &AssetDisposeForced>()
        .Method<"Reload", &Asset::Reload>()
        .Method<"CheckSub", &Asset::CheckSub>()
        .Method<"CheckMeta", &Asset::CheckMeta>()
        .Method<"InterruptRecovery", &Asset::InterruptRecovery>()
        .Method<"SetDataNetPerm", &Asset::SetDataNetPerm>()
        .Method<"doneAndProcess", &Asset::doneAndProcess>()  // -> done, process (an out value)
        .Raw("GetAsset", AssetGetAsset)
        .Raw("weightComp", AssetWeightComp)
        .ReadOnly<"process", &Asset::process>()
        .ReadOnly<"isDone", &Asset::isDone>()
        .ReadOnly<"isTimeOut", &Asset::isTimeOut>()
        .Var<"processMsg", &Asset::processMsg, &Asset::SetProcessMsg>()
        .ReadOnly<"isInvalid", &Asset::isInvalid>()
        .ReadOnly<"isExternal", &Asset::isExternal>()
        .ReadOnly<"hasLoader", &Asset::hasLoader>()
        .ReadOnly<"hasCallback", &Asset::hasCallback>()
        .ReadOnly<"hasRefer", &Asset::hasRefer>()
        .ReadOnly<"name", &Asset::name>()
        .ReadOnly<"meta", &Asset::meta>()
        .ReadOnly<"size", &Asset::size>()
        .ReadOnly<"useCount", &Asset::useCount>()
        .ReadOnly<"res", &Asset::res>()
        .ReadOnly<"status", &Asset::status>()
        .ReadOnly<"dataNetPerm", &Asset::dataNetPerm>()
        .ReadOnly<"bundle", &Asset::bundle>()
        .ReadOnly<"prefab", &Asset::prefab>()
        .ReadOnly<"texture", &Asset::texture>()
        .ReadOnly<"material", &Asset::material>()
        .ReadOnly<"audio", &Asset::audio>()
        .ReadOnly<"text", &Asset::text>()
        .RawVar("requestDataNetPerm", GetRequestDataNetPerm, SetRequestDataNetPerm)
        .StaticField<"aysncDownSize", &Asset::aysncDownSize>()
        .StaticField<"quickDownSize", &Asset::quickDownSize>()
        .StaticField<"dataBlockSize", &Asset::dataBlockSize>()
        .End();

    // Scripts see one AssetManager, although the unload functions for engine objects, the texture
    // helpers, DeleteLocalAsset and garbageDump come from EngineObjectHelpers. StaticField entries
    // name a bare variable, whereas maxParallelCount and mainFont pass through setter functions
    // that a script write must not skip.
    BindClass<"AssetManager", AssetManager, torvex::ScriptComponent>(state)
        .Fn<"ApplyUrl", &AssetManager::ApplyUrl>()
        .Fn<"SyncFromJson", &AssetManager::SyncFromJson>()
        .Fn<"SetAssetMeta", &AssetManager::SetAssetMeta>()
        .Fn<"SetSub", &AssetManager::SetSub>()
        .StaticReadOnly<"subDirIndex", &AssetManager::subDirIndex>()
        .Fn<"CheckAssetSub", &AssetManager::CheckAssetSub>()
        .StaticReadOnly<"subName", &AssetManager::subName>()
        .StaticReadOnly<"subDir", &AssetManager::subDir>()
        .Fn<"GetAssetMeta", &AssetManager::GetAssetMeta>()
        .Raw("GetInPath", AmGetInPath)
        .Fn<"InferInDir", &AssetManager::InferInDir>()
        .Raw("FindMetaByTag", AmFindMetaByTag)
        .Raw("FindMetaByAnyTag", AmFindMetaByAnyTag)
        .Raw("FindMetaByMark", AmFindMetaByMark)
        .StaticReadOnly<"baseAssetVersion", &AssetManager::baseAssetVersion>()
        .StaticReadOnly<"blankTexture", &AssetManager::blankTexture>()
        .StaticReadOnly<"defaultTexture", &AssetManager::defaultTexture>()
        .StaticReadOnly<"defaultAvatar", &AssetManager::defaultAvatar>()
        .StaticReadOnly<"loadingTexture", &AssetManager::loadingTexture>()
        .StaticReadOnly<"commonShader", &AssetManager::commonShader>()
        .StaticVar<"mainFont", &AssetManager::mainFont, &AmSetMainFont>()
        .StaticReadOnly<"rootPath", &AssetManager::rootPath>()
        .StaticReadOnly<"userPath", &AssetManager::userPath>()
        .StaticReadOnly<"userRecPath", &AssetManager::userRecPath>()
        .StaticReadOnly<"svrPath", &AssetManager::svrPath>()
        .StaticReadOnly<"datPath", &AssetManager::datPath>()
        .StaticReadOnly<"tempPath", &AssetManager::tempPath>()
        .StaticReadOnly<"resPath", &AssetManager::resPath>()
        .StaticReadOnly<"streamPath", &AssetManager::streamPath>()
        .StaticReadOnly<"voicePath", &AssetManager::voicePath>()
        .StaticReadOnly<"rootUrl", &AssetManager::rootUrl>()
        .StaticReadOnly<"svrUrl", &AssetManager::svrUrl>()
        .StaticReadOnly<"datUrl", &AssetManager::datUrl>()
        .StaticReadOnly<"resUrl", &AssetManager::resUrl>()
        .StaticReadOnly<"hasWebAsset", &AssetManager::hasWebAsset>()
        .Fn<"GetAsset", &AssetManager::GetAsset>()
        .Raw("LoadAssetAsync", AmLoadAssetAsync)
        .Raw("LoadAsset", AmLoadAsset)
        .StaticVar<"maxParallelCount", &AssetManager::maxParallelCount, &AssetManager::SetMaxParallelCount>()
        .StaticReadOnly<"loadingCount", &AssetManager::loadingCount>()
        .StaticField<"TIME_OUT", &AssetManager::TIME_OUT>()
        .RawVar("defaultCallback", AmGetDefaultCallback, nullptr)
        .Fn<"GetAssetCRC", ByPath<&AssetManager::GetAssetCRC>>()
        .Fn<"GetAssetCRCAndVer", ByPath<&AssetManager::GetAssetCRCAndVer>>()  // -> crc, ver (an out value)
        .Fn<"FindAssetBundle", ByName<&AssetManager::FindAssetBundle>>()
        .StaticReadOnly<"isDataNet", &AssetManager::isDataNet>()
        .Raw("LoadAssetByTag", AmLoadAssetByTag)
        .Raw("LoadAssetByAnyTag", AmLoadAssetByAnyTag)
        .Raw("FindAssetByTag", AmFindAssetByTag)
        .StaticReadOnly<"loadingProgress", &AssetManager::loadingProgress>()
        .Raw("GetLoadingProgress", AmGetLoadingProgress)
        .Fn<"ReleaseAsset", &AssetManager::ReleaseAsset>()
        .RawVar("onReleaseAsset", AmGetOnReleaseAsset, AmSetOnReleaseAsset)
        .StaticField<"checkMemInterval", &AssetManager::checkMemInterval>()
        .StaticField<"releaseInterval", &AssetManager::releaseInterval>()
        .Raw("Load", AmLoad)
        .Raw("LoadTexture", AmLoadTexture)
        .Fn<"LoadMaterial", &AssetManager::LoadMaterial>()
        .Fn<"LoadTextAsset", &AssetManager::LoadTextAsset>()
        .Fn<"LoadText", &AssetManager::LoadText>()
        .Fn<"LoadBytes", &AssetManager::LoadBytes>()
        .Fn<"LoadPrefab", &AssetManager::LoadPrefab>()
        .Fn<"LoadAudioClip", &AssetManager::LoadAudioClip>()
        .Fns<"UnLoadAsset", &AmUnLoadAsset, &AmUnLoadAssetForced>()
        .Fn<"LoadData", ByFileName<&AssetManager::LoadData>>()
        .Fn<"LoadExtData", ByFileName<&AssetManager::LoadExtData>>()
        .Fn<"LoadInData", ByFileName<&AssetManager::LoadInData>>()
        .Raw("UnLoadTexture", AmUnLoadTexture)
        .Raw("UnLoadMaterial", AmUnLoadMaterial)
        .Raw("UnLoadMaterials", AmUnLoadMaterials)
        .Raw("UnLoadObject", AmUnLoadObject)
        .Fn<"DeleteLocalAsset", ByName<&Helpers::DeleteLocalAsset>>()
        .Fns<"CreatTexture", &AmCreatTexture, &AmCreatFilledTexture>()
        .Raw("PackTextures", AmPackTextures)
        .Raw("GetResSize", AmGetResSize)
        .StaticReadOnly<"garbageDump", &Helpers::garbageDump>()
        .End();
}

}  // namespace vask::bind
