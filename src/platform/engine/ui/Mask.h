#pragma once
// Clipping of maskable graphics. A Mask clips its maskable descendants to the pixels its own
// graphic covers (texture alpha above 0), drawn or not (`showMaskGraphic`); a RectMask2D clips
// them to its rect. Nested clips intersect. A maskable graphic with `maskable` off ignores both.

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

class Camera;
class Graphic;
class RectTransform;

class Mask : public Behaviour {
public:
    Mask() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    // The graphic on the mask's object (the clip's shape), or nullptr.
    Graphic* graphic() const;
    RectTransform* rectTransform() const;
    bool showMaskGraphic() const noexcept { return showMaskGraphic_; }
    void SetShowMaskGraphic(bool on);
    // Enabled, active, and with an active graphic: only then it clips.
    bool MaskEnabled() const;

    // A ray cast may hit below the mask only inside its rect (and where its graphic allows).
    bool IsRaycastLocationValid(Vec2 screenPoint, const Camera* eventCamera) const;

    void OnEnable() override;
    void OnDisable() override;

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

private:
    void DirtyBelow() const;
    bool showMaskGraphic_ = true;
};

class RectMask2D : public Behaviour {
public:
    RectMask2D() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    RectTransform* rectTransform() const;
    bool IsRaycastLocationValid(Vec2 screenPoint, const Camera* eventCamera) const;

    void OnEnable() override;
    void OnDisable() override;
};

// The clips above a graphic.
struct Clipping {
    // The enabled masks on the graphic's ancestors, nearest first (none for a graphic that is
    // not maskable). A mask does not clip its own graphic.
    static std::vector<Mask*> MasksAbove(const Graphic& g);
    // The enabled rect clips on the graphic's object and its ancestors, nearest first (none for
    // a graphic that is not maskable).
    static std::vector<RectMask2D*> RectClipsAbove(const Graphic& g);
    // Whether a screen point (pixels from the bottom-left) lies inside every clip above the
    // graphic; `eventCamera` is its canvas's camera (none for overlay canvases).
    static bool IsScreenPointInsideClips(const Graphic& g, Vec2 screenPoint, const Camera* eventCamera);
};

}  // namespace torvex
