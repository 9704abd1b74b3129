#pragma once
// The canvas: the root of a tree of canvas graphics. A root canvas in one of the screen modes
// fills the screen: its rect is the screen size (over the scale factor) with pivot (0.5, 0.5),
// kept in step with screen resizes by the canvas-layout phase.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace torvex {

class Camera;
class Graphic;
class RectTransform;

enum class RenderMode : int { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
public:
    Canvas();
    ~Canvas() override;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    RenderMode renderMode() const noexcept { return mode_; }
    void SetRenderMode(RenderMode m);
    // The camera of the screen-with-camera and world modes (may be none).
    Camera* worldCamera() const;
    void SetWorldCamera(Camera* c);
    // Distance of the canvas plane from the camera in the screen-with-camera mode.
    float planeDistance() const noexcept { return planeDistance_; }
    void SetPlaneDistance(float d);
    float scaleFactor() const noexcept { return scaleFactor_; }
    // Throws ArgumentOutOfRangeException for a factor that is not positive.
    void SetScaleFactor(float f);
    float referencePixelsPerUnit() const noexcept { return refPpu_; }
    void SetReferencePixelsPerUnit(float v) noexcept { refPpu_ = v; }

    // Sorting: canvases draw by sorting-layer value, then sorting order, then hierarchy order.
    // A nested canvas draws in its parent's place unless it overrides sorting.
    int sortingLayerID() const noexcept { return sortingLayerId_; }
    void SetSortingLayerID(int id) noexcept { sortingLayerId_ = id; }
    std::string sortingLayerName() const;
    void SetSortingLayerName(std::string_view name);
    int sortingOrder() const noexcept { return sortingOrder_; }
    void SetSortingOrder(int order) noexcept { sortingOrder_ = order; }
    bool overrideSorting() const noexcept { return overrideSorting_; }
    void SetOverrideSorting(bool on) noexcept { overrideSorting_ = on; }
    // The sorting layer and order this canvas draws with: its own for a root or overriding
    // canvas, else its parent canvas's.
    int renderSortingLayerID() const;
    int renderSortingOrder() const;

    // No enabled canvas above this one.
    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // The nearest enabled canvas at or above `t`'s object, or nullptr.
    static Canvas* NearestCanvas(const Transform* t);

    // Graphics registered with this canvas (the enabled ones below it).
    const std::vector<Graphic*>& graphics() const noexcept { return graphics_; }
    void RegisterGraphic(Graphic* g);
    void UnregisterGraphic(Graphic* g);

    // Fits a root screen canvas to the screen now (the canvas-layout phase does it each frame).
    void FitToScreen();
    // The enabled canvases on active objects, in creation order.
    static std::vector<Canvas*> allCanvases();
    // Every enabled canvas fits itself (order before the layout queue).
    static void FitAllToScreen();

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

private:
    RenderMode mode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> camera_;
    float planeDistance_ = 100.0f;
    float scaleFactor_ = 1.0f;
    float refPpu_ = 100.0f;
    int sortingLayerId_ = 0;
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
    std::vector<Graphic*> graphics_;
};

}  // namespace torvex
