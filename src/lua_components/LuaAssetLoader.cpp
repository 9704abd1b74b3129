/*
 * Keeps assets in a map under their names and tells a Lua table when one completes. Load and
 * LoadAsync pass the request to AssetManager together with this loader, OnAssetAdd puts assets
 * into the map, and the lookup and progress methods only read it. The removal methods empty the
 * map entry first and call RemoveAsset afterwards. The second component holds no assets: it
 * subscribes to a loader's completion event in Awake, forwards each event to a named table
 * function, and unsubscribes in OnDestroy.
 */
#include "lua_components/LuaAssetLoader.h"

#include <exception>

#include "assets/AssetManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "util/TypeUtil.h"

namespace vask {

namespace {
// Joins the ownership the asset already has; a shared_ptr built from the raw pointer would start a
// second count and delete the asset twice. The asset must therefore already be held by a
// shared_ptr, or shared_from_this throws. Null stays null.
AssetPtr Shared(Asset* asset) {
    return asset ? std::static_pointer_cast<Asset>(asset->shared_from_this()) : nullptr;
}
// An absent name and an empty one count the same. Callers may dereference the optional only after
// this returns true.
bool Named(const std::optional<std::string>& name) { return name && !name->empty(); }
}  // namespace

void LuaAssetLoader::Awake() {
    // A `lua` set before Awake wins over the search.
    if (!lua && sceneObject()) lua = torvex::Ref<LuaCmp>(sceneObject()->GetComponent<LuaCmp>().Get());
}

AssetPtr LuaAssetLoader::Load(const std::optional<std::string>& assetName) {
    if (!Named(assetName)) return nullptr;
    return AssetManager::LoadAsset(*assetName, self());
}

AssetPtr LuaAssetLoader::LoadAsync(const std::optional<std::string>& assetName) {
    if (!Named(assetName)) return nullptr;
    return AssetManager::LoadAssetAsync(*assetName, self());
}

void LuaAssetLoader::OnAssetAdd(Asset* asset) {
    // With an asset "a" in the map, a second asset also named "a" is ignored and the first pointer
    // stays.
    if (asset && !mAssets.contains(asset->name())) mAssets.emplace(asset->name(), Shared(asset));
}

// Compares names, not objects: another asset that has the name of a recorded one also gives true.
bool LuaAssetLoader::Contains(Asset* asset) { return asset && mAssets.contains(asset->name()); }

void LuaAssetLoader::OnAssetComplete(Asset* asset) {
    LuaCmp* target = lua.Get();
    if (torvex::Alive(target) && onLuaAssetLoad && !onLuaAssetLoad->empty()) {
        // Keeps the loader alive through a table function that destroys it.
        const std::shared_ptr<corelib::Object> keep = weak_from_this().lock();
        const AssetPtr shared = Shared(asset);
        try {
            // The table itself is the first Lua argument, so the function runs as t[name](t,
            // loader, asset) here and as t[name](t, asset) in the other branch.
            if (transferSelf) target->CallFunction(*onLuaAssetLoad, static_cast<AssetLoader*>(this), shared);
            else target->CallFunction(*onLuaAssetLoad, shared);
        } catch (const std::exception& e) {
            // A Lua error has reported itself to the scripts already; the other holders
            // still hear of the asset.
            torvex::Log::Exception(e);
        }
    }
    AssetLoader::OnAssetComplete(asset);
}

void LuaAssetLoader::Remove(const std::optional<std::string>& assetName) { Dispose(assetName, false); }

void LuaAssetLoader::Dispose() {
    // The loop runs over a local map, so a change to mAssets during RemoveAsset cannot invalidate
    // the iteration. A moved-from map has no specified content, hence the clear.
    auto held = std::move(mAssets);
    mAssets.clear();
    for (auto& [name, asset] : held) RemoveAsset(asset, false);
    // With `lua` gone, OnAssetComplete skips the table call until `lua` is set again.
    lua = nullptr;
}

// Dispose(false) is not the same as Dispose(): both let go without a forced release, but this one
// leaves `lua` set, so later completions still reach the table.
void LuaAssetLoader::Dispose(bool dispose) {
    auto held = std::move(mAssets);
    mAssets.clear();
    // The loader lets go first, so an unforced release finds the asset unheld by it.
    for (auto& [name, asset] : held) RemoveAsset(asset, dispose);
}

void LuaAssetLoader::Dispose(const std::optional<std::string>& assetName, bool dispose) {
    if (!assetName) return;
    auto it = mAssets.find(*assetName);
    if (it == mAssets.end()) return;
    // The pointer is moved out before the erase ends the life of the entry, and it keeps the asset
    // alive until RemoveAsset returns.
    const AssetPtr asset = std::move(it->second);
    mAssets.erase(it);
    RemoveAsset(asset, dispose);
}

torvex::Ref<torvex::Object> LuaAssetLoader::LoadAsset(const std::optional<std::string>& assetName,
                                                      const corelib::Type* type) {
    if (!Named(assetName)) return nullptr;
    const AssetPtr asset = Load(assetName);
    return asset ? asset->GetAsset(type) : nullptr;
}

// Looks up only and starts no load; a name not in the map gives null.
AssetPtr LuaAssetLoader::GetAsset(const std::optional<std::string>& assetName) const {
    if (!Named(assetName)) return nullptr;
    auto it = mAssets.find(*assetName);
    return it == mAssets.end() ? nullptr : it->second;
}

torvex::Ref<torvex::Object> LuaAssetLoader::GetAsset(const std::optional<std::string>& assetName,
                                                     const corelib::Type* type) const {
    if (!type || !Named(assetName)) return nullptr;
    const AssetPtr asset = GetAsset(assetName);
    // An asset that is still loading gives null, just as an unknown name does.
    return asset && asset->isDone() ? asset->GetAsset(type) : nullptr;
}

torvex::Ref<torvex::Object> LuaAssetLoader::GetAsset(const std::optional<std::string>& assetName,
                                                     const std::string& typeName) const {
    // When the type lookup gives null, the overload taking a type returns null.
    return GetAsset(assetName, util::TypeUtil::GetType(typeName, false));
}

// Progress is the plain mean over the assets: one at 1.0 and one at 0.5 give 0.75 and false. The
// loop has no early exit because the sum needs each asset. An empty map counts as done, yet its
// progress is 0.
bool LuaAssetLoader::doneAndProcess(float& process) const {
    process = 0.0f;
    if (mAssets.empty()) return true;
    bool done = true;
    float sum = 0.0f;
    for (const auto& [name, asset] : mAssets) {
        sum += asset->process();
        done = done && asset->isDone();
    }
    process = sum / static_cast<float>(mAssets.size());
    return done;
}

float LuaAssetLoader::process() const {
    float p = 0.0f;
    doneAndProcess(p);
    return p;
}

// Gives the same answer as doneAndProcess but stops at the first unfinished asset.
bool LuaAssetLoader::isDone() const {
    for (const auto& [name, asset] : mAssets)
        if (!asset->isDone()) return false;
    return true;
}

LuaAssetLoader& LuaAssetLoader::Ensure(LuaCmp& cmp) {
    // The cast gives null for an empty reference or a component of another class, and the Alive
    // test turns away a destroyed loader.
    if (auto* held = dynamic_cast<LuaAssetLoader*>(cmp.mAssetLoader.Get()); torvex::Alive(held)) return *held;
    torvex::SceneObject* go = cmp.sceneObject();
    if (!go) throw corelib::NullReferenceException();
    // Two LuaCmps on one object that have no loader of their own both get the object's first one,
    // so they share its map, `lua` and function name.
    LuaAssetLoader* loader = go->GetComponent<LuaAssetLoader>().Get();
    if (!loader) loader = go->AddComponent<LuaAssetLoader>().Get();
    // Remembered so that the next call returns at the first test.
    cmp.mAssetLoader = torvex::Ref<torvex::Component>(loader);
    return *loader;
}

const corelib::Type& LuaAssetLoader::StaticType() {
    // The static local runs the registration once, on the first call.
    static const corelib::Type& t = corelib::Type::Register<LuaAssetLoader>("LuaAssetLoader", "Vask")
                                        .Base<AssetLoader>()
                                        .Field("lua", &LuaAssetLoader::lua)
                                        .Field("transferSelf", &LuaAssetLoader::transferSelf)
                                        .Field("onLuaAssetLoad", &LuaAssetLoader::onLuaAssetLoad)
                                        .Done();
    return t;
}

// ---- LuaOnAssetLoad ------------------------------------------------------------------------

void LuaOnAssetLoad::Awake() {
    // Without an object `loader` stays unset, and OnDestroy then has nothing to unsubscribe.
    if (!sceneObject()) return;
    loader = torvex::Ref<AssetLoader>(sceneObject()->GetComponent<AssetLoader>().Get());
    // OnDestroy builds the delegate from the same object and method, which is how Remove can match
    // this entry. Change both together.
    if (AssetLoader* l = loader.Get()) l->onAssetLoad.Add(AssetLoader::OnAssetLoad::Bind(this, &LuaOnAssetLoad::OnLoad));
}

void LuaOnAssetLoad::OnDestroy() {
    if (AssetLoader* l = loader.Get(); torvex::Alive(l))
        l->onAssetLoad.Remove(AssetLoader::OnAssetLoad::Bind(this, &LuaOnAssetLoad::OnLoad));
}

void LuaOnAssetLoad::OnLoad(AssetLoader*, const AssetPtr& asset) {
    // Awake looks for a loader but not for a LuaCmp, so nothing is forwarded until `lua` is set.
    LuaCmp* target = lua.Get();
    if (!torvex::Alive(target) || !onLuaAssetLoad || onLuaAssetLoad->empty()) return;
    try {
        // With the flag set, the function gets this component ahead of the asset, not the loader
        // that raised the event.
        if (transferLoader) target->CallFunction(*onLuaAssetLoad, static_cast<torvex::Component*>(this), asset);
        else target->CallFunction(*onLuaAssetLoad, asset);
    } catch (const std::exception& e) {
        torvex::Log::Exception(e);
    }
}

const corelib::Type& LuaOnAssetLoad::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaOnAssetLoad>("LuaOnAssetLoad", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("lua", &LuaOnAssetLoad::lua)
                                        .Field("transferLoader", &LuaOnAssetLoad::transferLoader)
                                        .Field("onLuaAssetLoad", &LuaOnAssetLoad::onLuaAssetLoad)
                                        .Done();
    return t;
}

}  // namespace vask
