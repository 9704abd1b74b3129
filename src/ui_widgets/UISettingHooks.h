#pragma once
// Small hooks on the UI's defaults, hit tests and diagnostics: UIGraphicSetting (graphics without
// a texture draw black for the rest of the run), PolygonImage (an image hit only inside the 2D
// polygon collider of its object) and ShowRebuildQueueScript (logs the canvas rebuild queues
// every frame). Main thread only.

#include "platform/engine/ScriptComponent.h"
#include "platform/engine/physics2d/PolygonCollider2D.h"
#include "platform/engine/ui/Image.h"

namespace vask {

// When created: the default texture of untextured graphics becomes the engine's black texture;
// then the component destroys itself.
class UIGraphicSetting : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    void Awake() override;
};

class PolygonImage : public torvex::Image {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // True when the point where the screen point's ray meets the image's plane (the origin when
    // it misses) lies inside the object's polygon collider; false without one. The collider is
    // looked up at the first test that finds one and kept.
    bool IsRaycastLocationValid(torvex::Vec2 screenPoint, const torvex::Camera* eventCamera) const override;

private:
    mutable torvex::Ref<torvex::PolygonCollider2D> polygon_;
};

// Every frame: "{transform}引起{canvas}网格重建" for each live element of the layout queue, then
// of the graphic queue, with the element's transform as the log context.
class ShowRebuildQueueScript : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    void Update() override;
};

}  // namespace vask
