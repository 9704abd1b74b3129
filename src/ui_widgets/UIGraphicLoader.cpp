#include "ui_widgets/UIGraphicLoader.h"

#include <algorithm>
#include <vector>

#include "assets/IAssetApply.h"
#include "platform/corelib/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/assets/Mesh.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/Text.h"
#include "ui_widgets/UIAssetLoadAnim.h"
#include "ui_widgets/UIImage.h"

namespace vask {

using torvex::EngineLog;
using torvex::Ref;

namespace {
AssetPtr Shared(Asset* asset) { return std::static_pointer_cast<Asset>(asset->shared_from_this()); }
}  // namespace

const corelib::Type& UIGraphicLoader::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIGraphicLoader>("UIGraphicLoader", "Vask")
                                        .Base<AssetLoader>()
                                        .Field("mAssetName", &UIGraphicLoader::mAssetName)
                                        .Field("mAssetType", &UIGraphicLoader::mAssetType)
                                        .Field("mMatName", &UIGraphicLoader::mMatName)
                                        .Field("async", &UIGraphicLoader::async)
                                        .Field("showDefault", &UIGraphicLoader::showDefault)
                                        .Field("showLoading", &UIGraphicLoader::showLoading)
                                        .Field("smoothly", &UIGraphicLoader::smoothly)
                                        .Done();
    return t;
}

UIGraphicLoader::UIGraphicLoader() {
    RegisterMethod(kAddLoadingAnim, [this] { AddLoadingAnim(); });
}

bool UIGraphicLoader::ValidGraphic(const torvex::Graphic* g) {
    if (!g) return false;
    return dynamic_cast<const torvex::RawImage*>(g) || dynamic_cast<const torvex::Image*>(g) ||
           dynamic_cast<const torvex::Text*>(g) || dynamic_cast<const IAssetApplySpecify*>(g);
}

std::string UIGraphicLoader::GetGraphicField(const torvex::Graphic* g) {
    if (!g) return {};
    if (auto* s = dynamic_cast<const IAssetApplySpecify*>(g)) return s->assetFieldName();
    if (dynamic_cast<const torvex::Image*>(g)) return AssetLink::FIELD_UI_IMAGE_SPRITE;
    if (dynamic_cast<const torvex::RawImage*>(g)) return AssetLink::FIELD_UI_IMAGE_TEXTURE;
    if (dynamic_cast<const torvex::Text*>(g)) return AssetLink::FIELD_UI_TEXT_FONT;
    return {};
}

void UIGraphicLoader::Awake() {
    // The per-frame step runs only while a fade needs it.
    SetEnabled(false);
    mTarget = sceneObject()->GetComponent<torvex::Graphic>();
    if (!mTarget) return;
    if (!mAssetName.empty()) Load(std::string(mAssetName));
    if (!mMatName.empty()) LoadMaterial(std::string(mMatName));
}

bool UIGraphicLoader::NoTarget() {
    if (torvex::Alive(mTarget)) return false;
    mTarget = sceneObject() ? sceneObject()->GetComponent<torvex::Graphic>() : nullptr;
    if (mTarget) return false;
    EngineLog::Warning("no Graphic in the UIGraphicLoader[" + ToString() + "]", this);
    return true;
}

void UIGraphicLoader::Begin(const std::string& name) {
    if (async) AssetManager::LoadAssetAsync(name, self());
    else AssetManager::LoadAsset(name, self());
}

void UIGraphicLoader::Load(const std::string& assetName) {
    if (NoTarget()) return;
    const std::string name = assetName;  // may be mAssetName, which DisposeAsset empties
    if (!mAsset || mAsset->name() != name) DisposeAsset();
    if (name.empty()) return;
    mAssetName = name;
    // The next apply writes whatever the field holds.
    mRes = AssetLink::FORCE_APPLY_FROM();
    Begin(name);
}

void UIGraphicLoader::LoadMaterial(const std::string& matName) {
    if (NoTarget()) return;
    const std::string name = matName;
    if (!mMatAsset || mMatAsset->name() != name) {
        AssetPtr held = std::move(mMatAsset);
        mMatAsset = nullptr;
        RemoveAsset(held, false);
        SetMaterial();
        mMatName.clear();
    }
    if (name.empty()) return;
    mMatName = name;
    Begin(name);
}

void UIGraphicLoader::DisposeAsset() {
    AssetPtr held = std::move(mAsset);
    mAsset = nullptr;
    RemoveAsset(held, false);
    if (torvex::Graphic* g = mTarget.Get(); torvex::Alive(g)) {
        if (!smoothly) {
            SetAsset();
        } else if (sceneObject()->activeInHierarchy() && torvex::Alive(g->mainTexture())) {
            // The per-frame step fades the old asset out, then applies.
            if (mFadeValue <= 0.0f) mFadeValue = 1.0f;
            SetEnabled(true);
        } else {
            mFadeValue = 0.0f;
        }
    }
    mAssetName.clear();
    UIAssetLoadAnim::Delete(sceneObject());
}

void UIGraphicLoader::DisposeMaterial() {
    AssetPtr held = std::move(mMatAsset);
    mMatAsset = nullptr;
    RemoveAsset(held, false);
    SetMaterial();
    mMatName.clear();
}

void UIGraphicLoader::Dispose() {
    DisposeAsset();
    DisposeMaterial();
}

void UIGraphicLoader::SetAsset() {
    torvex::Graphic* g = mTarget.Get();
    if (!torvex::Alive(g)) return;
    const std::string field = GetGraphicField(g);
    if (field.empty()) {
        if (dynamic_cast<IAssetApplySpecify*>(g))
            EngineLog::Warning(g->ToString() + ".assetFieldName is null or empty", this);
        else
            EngineLog::Warning("UIGraphicLoader need Graphic is RawImage, Image, Text or IAssetApplySpecify, not " +
                                   g->ToString(),
                               this);
        return;
    }
    Ref<torvex::Object> value = AssetLink::GetAssetByTypeId(mAsset, mAssetType);
    if (!value && showDefault && mAssetType == AssetLink::ASSET_TYPE_TEXTURE)
        value = Ref<torvex::Object>(AssetManager::defaultTexture());
    AssetLink::ApplyAsset(g, field, mRes, value);
}

Ref<torvex::Material> UIGraphicLoader::material() const {
    return mMatAsset && mMatAsset->isDone() ? mMatAsset->material() : nullptr;
}

void UIGraphicLoader::SetMaterial() {
    torvex::Graphic* g = mTarget.Get();
    if (!torvex::Alive(g)) return;
    try {
        if (Ref<torvex::Material> m = material(); torvex::Alive(m)) {
            g->SetMaterial(m);
        } else if (Ref<torvex::Material> cur = OwnMaterial(*g); torvex::Alive(cur) && cur->name() == mMatName) {
            // A material of another name, set by other code, stays.
            g->SetMaterial(nullptr);
        }
    } catch (const corelib::NotImplementedException&) {
    }
}

Ref<torvex::Texture> UIGraphicLoader::texture() const {
    if (!Ready()) return nullptr;
    if (Ref<torvex::Texture> t = mAsset->texture(); torvex::Alive(t)) return t;
    return showDefault ? AssetManager::defaultTexture() : nullptr;
}

bool UIGraphicLoader::isSuccess() const { return Ready() && torvex::Alive(mAsset->texture()); }

void UIGraphicLoader::OnAssetAdd(Asset* asset) {
    if (!asset) return;
    if (asset->name() == mAssetName) {
        mAsset = Shared(asset);
        if (showLoading && !asset->isDone()) {
            CancelInvoke(kAddLoadingAnim);
            if (torvex::Alive(mTarget)) Invoke(kAddLoadingAnim, ANIM_WAIT_TIME);
        }
    }
    if (asset->name() == mMatName) mMatAsset = Shared(asset);
}

void UIGraphicLoader::AddLoadingAnim() {
    if (!showLoading || !mAsset || mAsset->isDone()) return;
    UIAssetLoadAnim::Creat(mTarget.Get(), std::static_pointer_cast<IProgress>(mAsset), true);
}

void UIGraphicLoader::OnAssetComplete(Asset* asset) {
    // Held for the report: an apply or a listener may destroy the object.
    auto keep = weak_from_this().lock();
    if (asset && asset == mAsset.get()) {
        CancelInvoke(kAddLoadingAnim);
        if (smoothly && torvex::Alive(mTarget)) SetEnabled(true);
        SetAsset();
    } else if (asset && asset == mMatAsset.get()) {
        SetMaterial();
    }
    AssetLoader::OnAssetComplete(asset);
}

bool UIGraphicLoader::Contains(Asset* asset) {
    return asset && (asset == mAsset.get() || asset == mMatAsset.get());
}

void UIGraphicLoader::Update() {
    torvex::Graphic* g = mTarget.Get();
    if (!torvex::Alive(g)) {
        SetEnabled(false);
        return;
    }
    const float dt = torvex::Time::unscaledDeltaTime();
    if (torvex::Alive(texture())) {
        if (mFadeValue < 1.0f) {
            mFadeValue += kFadeInSpeed * dt;
        } else {
            mFadeValue = 1.0f;
            SetEnabled(false);
        }
    } else if (mFadeValue > 0.0f) {
        mFadeValue -= kFadeOutSpeed * dt;
    } else {
        mFadeValue = 0.0f;
        SetEnabled(false);
        SetAsset();
    }
    if (torvex::Alive(g)) g->SetVerticesDirty();
}

void UIGraphicLoader::ModifyMesh(torvex::MeshBuilder& vh) {
    if (!enabled() || mFadeValue >= 1.0f) return;
    const float f = std::max(mFadeValue, 0.0f);
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        torvex::UiVertex v = vh.PopulateUIVertex(i);
        // Truncated toward zero.
        v.color.a = static_cast<uint8_t>(static_cast<float>(v.color.a) * f);
        vh.SetUIVertex(v, i);
    }
}

void UIGraphicLoader::ModifyMesh(torvex::Mesh& mesh) {
    if (!enabled() || mFadeValue >= 1.0f) return;
    torvex::MeshBuilder vh;
    const auto& pos = mesh.vertices();
    const auto& cols = mesh.colors();
    const auto& uv = mesh.uv();
    for (std::size_t i = 0; i < pos.size(); ++i)
        vh.AddVert(pos[i], i < cols.size() ? cols[i] : torvex::Rgba8(255, 255, 255, 255),
                   i < uv.size() ? uv[i] : torvex::Vec2{});
    const auto& tris = mesh.triangles();
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) vh.AddTriangle(tris[i], tris[i + 1], tris[i + 2]);
    ModifyMesh(vh);
    vh.FillMesh(mesh);
}

// ---- GrapchicAssetExtend ----

namespace {
// The object's loader, passing over one whose destruction is pending: it would drop a load at
// the end of the frame, so a new one takes it.
Ref<UIGraphicLoader> LiveLoaderOf(torvex::Graphic* g) {
    std::vector<Ref<UIGraphicLoader>> loaders;
    g->sceneObject()->GetComponents<UIGraphicLoader>(loaders);
    for (const Ref<UIGraphicLoader>& l : loaders)
        if (torvex::Alive(l) && !l->IsDestroyPending()) return l;
    return {};
}
Ref<UIGraphicLoader> LoaderOf(torvex::Graphic* g) {
    Ref<UIGraphicLoader> loader = LiveLoaderOf(g);
    return loader ? loader : g->sceneObject()->AddComponent<UIGraphicLoader>();
}
bool Usable(torvex::Graphic* g, const std::string& name) { return torvex::Alive(g) && !name.empty(); }
Ref<UIGraphicLoader> LoadMat(torvex::Graphic* g, const std::string& name, bool asyncLoad) {
    if (!Usable(g, name)) return {};
    Ref<UIGraphicLoader> loader = LoaderOf(g);
    const bool was = loader->async;
    loader->async = asyncLoad;
    loader->LoadMaterial(name);
    if (torvex::Alive(loader)) loader->async = was;
    return loader;
}
}  // namespace

Ref<UIGraphicLoader> GrapchicAssetExtend::LoadAsync(torvex::Graphic* g, const std::string& assetName,
                                                    bool showDefault, bool showLoading, bool smoothly) {
    if (!Usable(g, assetName) || !UIGraphicLoader::ValidGraphic(g)) return {};
    Ref<UIGraphicLoader> loader = LoaderOf(g);
    loader->showDefault = showDefault;
    loader->showLoading = showLoading;
    loader->smoothly = smoothly;
    loader->async = true;
    loader->Load(assetName);
    return loader;
}

Ref<UIGraphicLoader> GrapchicAssetExtend::LoadSync(torvex::Graphic* g, const std::string& assetName,
                                                   bool showDefault) {
    if (!Usable(g, assetName) || !UIGraphicLoader::ValidGraphic(g)) return {};
    Ref<UIGraphicLoader> loader = LoaderOf(g);
    loader->showDefault = showDefault;
    loader->async = false;
    loader->Load(assetName);
    return loader;
}

Ref<UIGraphicLoader> GrapchicAssetExtend::LoadMatAsync(torvex::Graphic* g, const std::string& assetName) {
    return LoadMat(g, assetName, true);
}

Ref<UIGraphicLoader> GrapchicAssetExtend::LoadMatSync(torvex::Graphic* g, const std::string& assetName) {
    return LoadMat(g, assetName, false);
}

void GrapchicAssetExtend::UnLoad(torvex::Graphic* g) {
    if (!torvex::Alive(g)) return;
    Ref<UIGraphicLoader> loader = LiveLoaderOf(g);
    if (loader && loader->target() == g) loader->Dispose();
}

}  // namespace vask
