/*
 * Loads one named asset for the sprite holder on the same scene object and reports to that holder.
 * The start step, SetAbName and the static loaders meet in Begin, which lets go of an asset with
 * another name, writes the name and asks AssetManager. OnAssetAdd then keeps the asset whose name
 * equals mAssetName, and OnAssetComplete hands it to the holder once it is done. The name is the
 * key between request and delivery, so it has to be written before the request.
 */
#include "ui_widgets/UISpriteLoader.h"

#include "assets/AssetManager.h"
#include "platform/engine/SceneObject.h"

namespace vask {

using torvex::Ref;

const corelib::Type& UISpriteLoader::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UISpriteLoader>("UISpriteLoader", "Vask")
                                        .Base<AssetLoader>()
                                        .Field("mAssetName", &UISpriteLoader::mAssetName)
                                        .Field("isParallel", &UISpriteLoader::isParallel)
                                        .Field("immediate", &UISpriteLoader::immediate)
                                        .Field("loadDefault", &UISpriteLoader::loadDefault)
                                        .Done();
    return t;
}

ISpriteHolder* FindSpriteHolder(const torvex::SceneObject* obj) {
    if (!obj) return nullptr;
    for (torvex::Component* c : obj->components())
        if (auto* h = dynamic_cast<ISpriteHolder*>(c); h && torvex::Alive(Ref<torvex::Component>(c))) return h;
    return nullptr;
}

ISpriteHolder* UISpriteLoader::holder() const {
    torvex::Component* c = mHolderCmp.Get();
    return c ? dynamic_cast<ISpriteHolder*>(c) : nullptr;
}

void UISpriteLoader::SetHolder(ISpriteHolder* h) {
    mHolderCmp = Ref<torvex::Component>(dynamic_cast<torvex::Component*>(h));
}

void UISpriteLoader::Awake() { SetHolder(FindSpriteHolder(sceneObject())); }

void UISpriteLoader::StartStep() {
    // Awake may have run before a holder existed on the object, so the search is repeated here.
    if (!holder()) SetHolder(FindSpriteHolder(sceneObject()));
    if (!holder() || mAssetName.empty()) return;
    if (immediate) LoadImmediate(mAssetName);
    else Load(mAssetName);
}

void UISpriteLoader::SetAbName(const std::string& name) {
    if (name == mAssetName) return;
    mAssetName = name;
    StartStep();
}

// Unlike SetAbName this starts a load for an unchanged name too.
void UISpriteLoader::Reset(const std::string& assetName) {
    mAssetName = assetName;
    StartStep();
}

void UISpriteLoader::Begin(std::string assetName, bool sync) {
    // A copy: the name may be mAssetName itself, which Dispose empties.
    if (isTest) return;
    // Dispose also empties mAssetName, hence the second write below. An empty name ends after this
    // step, so loading it amounts to an unload.
    if (!mAsset || mAsset->name() != assetName) Dispose();
    if (assetName.empty()) return;
    mAssetName = assetName;
    AssetPtr asset = sync ? AssetManager::LoadAsset(assetName, self()) : AssetManager::LoadAssetAsync(assetName, self());
    // Reports right away: an asset that is already done reaches the holder within this call, a
    // pending one has to wait for the later report.
    OnAssetComplete(asset.get());
}

void UISpriteLoader::Load(const std::string& assetName) { Begin(assetName, false); }
void UISpriteLoader::LoadImmediate(const std::string& assetName) { Begin(assetName, true); }

void UISpriteLoader::Dispose() {
    mAssetName.clear();
    // The member is emptied before RemoveAsset runs, while the local pointer keeps the asset alive
    // through that call.
    AssetPtr held = std::move(mAsset);
    mAsset = nullptr;
    RemoveAsset(held, false);
}

void UISpriteLoader::OnAssetAdd(Asset* asset) {
    if (asset && asset->name() == mAssetName)
        mAsset = std::static_pointer_cast<Asset>(asset->shared_from_this());
}

void UISpriteLoader::OnAssetComplete(Asset* asset) {
    // Hold the loader for the report: the holder or the callback may destroy its object.
    auto keep = weak_from_this().lock();
    if (mAsset && mAsset->isDone())
        if (ISpriteHolder* h = holder()) h->UpdateAtlasSprite(mAsset);
    // keep preserves the memory, not the component, so its destruction is tested separately.
    if (!torvex::Alive(Ref<UISpriteLoader>(this))) return;
    SetEnabled(true);
    if (onAssetLoad) onAssetLoad(this);
    if (asset) AssetLoader::OnAssetComplete(asset);
}

bool UISpriteLoader::isSuccess() const {
    return mAsset && mAsset->isDone() && torvex::Alive(mAsset->res().As<torvex::SceneObject>());
}

Ref<UISpriteLoader> UISpriteLoader::Prepare(ISpriteHolder* h, const std::string& assetName) {
    auto* cmp = dynamic_cast<torvex::Component*>(h);
    if (assetName.empty() || !cmp || !torvex::Alive(Ref<torvex::Component>(cmp))) return {};
    Ref<UISpriteLoader> loader = cmp->sceneObject()->GetComponent<UISpriteLoader>();
    if (!loader) loader = cmp->sceneObject()->AddComponent<UISpriteLoader>();
    // AddComponent may have let Awake pick the first holder of the object; the caller's one takes
    // precedence.
    loader->SetHolder(h);
    loader->mAssetName = h->abName();
    return loader;
}

Ref<UISpriteLoader> UISpriteLoader::LoadAsync(ISpriteHolder* h, const std::string& assetName, bool loadDefault,
                                              bool isParallel) {
    Ref<UISpriteLoader> loader = Prepare(h, assetName);
    if (!loader) return {};
    // StartStep reads this flag, so a later SetAbName loads in the same way.
    loader->immediate = false;
    loader->loadDefault = loadDefault;
    loader->isParallel = isParallel;
    loader->Load(assetName);
    return loader;
}

Ref<UISpriteLoader> UISpriteLoader::LoadSync(ISpriteHolder* h, const std::string& assetName, bool loadDefault) {
    Ref<UISpriteLoader> loader = Prepare(h, assetName);
    if (!loader) return {};
    loader->immediate = true;
    loader->loadDefault = loadDefault;
    loader->isParallel = false;
    loader->LoadImmediate(assetName);
    return loader;
}

}  // namespace vask
