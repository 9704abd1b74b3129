#pragma once
// A mesh asset drawn inside the canvas with one texture. Its geometry update hands the mesh (or,
// while its texture is packed, a copy whose uv0 is remapped onto the page) straight to the
// canvas renderer: the graphic's colour and mesh modifiers do not apply. A mesh above 64000
// vertices is never packed. UIMeshModifier moves the four corners of its object's graphic.

#include <string>

#include "assets/IAssetApply.h"
#include "assets/IPackable.h"
#include "platform/engine/assets/Mesh.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/MeshModifier.h"
#include "ui_widgets/Packable.h"

namespace vask {

class UIGraphicLoader;

class UIMeshLite : public torvex::MaskableGraphic, public IAssetApplySpecify, public IAssetApply, public IPackable {
public:
    static constexpr const char* kTextureField = "mTex";
    static constexpr int kMaxPackVertices = 64000;

    UIMeshLite() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    torvex::Ref<torvex::Texture> texture() const override { return mTex; }
    void SetTexture(const torvex::Ref<torvex::Texture>& value);
    torvex::Ref<torvex::Mesh> mesh() const { return mMesh; }
    void SetMesh(const torvex::Ref<torvex::Mesh>& value);
    bool packable() const override { return mPackable; }
    void SetPackable(bool value);
    // The page while packed; else mTex; else the material's main texture; else none.
    torvex::Ref<torvex::Texture> mainTexture() const override;
    // anchorMax := anchorMin; size := the mesh bounds' width and height.
    void SetNativeSize() override;
    // (Re)makes the packed copy; refused (logged, unpacked) above 64000 vertices.
    void UpdatePackMesh();
    void OnPackTexture(const torvex::Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) override;
    torvex::Ref<torvex::Texture> packTexture() const { return mPack.texture; }
    torvex::Ref<torvex::Mesh> packMesh() const { return mPackMesh; }
    // Takes the loader's texture; a loader without one clears only a texture of its asset's name.
    void OnAssetChange(UIGraphicLoader& loader);

    std::string assetFieldName() const override { return kTextureField; }
    bool OnApplyAsset(const std::string& field, torvex::Ref<torvex::Object>& from,
                      const torvex::Ref<torvex::Object>& to) override;

    void OnEnable() override;
    void OnDisable() override;

protected:
    void UpdateGeometry() override;
    bool OnDestroyNow() override;

private:
    torvex::Ref<torvex::Texture> mTex;
    torvex::Ref<torvex::Mesh> mMesh;
    bool mPackable = false;
    PackState mPack;
    torvex::Ref<torvex::Mesh> mPackMesh;
};

class UIMeshModifier : public torvex::BaseMeshEffect {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The graphic of the same object, taken at creation.
    torvex::Ref<torvex::Graphic> g;

    torvex::Vec3 OffsetLeftButtom() const noexcept { return offsetLeftButtom; }
    torvex::Vec3 OffsetRightButtom() const noexcept { return offsetRightButtom; }
    torvex::Vec3 OffsetLeftTop() const noexcept { return offsetLeftTop; }
    torvex::Vec3 OffsetRightTop() const noexcept { return offsetRightTop; }
    // Each stores, then refreshes the graphic whole.
    void SetOffsetLeftButtom(torvex::Vec3 v);
    void SetOffsetRightButtom(torvex::Vec3 v);
    void SetOffsetLeftTop(torvex::Vec3 v);
    void SetOffsetRightTop(torvex::Vec3 v);
    // 0: left-bottom, 1: left-top, 2: right-top, any other: right-bottom.
    torvex::Vec3 GetOffsetVector(int i) const;

    // Every vertex moves by its offset, whether or not the component is enabled.
    void ModifyMesh(torvex::MeshBuilder& vh) override;
    using BaseMeshEffect::ModifyMesh;
    // Creation: takes the graphic and refreshes it.
    void OnCreated();
    void OnEnable() override;

private:
    void Refresh();
    torvex::Vec3 offsetLeftButtom{};
    torvex::Vec3 offsetRightButtom{};
    torvex::Vec3 offsetLeftTop{};
    torvex::Vec3 offsetRightTop{};
    bool created_ = false;
};

}  // namespace vask
