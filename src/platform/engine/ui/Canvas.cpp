/*
 * Fits root canvases in the screen modes to the screen or their camera's target, finds the canvas
 * above a transform, and works out whose sorting a nested canvas draws with. Changing the mode,
 * camera, plane distance, scale factor or parent refits at once, and a layout callback installed
 * by the first canvas refits them all on each run. Enabling or disabling a canvas makes the
 * graphics below it look for their canvas again. Canvases and graphics point at each other without
 * ownership, so a dying canvas leaves the shared list and tells its registered graphics to forget
 * it.
 */
#include "platform/engine/ui/Canvas.h"

#include <algorithm>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/FrameServices.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/SortingLayer.h"

namespace torvex {

namespace {
std::vector<Canvas*>& Canvases() {
    static std::vector<Canvas*> list;
    return list;
}

void InstallFitService() {
    static const bool installed =
        (FrameServices::Add(FramePhase::CanvasLayout, "canvas screen fit", -10, &Canvas::FitAllToScreen), true);
    (void)installed;
}

// The graphics below `root` re-find their canvas (after a canvas came or went).
void RefreshGraphicsBelow(Transform* root) {
    if (!root || !root->sceneObject()) return;
    for (auto& g : root->sceneObject()->GetComponentsInChildren<Graphic>()) g->OnCanvasHierarchyChanged();
}
}  // namespace

Canvas::Canvas() {
    InstallFitService();
    Canvases().push_back(this);
}

Canvas::~Canvas() {
    auto& list = Canvases();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    for (Graphic* g : graphics_) g->ForgetCanvas(this);
}

void Canvas::SetRenderMode(RenderMode m) {
    mode_ = m;
    FitToScreen();
}

Camera* Canvas::worldCamera() const { return camera_.Get(); }
void Canvas::SetWorldCamera(Camera* c) {
    camera_ = Ref<Camera>(c);
    FitToScreen();
}

void Canvas::SetPlaneDistance(float d) {
    planeDistance_ = d;
    FitToScreen();
}

void Canvas::SetScaleFactor(float f) {
    // The negated comparison rejects NaN as well as zero and negative factors.
    if (!(f > 0.0f)) throw corelib::ArgumentOutOfRangeException("scaleFactor", "the scale factor must be positive");
    scaleFactor_ = f;
    FitToScreen();
}

std::string Canvas::sortingLayerName() const { return SortingLayer::IDToName(sortingLayerId_); }
void Canvas::SetSortingLayerName(std::string_view name) { sortingLayerId_ = SortingLayer::NameToID(name); }

namespace {
// The canvas whose sorting this one draws with: itself when root or overriding.
const Canvas* SortingCanvas(const Canvas* c) {
    // Climbs until a canvas overrides sorting or has no enabled canvas above it. With C below B
    // below root A, C draws with A's values, or with B's if only B overrides.
    while (c && !c->overrideSorting()) {
        const Canvas* up = Canvas::NearestCanvas(c->transform()->parent());
        if (!up) break;
        c = up;
    }
    return c;
}
}  // namespace

int Canvas::renderSortingLayerID() const { return SortingCanvas(this)->sortingLayerId_; }
int Canvas::renderSortingOrder() const { return SortingCanvas(this)->sortingOrder_; }

Canvas* Canvas::NearestCanvas(const Transform* t) {
    for (; t; t = t->parent()) {
        SceneObject* o = t->sceneObject();
        if (!o) continue;
        // Disabled canvases are passed over, so the search goes on to the next one up.
        for (Component* c : o->components())
            if (auto* cv = dynamic_cast<Canvas*>(c); cv && cv->isActiveAndEnabled()) return cv;
    }
    return nullptr;
}

bool Canvas::isRootCanvas() const {
    Transform* p = transform() ? transform()->parent() : nullptr;
    return NearestCanvas(p) == nullptr;
}

Canvas* Canvas::rootCanvas() {
    Canvas* c = this;
    while (Canvas* up = NearestCanvas(c->transform()->parent())) c = up;
    return c;
}

void Canvas::RegisterGraphic(Graphic* g) {
    // A graphic that registers again keeps its single entry.
    if (std::find(graphics_.begin(), graphics_.end(), g) == graphics_.end()) graphics_.push_back(g);
}

void Canvas::UnregisterGraphic(Graphic* g) { graphics_.erase(std::remove(graphics_.begin(), graphics_.end(), g), graphics_.end()); }

void Canvas::FitToScreen() {
    if (!isActiveAndEnabled() || mode_ == RenderMode::WorldSpace || !isRootCanvas()) return;
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    Camera* cam = worldCamera();
    const bool onCamera = mode_ == RenderMode::ScreenSpaceCamera && cam;
    // A camera canvas covers its camera's target (the screen or its texture).
    float w = static_cast<float>(onCamera ? cam->pixelWidth() : Screen::width());
    float h = static_cast<float>(onCamera ? cam->pixelHeight() : Screen::height());
    // A factor set as a field (templates) is not checked by the setter: one that is not positive
    // counts as 1.
    const float f = scaleFactor_ > 0.0f ? scaleFactor_ : 1.0f;
    // A 1920 x 1080 screen at factor 2 gives a 960 x 540 rect scaled by 2, which still covers the
    // whole screen.
    Vec2 size{w / f, h / f};
    Vec3 scale{f, f, f};
    // Each property is written only when it differs, so a canvas that already fits calls no
    // setters on the repeated layout runs.
    if (rt->anchorMin() != Vec2{0, 0}) rt->SetAnchorMin({0, 0});
    if (rt->anchorMax() != Vec2{0, 0}) rt->SetAnchorMax({0, 0});
    if (rt->pivot() != Vec2{0.5f, 0.5f}) rt->SetPivot({0.5f, 0.5f});
    if (rt->sizeDelta() != size) rt->SetSizeDelta(size);
    if (onCamera) {
        // The canvas plane faces the camera at the plane distance and covers its view.
        Transform* ct = cam->transform();
        Vec3 centre = cam->ScreenToWorldPoint({w * 0.5f, h * 0.5f, planeDistance_});
        Vec3 top = cam->ScreenToWorldPoint({w * 0.5f, h, planeDistance_});
        // World units per pixel at the plane distance, since the top edge is h / 2 pixels above
        // the centre. A full-rect orthographic camera of size 5 over 1080 pixels gives 5 * 2 /
        // 1080, about 0.00926.
        float unit = (top - centre).Magnitude() * 2.0f / h;
        if (rt->position() != centre) rt->SetPosition(centre);
        if (rt->rotation() != ct->rotation()) rt->SetRotation(ct->rotation());
        // The size was divided by f, so the scale is multiplied by it and the canvas covers the
        // same view at any factor.
        Vec3 s{unit * f, unit * f, unit * f};
        if (rt->localScale() != s) rt->SetLocalScale(s);
        return;
    }
    if (rt->anchoredPosition() != Vec2{w * 0.5f, h * 0.5f}) rt->SetAnchoredPosition({w * 0.5f, h * 0.5f});
    if (rt->localScale() != scale) rt->SetLocalScale(scale);
}

std::vector<Canvas*> Canvas::allCanvases() {
    std::vector<Canvas*> out;
    for (Canvas* c : Canvases())
        if (c->sceneObject() && c->isActiveAndEnabled()) out.push_back(c);
    return out;
}

void Canvas::FitAllToScreen() {
    // Walks a copy, so a canvas constructed while another is being fitted cannot invalidate the
    // loop.
    std::vector<Canvas*> list = Canvases();
    for (Canvas* c : list) c->FitToScreen();
}

void Canvas::OnEnable() {
    FitToScreen();
    RefreshGraphicsBelow(transform());
}

void Canvas::OnDisable() { RefreshGraphicsBelow(transform()); }

void Canvas::OnTransformParentChanged() { FitToScreen(); }

void Canvas::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    Behaviour::CopyFieldsFrom(source, map);
    // The registered graphics are left out of the copy: they belong to the source, and the clone's
    // own list fills through RegisterGraphic.
    const auto& s = static_cast<const Canvas&>(source);
    mode_ = s.mode_;
    camera_ = map.Remap(s.camera_);
    planeDistance_ = s.planeDistance_;
    scaleFactor_ = s.scaleFactor_;
    refPpu_ = s.refPpu_;
    sortingLayerId_ = s.sortingLayerId_;
    sortingOrder_ = s.sortingOrder_;
    overrideSorting_ = s.overrideSorting_;
}

}  // namespace torvex
