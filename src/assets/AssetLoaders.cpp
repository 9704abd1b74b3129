// The holder components: base loader, single and multi loaders, template holder and stock.

#include <algorithm>

#include "assets/AssetLoader.h"
#include "assets/AssetManager.h"
#include "platform/engine/SceneObject.h"
#include "util/TorvexExtend.h"
#include "util/TypeUtil.h"

namespace vask {

using torvex::Ref;

namespace {
// Shares ownership with the pointers that already exist. The asset must already be owned by a
// shared_ptr, because shared_from_this cannot create the first owner. Null in gives null out.
AssetPtr Shared(Asset* asset) {
    return asset ? std::static_pointer_cast<Asset>(asset->shared_from_this()) : nullptr;
}
// Yields null when no shared owner of the object is left, or when the object does not implement
// IAssetLoader.
std::shared_ptr<IAssetLoader> AsHolder(torvex::Object* o) {
    return std::dynamic_pointer_cast<IAssetLoader>(o->weak_from_this().lock());
}
}  // namespace

// ---- AssetLoader ----

std::shared_ptr<IAssetLoader> AssetLoader::self() { return AsHolder(this); }

void AssetLoader::OnAssetAdd(Asset*) {}

void AssetLoader::OnAssetComplete(Asset* asset) {
    // With no listener attached, the shared pointer is not even built.
    if (!onAssetLoad.Empty()) onAssetLoad.Raise(this, Shared(asset));
}

bool AssetLoader::Contains(Asset*) { return false; }

void AssetLoader::RemoveAsset(const AssetPtr& asset, bool dispose) {
    if (!asset) return;
    // The holder comes off first, so Dispose runs with this loader no longer registered on the
    // asset.
    asset->RemoveLoader(self());
    if (dispose) asset->Dispose(false);
}

void AssetLoader::RemoveAsset(const std::vector<AssetPtr>* assets, bool dispose) {
    if (!assets) return;
    // Walks a copy, so the loop stays valid even if a removal leads to the caller's vector being
    // changed.
    const std::vector<AssetPtr> copy = *assets;
    for (const auto& a : copy) RemoveAsset(a, dispose);
}

// ---- SingleAssetLoader ----

void SingleAssetLoader::Start() {
    // An asset already held, for example through an earlier Load, is kept and not requested again.
    if (mAsset) return;
    SetEnabled(false);
    if (!mAssetName.empty()) Begin(mAssetName, async);
}

void SingleAssetLoader::Begin(const std::string& assetName, bool asyncLoad) {
    // The previous asset is let go even when the new name is empty, so Load("") acts as a plain
    // release and leaves mAssetName as it was.
    Dispose();
    if (assetName.empty()) return;
    // Must be set before the request, because OnAssetAdd accepts only an asset whose name equals
    // mAssetName.
    mAssetName = assetName;
    if (asyncLoad)
        AssetManager::LoadAssetAsync(assetName, self());
    else
        AssetManager::LoadAsset(assetName, self());
}

void SingleAssetLoader::Load(const std::string& assetName) { Begin(assetName, false); }
void SingleAssetLoader::LoadAsync(const std::string& assetName) { Begin(assetName, true); }

void SingleAssetLoader::OnAssetAdd(Asset* asset) {
    // The first match wins. After Load("a") and then Load("b"), a late add of "a" fails the name
    // test and is ignored.
    if (!mAsset && asset && asset->name() == mAssetName) mAsset = Shared(asset);
}

void SingleAssetLoader::Dispose() {
    // The member is emptied before the removal, so Contains and the getters already see no asset
    // while RemoveLoader runs. The local keeps the asset alive until then.
    AssetPtr held = std::move(mAsset);
    mAsset = nullptr;
    RemoveAsset(held, false);
}

Ref<torvex::Object> SingleAssetLoader::GetAsset(const std::string& typeName) {
    // Gives null until the asset is held and done, so callers may ask at any time; the other
    // overloads follow the same rule.
    return Ready() ? mAsset->GetAsset(typeName) : nullptr;
}
Ref<torvex::Object> SingleAssetLoader::GetAsset(const corelib::Type* type) {
    return Ready() ? mAsset->GetAsset(type) : nullptr;
}
Ref<torvex::Object> SingleAssetLoader::GetAsset(const std::string& resName, const std::string& typeName) {
    return Ready() ? mAsset->GetAsset(resName, typeName) : nullptr;
}
Ref<torvex::Object> SingleAssetLoader::GetAsset(const std::string& resName, const corelib::Type* type) {
    return Ready() ? mAsset->GetAsset(resName, type) : nullptr;
}

// ---- MultiAssetLoader ----

void MultiAssetLoader::Start() {
    if (mAssetNames && !mAssets) Begin(*mAssetNames, async);
}

void MultiAssetLoader::Begin(const std::vector<std::optional<std::string>>& assetNames, bool asyncLoad) {
    const std::vector<std::optional<std::string>> given = assetNames;  // may alias mAssetNames
    Dispose();
    std::vector<std::optional<std::string>> names;
    // Blank names are dropped and later indices move up: {"a", "", "b"} becomes {"a", "b"}, so
    // GetAsset(1, ...) refers to "b".
    for (const auto& n : given)
        if (n && !n->empty()) names.push_back(n);
    if (names.empty()) return;
    mAssetNames = names;
    // One empty slot per name, in the same order. The slots must exist before the first request,
    // since OnAssetAdd fills them by index.
    mAssets = std::vector<AssetPtr>(names.size());
    // Loops over the local list, which stays intact even if a callback during loading disposes
    // this loader or starts another load.
    for (const auto& n : names) {
        if (asyncLoad)
            AssetManager::LoadAssetAsync(*n, self());
        else
            AssetManager::LoadAsset(*n, self());
    }
}

void MultiAssetLoader::LoadAsync(const std::vector<std::optional<std::string>>& assetNames) {
    Begin(assetNames, true);
}
void MultiAssetLoader::Load(const std::vector<std::optional<std::string>>& assetNames) { Begin(assetNames, false); }

void MultiAssetLoader::OnAssetAdd(Asset* asset) {
    if (!mAssets || !mAssetNames || !asset) return;
    // A name given twice has a slot of its own for each occurrence: each filled with the asset.
    bool filled = false;
    for (std::size_t i = 0; i < mAssets->size() && i < mAssetNames->size(); ++i) {
        // With names {"a", "b", "a"}, a single add of "a" fills slots 0 and 2. Slots already
        // filled are left alone.
        if (!(*mAssets)[i] && (*mAssetNames)[i] == asset->name()) {
            (*mAssets)[i] = Shared(asset);
            filled = true;
        }
    }
    (void)filled;
}

bool MultiAssetLoader::Contains(Asset* asset) {
    if (!mAssets) return false;
    return std::any_of(mAssets->begin(), mAssets->end(), [asset](const AssetPtr& a) { return a.get() == asset; });
}

void MultiAssetLoader::Dispose() {
    // The names go too, so a later Start has nothing to load until Load or LoadAsync supplies a
    // new list.
    mAssetNames.reset();
    std::optional<std::vector<AssetPtr>> held = std::move(mAssets);
    // A moved-from optional still counts as holding a value, so the reset is what makes mAssets
    // read as absent.
    mAssets.reset();
    if (!held) return;
    // One removal per distinct asset.
    std::vector<AssetPtr> distinct;
    for (const auto& a : *held)
        if (a && std::find(distinct.begin(), distinct.end(), a) == distinct.end()) distinct.push_back(a);
    // mDisposeRes decides whether the assets are also disposed or this loader is merely taken off
    // them.
    RemoveAsset(&distinct, mDisposeRes);
}

bool MultiAssetLoader::doneAndProcess(float& process) const {
    // With nothing to load the result is done, yet progress stays at 0.
    if (!mAssets || mAssets->empty()) {
        process = 0.0f;
        return true;
    }
    bool done = true;
    float sum = 0.0f;
    for (const auto& a : *mAssets) {
        if (!a) {
            done = false;
            continue;
        }
        sum += a->process();
        if (!a->isDone()) done = false;
    }
    // Empty slots count as 0 in the average. Three slots at 1.0, 0.5 and empty give 1.5 / 3 = 0.5,
    // and the result is not done.
    process = sum / static_cast<float>(mAssets->size());
    return done;
}

float MultiAssetLoader::process() const {
    float p = 0.0f;
    doneAndProcess(p);
    return p;
}

bool MultiAssetLoader::isDone() const {
    if (!mAssets) return true;
    return std::all_of(mAssets->begin(), mAssets->end(), [](const AssetPtr& a) { return !a || a->isDone(); });
}

Ref<torvex::Object> MultiAssetLoader::GetAsset(int index, const corelib::Type* type) {
    if (!type || !mAssets || index < 0 || static_cast<std::size_t>(index) >= mAssets->size()) return nullptr;
    const AssetPtr& a = (*mAssets)[static_cast<std::size_t>(index)];
    if (!a || !a->isDone()) return nullptr;
    return a->GetAsset(type);
}

Ref<torvex::Object> MultiAssetLoader::GetAsset(int index, const std::string& typeName) {
    // If the type lookup yields null, the overload above returns null.
    return GetAsset(index, util::TypeUtil::GetType(typeName, false));
}

// ---- AssetHolder ----

std::shared_ptr<IAssetLoader> AssetHolder::self() { return AsHolder(this); }

// mRes is not among the registered fields, so it is carried over here. mAsset is not copied here:
// each copy obtains its own through CheckHolder, which also registers it as a loader.
void AssetHolder::CopyFieldsFrom(const torvex::Component& source, const torvex::CloneMap& map) {
    torvex::ScriptComponent::CopyFieldsFrom(source, map);
    if (const auto* src = dynamic_cast<const AssetHolder*>(&source)) {
        // The source object stays the loaded template, not its counterpart in the copy.
        mAssetName = src->mAssetName;
        mRes = src->mRes;
    }
}

void AssetHolder::CheckHolder() {
    // A holder with a positive instance ID only records the name and source object; holding the
    // asset is left to those with an ID of zero or below.
    if (!torvex::Alive(mRes) || mRes.Get() == this || GetInstanceID() > 0 || mAssetName.empty()) return;
    if (mAsset) {
        AssetPtr old = std::move(mAsset);
        mAsset = nullptr;
        // The old asset is released before the lookup, so a failed lookup leaves the holder with
        // no asset.
        old->RemoveLoader(self());
    }
    AssetPtr asset = AssetManager::GetAsset(mAssetName);
    if (!asset) return;
    if (asset->res().Get() != mRes.Get()) {
        // The source may be the asset's main object or one found in it by name and type. If
        // neither is the very same object, the asset of that name is not its origin and is not
        // held.
        if (asset->GetAsset(mRes->name(), mRes->GetType()).Get() != mRes.Get()) return;
    }
    // Set before AddLoader, so Contains already answers true if asked during that call.
    mAsset = asset;
    asset->AddLoader(self());
}

void AssetHolder::SetAsset(const std::string& assetName, Ref<torvex::Object> res) {
    mAssetName = assetName;
    mRes = std::move(res);
    CheckHolder();
}

void AssetHolder::SetAssetHolder(const Ref<torvex::SceneObject>& res, const std::string& assetName) {
    // Objects with a negative instance ID are not stamped.
    if (!torvex::Alive(res) || res->GetInstanceID() < 0) return;
    auto stamp = [&](AssetHolder* h) {
        h->mAssetName = assetName;
        h->mRes = Ref<torvex::Object>(res.Get());
        h->CheckHolder();
    };
    stamp(res->GetOrAddComponent<AssetHolder>().Get());
    // Holders found among the children get the same root object and name as the root's own holder,
    // not their own scene object.
    for (AssetHolder* h : util::TorvexExtend::GetComponentsInAllChild<AssetHolder>(res.Get(), false)) stamp(h);
}

void AssetHolder::OnDestroy() {
    // Must come before mAsset is cleared, as the asset is needed to take this holder off its list.
    if (mAsset) mAsset->RemoveLoader(self());
    mAsset = nullptr;
    mRes = nullptr;
}

// ---- AssetStock ----

Ref<torvex::Object> AssetStock::GetAsset(const std::string& assetName, const corelib::Type* type) const {
    for (const auto& r : refs) {
        if (!torvex::Alive(r) || r->name() != assetName) continue;
        // A null type accepts the first live entry of that name. An entry with the right name but
        // an unfit type does not end the search, so a later one can still match.
        if (!type || type->IsAssignableFrom(r->GetType())) return r;
    }
    return nullptr;
}

const corelib::Type& AssetLoader::StaticType() {
    // The function-local static registers the type once, on the first call; later calls return the
    // same reference.
    static const corelib::Type& t = corelib::Type::Register<AssetLoader>("AssetLoader", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Done();
    return t;
}

const corelib::Type& SingleAssetLoader::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<SingleAssetLoader>("SingleAssetLoader", "Vask")
                                        .Base<AssetLoader>()
                                        .Field("mAssetName", &SingleAssetLoader::mAssetName)
                                        .Field("async", &SingleAssetLoader::async)
                                        .Done();
    return t;
}

const corelib::Type& MultiAssetLoader::StaticType() {
    // Only the request settings are registered as fields; the loaded assets in mAssets are
    // run-time state.
    static const corelib::Type& t = corelib::Type::Register<MultiAssetLoader>("MultiAssetLoader", "Vask")
                                        .Base<AssetLoader>()
                                        .Field("mAssetNames", &MultiAssetLoader::mAssetNames)
                                        .Field("async", &MultiAssetLoader::async)
                                        .Field("mDisposeRes", &MultiAssetLoader::mDisposeRes)
                                        .Done();
    return t;
}

const corelib::Type& AssetHolder::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<AssetHolder>("AssetHolder", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mAssetName", &AssetHolder::mAssetName)
                                        .Done();
    return t;
}

const corelib::Type& AssetStock::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<AssetStock>("AssetStock", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("refs", &AssetStock::refs)
                                        .Done();
    return t;
}

}  // namespace vask
