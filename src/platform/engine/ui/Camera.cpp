/*
 * Converts points between world, viewport and pixel space and keeps the list of live cameras that
 * the render phase walks. A world point goes into the transform's local space, is divided by the
 * view's half extents at its depth and is then mapped into pixelRect; the way back reverses these
 * steps, and a ray is built from two such reversed points. The constructor adds each camera to a
 * shared list of raw pointers and the destructor takes it out again. The first camera constructed
 * also installs the screen ray provider and the render callback.
 */
#include "platform/engine/ui/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/FrameServices.h"
#include "platform/engine/Player.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/engine/assets/RenderTexture.h"

namespace torvex {

namespace {
// Every live camera, in creation order.
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> list;
    return list;
}

bool CameraRay(const Component* camera, Vec2 screen, Vec3& origin, Vec3& direction) {
    auto* c = dynamic_cast<const Camera*>(camera);
    if (!c) return false;
    c->ScreenPointToRay(screen, origin, direction);
    return true;
}

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
}  // namespace

Camera::Camera() {
    static const bool installed = [] {
        SetScreenRayProvider(&CameraRay);
        FrameServices::Add(FramePhase::Render, "camera after-render", 10, &Camera::RenderAll);
        return true;
    }();
    (void)installed;
    Cameras().push_back(this);
}

Camera::~Camera() {
    auto& list = Cameras();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : Cameras())
        if (c->sceneObject() && c->isActiveAndEnabled()) out.push_back(c);
    return out;
}

Camera* Camera::main() {
    for (Camera* c : allCameras())
        if (c->CompareTag(kMainCameraTag)) return c;
    return nullptr;
}

Ref<RenderTexture> Camera::targetTexture() const { return target_; }
void Camera::SetTargetTexture(Ref<RenderTexture> t) { target_ = std::move(t); }

int Camera::pixelWidth() const { return Alive(target_) ? target_->width() : Screen::width(); }
int Camera::pixelHeight() const { return Alive(target_) ? target_->height() : Screen::height(); }

std::vector<Camera*> Camera::camerasByDepth() {
    std::vector<Camera*> list = allCameras();
    std::stable_sort(list.begin(), list.end(), [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
    return list;
}

void Camera::RenderAll() {
    // A handler may disable or destroy cameras during delivery, so the list holds Refs and each
    // camera is checked again just before its turn.
    std::vector<Ref<Camera>> list;
    for (Camera* c : camerasByDepth()) list.emplace_back(c);
    for (auto& c : list)
        if (Alive(c) && c->isActiveAndEnabled()) Player::DeliverPostRender(*c);
}

Rect Camera::pixelRect() const {
    float w = static_cast<float>(pixelWidth());
    float h = static_cast<float>(pixelHeight());
    return {viewport_.x * w, viewport_.y * h, viewport_.width * w, viewport_.height * h};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    // A rect without height counts as square, which avoids a division by zero.
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Vec2 Camera::HalfExtentsAt(float d) const {
    // In perspective the half height grows with distance: at 60 degrees and d = 10 it is 10 *
    // tan(30 degrees), about 5.77. An orthographic view ignores d.
    float halfH = orthographic_ ? orthoSize_ : d * std::tan(fov_ * 0.5f * kDegToRad);
    return {halfH * aspect(), halfH};
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    Vec3 local = transform()->InverseTransformPoint(world);
    Vec2 half = HalfExtentsAt(local.z);
    // In perspective the extents are zero at depth 0; such a point maps to the viewport's centre,
    // (0.5, 0.5), instead of dividing by zero.
    float nx = half.x != 0.0f ? local.x / half.x : 0.0f;
    float ny = half.y != 0.0f ? local.y / half.y : 0.0f;
    return {(nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f, local.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& vp) const {
    Vec2 half = HalfExtentsAt(vp.z);
    Vec3 local{(vp.x * 2.0f - 1.0f) * half.x, (vp.y * 2.0f - 1.0f) * half.y, vp.z};
    return transform()->TransformPoint(local);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    Vec3 vp = WorldToViewportPoint(world);
    Rect r = pixelRect();
    return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    Rect r = pixelRect();
    float vx = r.width != 0.0f ? (screen.x - r.x) / r.width : 0.0f;
    float vy = r.height != 0.0f ? (screen.y - r.y) / r.height : 0.0f;
    return ViewportToWorldPoint({vx, vy, screen.z});
}

void Camera::ScreenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const {
    origin = ScreenToWorldPoint({screen.x, screen.y, near_});
    // A second point one unit deeper gives the direction for both projections: parallel to forward
    // when orthographic, fanning out from the camera in perspective.
    Vec3 further = ScreenToWorldPoint({screen.x, screen.y, near_ + 1.0f});
    direction = (further - origin).Normalized();
}

void Camera::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    Behaviour::CopyFieldsFrom(source, map);
    // The cast is unchecked, so source must be a Camera.
    const auto& s = static_cast<const Camera&>(source);
    cullingMask_ = s.cullingMask_;
    depth_ = s.depth_;
    orthographic_ = s.orthographic_;
    orthoSize_ = s.orthoSize_;
    fov_ = s.fov_;
    near_ = s.near_;
    far_ = s.far_;
    background_ = s.background_;
    viewport_ = s.viewport_;
    target_ = map.Remap(s.target_);
}

}  // namespace torvex
