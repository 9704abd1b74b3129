#pragma once
// The scroll view: a content rect moved inside a viewport by left-button drags and the wheel.
// Its late step, while not dragging: Elastic springs back inside the bounds by critically damped
// smoothing over `elasticity` seconds of unscaled time, Clamped clamps, and with inertia the
// velocity decays as v <- v * rate^dt (0 once |v| < 1) while the content moves by v * dt. While
// dragging the velocity follows the content's movement per frame. The value-changed event
// carries the normalised position and fires in each late step in which the content moved.

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/UiEvent.h"

namespace torvex {

class RectTransform;

enum class ScrollMovementType : int { Unrestricted = 0, Elastic = 1, Clamped = 2 };
const corelib::Type& StaticTypeOf(const ScrollMovementType*);

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    ScrollRect();
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    RectTransform* content() const;
    void SetContent(RectTransform* r);
    // The viewport, else the scroll view's own rect.
    RectTransform* viewport() const;
    void SetViewport(RectTransform* r);
    bool horizontal() const noexcept { return horizontal_; }
    void SetHorizontal(bool on) noexcept { horizontal_ = on; }
    bool vertical() const noexcept { return vertical_; }
    void SetVertical(bool on) noexcept { vertical_ = on; }
    ScrollMovementType movementType() const noexcept { return movementType_; }
    void SetMovementType(ScrollMovementType t) noexcept { movementType_ = t; }
    float elasticity() const noexcept { return elasticity_; }
    void SetElasticity(float e) noexcept { elasticity_ = e; }
    bool inertia() const noexcept { return inertia_; }
    void SetInertia(bool on) noexcept { inertia_ = on; }
    float decelerationRate() const noexcept { return decelerationRate_; }
    void SetDecelerationRate(float r) noexcept { decelerationRate_ = r; }
    float scrollSensitivity() const noexcept { return scrollSensitivity_; }
    void SetScrollSensitivity(float s) noexcept { scrollSensitivity_ = s; }
    Vec2 velocity() const noexcept { return velocity_; }
    void SetVelocity(Vec2 v) noexcept { velocity_ = v; }
    void StopMovement() noexcept { velocity_ = {}; }
    bool dragging() const noexcept { return dragging_; }

    // 0..1 per axis: 0 shows the content's left (bottom) edge, 1 its right (top) edge.
    Vec2 normalizedPosition() const;
    void SetNormalizedPosition(Vec2 v);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float v);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float v);

    UiEvent& onValueChanged() { return *onValueChanged_; }
    std::shared_ptr<UiEvent> onValueChangedEvent() const { return onValueChanged_; }

    void OnInitializePotentialDrag(PointerEventData& d) override;
    void OnBeginDrag(PointerEventData& d) override;
    void OnDrag(PointerEventData& d) override;
    void OnEndDrag(PointerEventData& d) override;
    void OnScroll(PointerEventData& d) override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // Serialized fields (templates).
    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = true;
    ScrollMovementType movementType_ = ScrollMovementType::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    float scrollSensitivity_ = 1.0f;
    std::shared_ptr<UiEvent> onValueChanged_;

private:
    struct Bounds {
        Vec2 min, max;
        Vec2 size() const { return {max.x - min.x, max.y - min.y}; }
    };
    Bounds ViewBounds() const;
    // The content's bounds in the viewport's space, at least the view's size (grown about the
    // content's pivot).
    Bounds ContentBounds() const;
    // How far the content, moved by `delta`, must move back to lie inside the view.
    Vec2 CalculateOffset(Vec2 delta) const;
    void SetContentAnchoredPosition(Vec2 p);
    bool LocalPointer(const PointerEventData& d, Vec2& local) const;
    bool Usable() const;

    Vec2 velocity_{};
    bool dragging_ = false;
    Vec2 pointerStart_{};
    Vec2 contentStart_{};
    Vec2 prevPosition_{};
    bool hasPrev_ = false;
};

}  // namespace torvex
