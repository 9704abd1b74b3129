/*
 * An image that names its sprite by bundle and sprite name and gets it through a UISpriteLoader on
 * the same object. Changing either name starts the loader; the UpdateAtlasSprite overloads then
 * pick the named sprite out of an asset or bundle and show it. With mPackable on, the image also
 * joins PackTexture, and OnPackTexture stores the page texture and matrix used for drawing in
 * place of the sprite's own texture. Enabling joins or restarts these steps, and disabling leaves
 * the packer.
 */
#include "ui_widgets/UISprite.h"

#include "assets/Asset.h"
#include "assets/PackTexture.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/AssetBundle.h"
#include "ui_widgets/UISpriteLoader.h"

namespace vask {

using torvex::Ref;

const corelib::Type& UISprite::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UISprite>("UISprite", "Vask")
                                        .Base<torvex::Image>()
                                        .Field("mSpriteName", &UISprite::mSpriteName)
                                        .Field("mPackable", &UISprite::mPackable)
                                        .Field("isSetNative", &UISprite::isSetNative)
                                        .Field("mAbName", &UISprite::mAbName)
                                        .Done();
    return t;
}

// The cast is unchecked: mSpriteLoader must hold nothing but a UISpriteLoader, as FindLoader and
// OnEnable ensure.
UISpriteLoader* UISprite::spriteLoader() const {
    return static_cast<UISpriteLoader*>(mSpriteLoader.Get());
}

UISpriteLoader* UISprite::FindLoader() {
    if (!spriteLoader())
        mSpriteLoader = Ref<torvex::Component>(sceneObject()->GetComponent<UISpriteLoader>().Get());
    return spriteLoader();
}

// Does nothing without a bundle name or loader. The name must be set before the step starts.
void UISprite::StartLoader() {
    UISpriteLoader* loader = FindLoader();
    if (mAbName.empty() || !loader) return;
    loader->SetAssetName(mAbName);
    loader->StartStep();
}

void UISprite::ClearSprite() {
    SetSprite(nullptr);
    SetOverrideSprite(nullptr);
    if (mPackable) PackTexture::Remove(this);
}

// An empty name starts no load and leaves the current sprite showing.
void UISprite::SetAbName(std::string value) {
    if (value == mAbName) return;
    mAbName = std::move(value);
    StartLoader();
}

// A new non-empty name keeps the old sprite on screen until the new one is delivered; only an
// empty name clears at once.
void UISprite::SetSpriteName(const std::string& value) {
    if (value == mSpriteName) return;
    mSpriteName = value;
    if (mSpriteName.empty()) ClearSprite();
    else StartLoader();
}

void UISprite::SetPackable(bool value) {
    if (value == mPackable) return;
    // Set before the packer is called, so an OnPackTexture arriving from then on is judged by the
    // new value.
    mPackable = value;
    // Turning packing off leaves the packer too, so the page space is released.
    if (value && torvex::Alive(sprite())) PackTexture::Add(this);
    else PackTexture::Remove(this);
}

// The colour waits in mColor until Update finds a live sprite; of several calls before that, the
// last wins.
void UISprite::SetCo(const torvex::Color& c) {
    mColor = c;
    isSetColor = true;
}

Ref<torvex::Texture> UISprite::mainTexture() const {
    // OnPopulateMesh makes the same test, so the page texture and the remapped coordinates are
    // used together or not at all.
    if (mPack.Draws(mPackable)) return mPack.texture;
    return Image::mainTexture();
}

void UISprite::OnPackTexture(const Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) {
    // An unchanged pair returns early and spares a rebuild.
    if (tex == mPack.texture && m2d == mPack.matrix) return;
    // Dropped by the packer while packing is wanted: the sprite goes too, and the next load
    // report brings it back. Turning packing off keeps it.
    if (!torvex::Alive(tex) && mPackable) SetSprite(nullptr);
    mPack.Set(tex, m2d);
    // The matrix affects the mesh and the texture affects the material, so both are marked.
    SetVerticesDirty();
    SetMaterialDirty();
}

void UISprite::UpdateAtlasSprite() { StartLoader(); }

void UISprite::TakeSprite(const Ref<torvex::Sprite>& s) {
    if (mSpriteName.empty()) ClearSprite();
    else UpdateSprite(s);
}

void UISprite::UpdateAtlasSprite(const std::shared_ptr<Asset>& asset) {
    if (!asset) return;
    TakeSprite(mSpriteName.empty() ? Ref<torvex::Sprite>() : asset->GetAsset<torvex::Sprite>(mSpriteName));
}

void UISprite::UpdateAtlasSprite(const Ref<torvex::AssetBundle>& bundle) {
    if (!torvex::Alive(bundle)) return;
    TakeSprite(mSpriteName.empty() ? Ref<torvex::Sprite>() : bundle->LoadAsset<torvex::Sprite>(mSpriteName));
}

// A sprite that was not found leaves the current one in place.
void UISprite::UpdateSprite(const Ref<torvex::Sprite>& s) {
    if (!torvex::Alive(s)) return;
    SetSprite(s);
    SetVerticesDirty();
    SetMaterialDirty();
    // Comes after SetSprite so that the size is that of the new sprite.
    if (isSetNative) SetNativeSize();
}

void UISprite::OnEnable() {
    // Creation: the loader of the scene object, added when there is none.
    if (!created_) {
        created_ = true;
        if (!FindLoader()) mSpriteLoader = Ref<torvex::Component>(sceneObject()->AddComponent<UISpriteLoader>().Get());
    }
    if (mAbName.empty()) {
        // Without a bundle name the sprite was not loaded by name here; it stays but is taken out
        // of the packer.
        if (mPackable && torvex::Alive(sprite())) PackTexture::Remove(this);
    } else if (mSpriteName.empty()) {
        ClearSprite();
    } else {
        StartLoader();
        if (mPackable) {
            // A sprite still held from before joins the packer at once, without waiting for the
            // load.
            if (torvex::Alive(sprite())) PackTexture::Add(this);
            else PackTexture::Remove(this);
        }
    }
    // The image widget's own enabling always runs (canvas, clipping, the whole refresh).
    Image::OnEnable();
}

void UISprite::OnDisable() {
    Image::OnDisable();
    if (mPackable) PackTexture::Remove(this);
}

void UISprite::Update() {
    if (isSetColor && torvex::Alive(sprite())) {
        isSetColor = false;
        SetColor(mColor);
    }
}

void UISprite::OnPopulateMesh(torvex::MeshBuilder& vh) {
    // The base builds the mesh first, because the remap rewrites the coordinates it produced.
    Image::OnPopulateMesh(vh);
    if (mPack.Draws(mPackable)) RemapUv0(vh, mPack.matrix);
}

}  // namespace vask
