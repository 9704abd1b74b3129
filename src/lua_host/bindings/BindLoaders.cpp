// The loader components AssetLoader, SingleAssetLoader, MultiAssetLoader and AssetStock
// (AssetHolder is not offered to scripts).

#include "assets/AssetLoader.h"
#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/LuaFunction.h"
#include "util/TypeUtil.h"

namespace vask::bind {

namespace {

// The GetAsset functions below all end here: their results are pushed as the base engine object,
// whatever type was asked for.
void PushEngine(lua_State* L, const torvex::Ref<torvex::Object>& ref) {
    luart::PushObject(L, ref.Get(), typeid(torvex::Object));
}

// ---- AssetLoader ----------------------------------------------------------------------------

VASK_LUA_FN(AlRemoveAsset) {
    luart::CheckArgsCount(L, 3);
    AssetLoader& self = Self<AssetLoader>(L, "RemoveAsset");
    // The cast gives null both for nil and for an object of another class. The next line separates
    // the two: nil goes on to the loader as a null asset, anything else raises.
    auto asset = std::dynamic_pointer_cast<Asset>(luart::ToSharedObject(L, 2));
    if (!asset && !lua_isnil(L, 2)) luart::ThrowArgError(L, "AssetLoader.RemoveAsset");
    self.RemoveAsset(asset, luart::CheckBoolean(L, 3));
    return 0;
}

// onAssetLoad: Lua functions added and removed as `al.onAssetLoad = al.onAssetLoad + fn`; each
// is called with the loader and the asset.
constexpr const char* kOnAssetLoad = "AssetLoader.onAssetLoad";
VASK_LUA_FN(AlGetOnAssetLoad) {
    // Called only for its check of the receiver; the result is not needed, since the value pushed
    // next is made from the event's name alone.
    Self<AssetLoader>(L, "onAssetLoad");
    PushEventValue(L, kOnAssetLoad);
    return 1;
}
VASK_LUA_FN(AlSetOnAssetLoad) {
    AssetLoader& self = Self<AssetLoader>(L, "onAssetLoad");
    // The assigned value is not a list of handlers but one change, made by the + or - in the
    // script: a function and whether to add or remove it.
    EventChange change = CheckEventChange(L, 2, kOnAssetLoad);
    std::shared_ptr<luart::LuaFunction> fn = change.fn;
    // A new delegate is built on every assignment, for removal as well. Lambdas cannot be
    // compared, so the key made from the function and its reference is what lets Remove find the
    // delegate added earlier. Capturing fn by value keeps the Lua function alive as long as the
    // delegate.
    AssetLoader::OnAssetLoad h = AssetLoader::OnAssetLoad::Keyed(
        [fn](AssetLoader* al, const AssetPtr& asset) {
            // The order is fixed: begin the protected call, push the loader, push the asset, call,
            // then end. The Lua handler receives its arguments in the order in which they are
            // pushed.
            fn->BeginPCall();
            luart::PushObject(fn->CallL(), static_cast<torvex::Object*>(al), typeid(torvex::Object));
            fn->Push(asset);
            fn->PCall();
            fn->EndPCall();
        },
        corelib::DelegateKey::Of(fn.get(), fn->GetReference()));
    // Adding hands the delegate over, while removing only needs it for comparison.
    if (change.add) self.onAssetLoad.Add(std::move(h));
    else self.onAssetLoad.Remove(h);
    return 0;
}

// ---- SingleAssetLoader ----------------------------------------------------------------------

bool IsTypeArg(lua_State* L, int pos) { return IsTypeObject(L, pos) || lua_istable(L, pos); }
// GetAsset(type) / (typeName) / (resName, type) / (resName, typeName)
VASK_LUA_FN(SlGetAssetOf) {
    // The count includes the receiver, so 2 means a type alone and 3 a resource name followed by a
    // type.
    const int n = lua_gettop(L);
    if (n == 2 && IsTypeArg(L, 2)) {
        PushEngine(L, Self<SingleAssetLoader>(L, "GetAsset").GetAsset(TypeArg(L, 2)));
    } else if (n == 2 && lua_type(L, 2) == LUA_TSTRING) {
        // A lone string is read as a type name, never as a resource name. To ask by resource name
        // a script must pass both, as in GetAsset("icon", "Sprite").
        PushEngine(L, Self<SingleAssetLoader>(L, "GetAsset").GetAsset(std::string(lua_tostring(L, 2))));
    } else if (n == 3 && luart::MatchArgs<std::string>(L, 2) && IsTypeArg(L, 3)) {
        // The name is an optional string, and an empty optional is passed on as "".
        PushEngine(L, Self<SingleAssetLoader>(L, "GetAsset")
                          .GetAsset(luart::CheckString(L, 2).value_or(""), TypeArg(L, 3)));
    } else if (n == 3 && luart::MatchArgs<std::string>(L, 2) && lua_type(L, 3) == LUA_TSTRING) {
        PushEngine(L, Self<SingleAssetLoader>(L, "GetAsset")
                          .GetAsset(luart::CheckString(L, 2).value_or(""), std::string(lua_tostring(L, 3))));
    } else {
        luart::ThrowArgError(L, "SingleAssetLoader.GetAsset");
    }
    return 1;
}

// ---- MultiAssetLoader -----------------------------------------------------------------------

// A Lua table of names (1..n; nil entries allowed up to the length) or nil.
std::vector<std::optional<std::string>> NamesArg(lua_State* L, int pos, const char* method) {
    // An entry without a string stays in the list as an empty optional, so the names after it keep
    // their positions. If the table's length is 3 and entry 2 is nil, the result has three items
    // with the middle one empty.
    std::vector<std::optional<std::string>> names;
    // Nil gives an empty list and raises nothing; any other value that is not a table raises under
    // the name of the calling method.
    if (lua_isnil(L, pos)) return names;
    if (!lua_istable(L, pos)) luart::ThrowArgError(L, method);
    const int len = static_cast<int>(lua_objlen(L, pos));
    for (int i = 1; i <= len; ++i) {
        // Each entry is pushed, read from the top of the stack and popped again, so the stack does
        // not grow with the length of the table. The raw read bypasses metamethods.
        lua_rawgeti(L, pos, i);
        names.push_back(luart::CheckString(L, lua_gettop(L)));
        lua_pop(L, 1);
    }
    return names;
}
VASK_LUA_FN(MlLoad) {
    luart::CheckArgsCount(L, 2);
    MultiAssetLoader& self = Self<MultiAssetLoader>(L, "Load");
    // The method name passed along serves only the error message.
    self.Load(NamesArg(L, 2, "MultiAssetLoader.Load"));
    return 0;
}
VASK_LUA_FN(MlLoadAsync) {
    luart::CheckArgsCount(L, 2);
    MultiAssetLoader& self = Self<MultiAssetLoader>(L, "LoadAsync");
    self.LoadAsync(NamesArg(L, 2, "MultiAssetLoader.LoadAsync"));
    return 0;
}
// GetAsset(index, type) / GetAsset(index, typeName)
VASK_LUA_FN(MlGetAssetOf) {
    // Unlike a test of the actual type, lua_isnumber also accepts a numeric string such as "2".
    if (lua_gettop(L) != 3 || !lua_isnumber(L, 2)) luart::ThrowArgError(L, "MultiAssetLoader.GetAsset");
    MultiAssetLoader& self = Self<MultiAssetLoader>(L, "GetAsset");
    // The index is passed on unchanged. No shift is made between Lua's counting from 1 and the
    // list built by NamesArg, where Lua entry 1 sits at position 0.
    const int index = luart::CheckInt32(L, 2);
    if (IsTypeArg(L, 3)) PushEngine(L, self.GetAsset(index, TypeArg(L, 3)));
    else if (lua_type(L, 3) == LUA_TSTRING) PushEngine(L, self.GetAsset(index, std::string(lua_tostring(L, 3))));
    else luart::ThrowArgError(L, "MultiAssetLoader.GetAsset");
    return 1;
}

// ---- AssetStock ---------------------------------------------------------------------------

// GetAsset(assetName, type) / (assetName, typeName) / (assetName, nil): nil takes any type.
VASK_LUA_FN(StGetAsset) {
    // The count must be exactly 3, so the type cannot be left out: GetAsset("icon") raises, while
    // GetAsset("icon", nil) is accepted.
    if (lua_gettop(L) != 3 || !luart::MatchArgs<std::string>(L, 2)) luart::ThrowArgError(L, "AssetStock.GetAsset");
    const AssetStock& self = Self<AssetStock>(L, "GetAsset");
    const std::string name = luart::CheckString(L, 2).value_or("");
    // Null stands for no restriction on the type, and it stays null when the script passes nil.
    const corelib::Type* type = nullptr;
    if (lua_type(L, 3) == LUA_TSTRING) {
        type = util::TypeUtil::GetType(lua_tostring(L, 3), false);
        // An unknown type name has to end here with nil. Passed on as null it would mean any type,
        // and the script would get an asset of a type it did not ask for.
        if (!type) {
            lua_pushnil(L);
            return 1;
        }
    } else if (IsTypeArg(L, 3)) {
        type = TypeArg(L, 3);
    } else if (!lua_isnil(L, 3)) {
        luart::ThrowArgError(L, "AssetStock.GetAsset");
    }
    PushEngine(L, self.GetAsset(name, type));
    return 1;
}

}  // namespace

// AssetLoader is bound first because the single and multi loaders name it as their base. Functions
// whose arguments need sorting out by hand are bound with Raw, the others straight from the native
// members.
void BindLoaders(luart::LuaState& state) {
    BindClass<"AssetLoader", AssetLoader, torvex::ScriptComponent>(state)
        .ReadOnly<"process", &AssetLoader::process>()
        .ReadOnly<"isDone", &AssetLoader::isDone>()
        .ReadOnly<"isTimeOut", &AssetLoader::isTimeOut>()
        .Var<"processMsg", &AssetLoader::processMsg, &AssetLoader::SetProcessMsg>()
        .Constant("ANIM_WAIT_TIME", AssetLoader::ANIM_WAIT_TIME)
        .Method<"Dispose", &AssetLoader::Dispose>()
        .Raw("RemoveAsset", AlRemoveAsset)
        .RawVar("onAssetLoad", AlGetOnAssetLoad, AlSetOnAssetLoad)
        .End();

    // mAssetName and async are plain fields that scripts may write, while mAsset can only be read.
    BindClass<"SingleAssetLoader", SingleAssetLoader, AssetLoader>(state)
        .Field<"mAssetName", &SingleAssetLoader::mAssetName>()
        .Field<"async", &SingleAssetLoader::async>()
        .ReadOnly<"mAsset", &SingleAssetLoader::mAsset>()
        .Method<"Load", &SingleAssetLoader::Load>()
        .Method<"LoadAsync", &SingleAssetLoader::LoadAsync>()
        .Raw("GetAsset", SlGetAssetOf)
        .End();

    // Load and LoadAsync are raw here, unlike those of SingleAssetLoader, because their table of
    // names must first be converted by NamesArg.
    BindClass<"MultiAssetLoader", MultiAssetLoader, AssetLoader>(state)
        .Field<"async", &MultiAssetLoader::async>()
        .Field<"mDisposeRes", &MultiAssetLoader::mDisposeRes>()
        .Raw("Load", MlLoad)
        .Raw("LoadAsync", MlLoadAsync)
        .Method<"doneAndProcess", &MultiAssetLoader::doneAndProcess>()  // -> done, process (an out value)
        .Raw("GetAsset", MlGetAssetOf)
        .End();

    // AssetStock has ScriptComponent as its base, so the members bound on AssetLoader, such as
    // isDone or Dispose, do not come with it.
    BindClass<"AssetStock", AssetStock, torvex::ScriptComponent>(state).Raw("GetAsset", StGetAsset).End();
}

}  // namespace vask::bind
