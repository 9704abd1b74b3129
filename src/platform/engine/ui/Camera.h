#pragma once
// Cameras: a view of the scene along the transform's forward (+z) axis, orthographic or in
// perspective, onto a part of the screen. The main camera is the first enabled camera, in
// creation order, whose object carries the tag "MainCamera".

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

class RenderTexture;

class Camera : public Behaviour {
public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    Camera();
    ~Camera() override;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    // The main camera or nullptr.
    static Camera* main();
    // Enabled cameras on active objects, in creation order.
    static std::vector<Camera*> allCameras();
    static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

    int cullingMask() const noexcept { return cullingMask_; }
    void SetCullingMask(int m) noexcept { cullingMask_ = m; }
    // Drawing order: lower depth draws first.
    float depth() const noexcept { return depth_; }
    void SetDepth(float d) noexcept { depth_ = d; }
    bool orthographic() const noexcept { return orthographic_; }
    void SetOrthographic(bool on) noexcept { orthographic_ = on; }
    // Half the view's height in world units (orthographic).
    float orthographicSize() const noexcept { return orthoSize_; }
    void SetOrthographicSize(float s) noexcept { orthoSize_ = s; }
    // Vertical field of view in degrees (perspective).
    float fieldOfView() const noexcept { return fov_; }
    void SetFieldOfView(float f) noexcept { fov_ = f; }
    float nearClipPlane() const noexcept { return near_; }
    void SetNearClipPlane(float n) noexcept { near_ = n; }
    float farClipPlane() const noexcept { return far_; }
    void SetFarClipPlane(float f) noexcept { far_ = f; }
    Color backgroundColor() const noexcept { return background_; }
    void SetBackgroundColor(Color c) noexcept { background_ = c; }
    // The viewport in 0..1 of the target; pixelRect is it in the target's pixels.
    Rect rect() const noexcept { return viewport_; }
    void SetRect(const Rect& r) noexcept { viewport_ = r; }
    Rect pixelRect() const;
    float aspect() const;
    // The texture the camera draws into instead of the screen (none: the screen). Its size is
    // the camera's target size.
    Ref<RenderTexture> targetTexture() const;
    void SetTargetTexture(Ref<RenderTexture> t);
    int pixelWidth() const;
    int pixelHeight() const;

    // The render phase's work for cameras: each enabled camera, lowest depth first (creation
    // order for equal depths), gets its after-render occasion delivered to its object.
    static std::vector<Camera*> camerasByDepth();
    static void RenderAll();

    // Screen points are pixels from the bottom-left with z the distance along forward.
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    // Viewport points are 0..1 of the camera's rect.
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    // A ray from the near plane through the screen point; direction of length 1.
    void ScreenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const;

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

private:
    // Half extents of the view at distance d along forward.
    Vec2 HalfExtentsAt(float d) const;

    int cullingMask_ = -1;
    float depth_ = 0.0f;
    bool orthographic_ = false;
    float orthoSize_ = 5.0f;
    float fov_ = 60.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    Color background_{0.0f, 0.0f, 0.0f, 0.0f};
    Rect viewport_{0.0f, 0.0f, 1.0f, 1.0f};
    Ref<RenderTexture> target_;
};

}  // namespace torvex
