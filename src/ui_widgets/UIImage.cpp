#include "ui_widgets/UIImage.h"

#include "assets/AssetLink.h"
#include "assets/PackTexture.h"

namespace vask {

using torvex::Ref;

const corelib::Type& UIImage::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIImage>("UIImage", "Vask")
                                        .Base<torvex::Image>()
                                        .Field("mAtlas", &UIImage::mAtlas)
                                        .Field("mSpriteName", &UIImage::mSpriteName)
                                        .Field("mPackable", &UIImage::mPackable)
                                        .Done();
    return t;
}

Ref<torvex::Material> OwnMaterial(const torvex::Graphic& g) {
    Ref<torvex::Material> m = g.material();
    if (m.Get() == torvex::Graphic::defaultGraphicMaterial().Get()) return {};
    return m;
}

bool IsExpectedOld(const Ref<torvex::Object>& from, const torvex::Object* current) {
    return from == AssetLink::FORCE_APPLY_FROM() || from.Get() == current;
}

bool SwapAtlas(IAtlasHolder& g, Ref<UIAtlas>& slot, const Ref<UIAtlas>& value, bool enabled) {
    if (value.Get() == slot.Get()) return false;
    if (UIAtlas* old = slot.Get()) old->UnRegister(&g);
    slot = value;
    if (UIAtlas* a = slot.Get(); a && enabled) a->Register(&g);
    return true;
}

void ApplyGraphicMaterial(torvex::Graphic& g, Ref<torvex::Object>& from, const Ref<torvex::Object>& to) {
    Ref<torvex::Material> current = OwnMaterial(g);
    if (IsExpectedOld(from, current.Get())) {
        g.SetMaterial(to.As<torvex::Material>());
        from = Ref<torvex::Object>(OwnMaterial(g));
    }
}

void UIImage::SetAtlas(const Ref<UIAtlas>& value) {
    if (!SwapAtlas(*this, mAtlas, value, isActiveAndEnabled())) return;
    UpdateAtlasSprite();
}

void UIImage::SetSpriteName(const std::string& value) {
    if (value == mSpriteName) return;
    mSpriteName = value;
    UpdateAtlasSprite();
}

void UIImage::SetPackable(bool value) {
    if (value == mPackable) return;
    mPackable = value;
    if (value) PackTexture::Add(this);
    else PackTexture::Remove(this);
}

Ref<torvex::Texture> UIImage::mainTexture() const {
    if (mPack.Draws(mPackable)) return mPack.texture;
    return Image::mainTexture();
}

void UIImage::UpdateAtlasSprite() {
    UIAtlas* a = mAtlas.Get();
    if (!a) return;
    SetSprite(a->GetSprite(mSpriteName));
}

void UIImage::OnPackTexture(const Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) {
    if (!mPack.Set(tex, m2d)) return;
    SetVerticesDirty();
    SetMaterialDirty();
}

bool UIImage::OnApplyAsset(const std::string& field, Ref<torvex::Object>& from, const Ref<torvex::Object>& to) {
    return ApplyAtlasAsset(*this, field, from, to);
}

void UIImage::SetAllDirty() {
    Image::SetAllDirty();
    if (!torvex::Alive(sprite())) UpdateAtlasSprite();
    // A disabled image stays out of the packer (disabling removed it).
    if (mPackable && isActiveAndEnabled()) PackTexture::Add(this);
}

void UIImage::OnEnable() {
    UpdateAtlasSprite();
    if (mPackable) PackTexture::Add(this);
    Image::OnEnable();
    if (UIAtlas* a = mAtlas.Get()) a->Register(this);
}

void UIImage::OnDisable() {
    Image::OnDisable();
    if (mPackable) PackTexture::Remove(this);
    if (UIAtlas* a = mAtlas.Get()) a->UnRegister(this);
}

void UIImage::OnPopulateMesh(torvex::MeshBuilder& vh) {
    Image::OnPopulateMesh(vh);
    if (mPack.Draws(mPackable)) RemapUv0(vh, mPack.matrix);
}

}  // namespace vask
