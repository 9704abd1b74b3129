#pragma once
// The loading spinner: eight dots on a circle whose brightness runs round once per second of
// real time, over an optional dark mask, on a hidden child "asset_loader_anim" of the graphic it
// covers. It fades in while its progress source is not done, fades out once it is, and then
// destroys its own object. The dot geometry is built once per process and the dot colours once
// per frame, shared by every spinner (main thread only; ResetStatic for a new run).

#include <vector>

#include "core/IProgress.h"
#include "platform/engine/Object.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/ui/CanvasRenderer.h"
#include "platform/engine/ui/Graphic.h"

namespace torvex {
class SceneObject;
}  // namespace torvex

namespace vask {

class UIAssetLoadAnim : public torvex::MaskableGraphic {
public:
    static constexpr const char* kObjectName = "asset_loader_anim";
    static constexpr float kFadeSpeed = 5.0f;
    static constexpr float kRadius = 18.0f;
    static constexpr float kDotHalf = 8.0f;

    static inline torvex::Color colorFrom{1.0f, 1.0f, 1.0f, 0.8f};
    static inline torvex::Color colorTo{1.0f, 1.0f, 1.0f, 0.2f};
    static inline torvex::Color colorBg{0.0f, 0.0f, 0.0f, 0.33f};
    static inline int dotNum = 8;

    UIAssetLoadAnim() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The spinner of `obj` (made on a new hidden child when it has none) following `progress`;
    // none for an absent object or an absent or finished progress source.
    static UIAssetLoadAnim* Creat(torvex::SceneObject* obj, const std::shared_ptr<IProgress>& progress,
                                  bool showMask);
    // The same over a graphic; the spinner takes the graphic's size.
    static UIAssetLoadAnim* Creat(torvex::Graphic* graphic, const std::shared_ptr<IProgress>& progress,
                                  bool showMask);
    // Destroys the object of the spinner made for `obj` (its direct child), when there is one.
    static void Delete(torvex::SceneObject* obj);
    // The spinner on a direct child of `obj`, or none.
    static UIAssetLoadAnim* Find(const torvex::SceneObject* obj);

    // Empties the shared dot geometry and colours (the next build makes them again).
    static void ResetStatic();
    static const std::vector<torvex::Vec3>& sharedVerts() noexcept { return _Verts; }
    static const std::vector<torvex::Color>& sharedColors() noexcept { return _Cols; }

    bool showMask = true;
    float alpha() const noexcept { return mAplha; }
    const std::weak_ptr<IProgress>& loader() const noexcept { return mLoader; }

    torvex::Ref<torvex::Material> material() const override;
    void SetMaterial(torvex::Ref<torvex::Material>) override {}
    torvex::Ref<torvex::Texture> mainTexture() const override;

    void Update() override;
    void SetRenderAlpha();

protected:
    void OnPopulateMesh(torvex::MeshBuilder& vh) override;

private:
    // The progress source, when it is still there (a destroyed engine object counts as gone).
    std::shared_ptr<IProgress> Source() const;
    static void UpdateShared();

    static inline int64_t _LastFrame = -1;
    static inline std::vector<torvex::Vec3> _Verts;
    static inline std::vector<torvex::Color> _Cols;
    static constexpr torvex::Vec2 _BgUV[4] = {{0.4375f, 0.5625f}, {0.4375f, 0.4375f}, {0.5625f, 0.4375f},
                                              {0.5625f, 0.5625f}};
    static constexpr torvex::Vec2 _UV[4] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};

    std::weak_ptr<IProgress> mLoader;
    float mAplha = 0.0f;
    torvex::Ref<torvex::CanvasRenderer> mRenerer;
    bool mRendererLooked = false;
};

}  // namespace vask
