/*
 * Moves a content rect within a viewport by drag, wheel and remaining velocity, and reports its
 * position as a fraction per axis. Limits are worked out in the viewport's local space:
 * CalculateOffset compares the content's box with the view's and returns the shift that brings it
 * back to an edge. The pointer handlers move the content at once. LateUpdate then applies inertia
 * and spring-back when no drag is on, measures velocity while one is, and raises the change event.
 */
#include "platform/engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/math/MathF.h"
#include "platform/engine/ui/Camera.h"

namespace torvex {

namespace {

float& Axis(Vec2& v, int a) { return a == 0 ? v.x : v.y; }
float Axis(const Vec2& v, int a) { return a == 0 ? v.x : v.y; }

// How far an over-stretched content gives: the pull eases off with the distance.
float RubberDelta(float overStretching, float viewSize) {
    // The result approaches viewSize but does not grow past it. With a view of 100, a pull of 100
    // gives (1 - 1/1.55) * 100, about 35.5. An empty view returns 0, which avoids the division by
    // zero.
    if (viewSize <= 0) return 0;
    return (1.0f - 1.0f / ((std::fabs(overStretching) * 0.55f / viewSize) + 1.0f)) * viewSize *
           (overStretching < 0 ? -1.0f : 1.0f);
}

}  // namespace

ScrollRect::ScrollRect() : onValueChanged_(std::make_shared<UiEvent>()) {}

RectTransform* ScrollRect::content() const { return Alive(content_) ? content_.Get() : nullptr; }
void ScrollRect::SetContent(RectTransform* r) {
    content_ = Ref<RectTransform>(r);
    // Forgetting the previous position keeps the swap from being taken for a movement, which would
    // raise the change event or feed a false drag velocity.
    hasPrev_ = false;
}
RectTransform* ScrollRect::viewport() const {
    if (Alive(viewport_)) return viewport_.Get();
    return dynamic_cast<RectTransform*>(transform());
}
void ScrollRect::SetViewport(RectTransform* r) { viewport_ = Ref<RectTransform>(r); }

bool ScrollRect::Usable() const { return isActiveAndEnabled() && content() && viewport(); }

ScrollRect::Bounds ScrollRect::ViewBounds() const {
    RectTransform* vp = viewport();
    if (!vp) return {};
    Rect r = vp->rect();
    return {{r.x, r.y}, {r.x + r.width, r.y + r.height}};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
    RectTransform* c = content();
    RectTransform* vp = viewport();
    if (!c || !vp) return {};
    // The box starts inverted so that the first corner sets both ends. Going through world corners
    // covers content that is scaled or rotated relative to the viewport.
    Bounds b{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
    for (const Vec3& w : c->GetWorldCorners()) {
        Vec3 p = vp->InverseTransformPoint(w);
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    // Content smaller than the view behaves as if it were the view's size, about its pivot.
    const Bounds view = ViewBounds();
    const Vec2 pivot = c->pivot();
    for (int a = 0; a < 2; ++a) {
        // With a view 300 high, content 100 high and pivot y 1, the excess is 200: the minimum
        // drops by 200 and the maximum stays, so the content holds to its top edge.
        const float excess = Axis(view.size(), a) - Axis(b.size(), a);
        if (excess > 0) {
            Axis(b.min, a) -= excess * Axis(pivot, a);
            Axis(b.max, a) += excess * (1 - Axis(pivot, a));
        }
    }
    return b;
}

// Returns the correction to add on top of `delta`; it is zero for an axis that is switched off.
// With a view of 0 to 100 and content of 0 to 300, a delta of 20 puts the low edge at 20 and
// returns -20. ContentBounds is at least as large as the view, so both edges cannot be inside it
// at once. The 0.001 margin keeps rounding noise from counting as an offset.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    Vec2 offset{};
    if (movementType_ == ScrollMovementType::Unrestricted) return offset;
    const Bounds view = ViewBounds();
    const Bounds cb = ContentBounds();
    for (int a = 0; a < 2; ++a) {
        if (a == 0 ? !horizontal_ : !vertical_) continue;
        const float lo = Axis(cb.min, a) + Axis(delta, a), hi = Axis(cb.max, a) + Axis(delta, a);
        if (lo > Axis(view.min, a) + 0.001f)
            Axis(offset, a) = Axis(view.min, a) - lo;
        else if (hi < Axis(view.max, a) - 0.001f)
            Axis(offset, a) = Axis(view.max, a) - hi;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vec2 p) {
    RectTransform* c = content();
    if (!c) return;
    Vec2 cur = c->anchoredPosition();
    // An axis that is switched off keeps its current coordinate whatever the caller asks for.
    if (!horizontal_) p.x = cur.x;
    if (!vertical_) p.y = cur.y;
    if (p.x != cur.x || p.y != cur.y) c->SetAnchoredPosition(p);
}

bool ScrollRect::LocalPointer(const PointerEventData& d, Vec2& local) const {
    RectTransform* vp = viewport();
    return vp && ScreenPointToLocalPointInRectangle(*vp, d.position, d.pressEventCamera(), local);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& d) {
    if (d.button != PointerButton::Left) return;
    // A press stops any coasting, even if no drag follows.
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& d) {
    if (d.button != PointerButton::Left || !Usable()) return;
    // When the pointer cannot be mapped into the viewport, dragging_ is not set and OnDrag ignores
    // the moves that follow.
    if (!LocalPointer(d, pointerStart_)) return;
    contentStart_ = content()->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& d) {
    if (!dragging_ || d.button != PointerButton::Left || !Usable()) return;
    Vec2 local;
    if (!LocalPointer(d, local)) return;
    // The target is the start position plus the whole pointer travel, not a sum of small steps, so
    // errors do not build up over a long drag.
    Vec2 pos{contentStart_.x + local.x - pointerStart_.x, contentStart_.y + local.y - pointerStart_.y};
    const Vec2 cur = content()->anchoredPosition();
    const Vec2 offset = CalculateOffset({pos.x - cur.x, pos.y - cur.y});
    pos = {pos.x + offset.x, pos.y + offset.y};
    // At this point the offset has put the content back at the edge; elastic movement gives part
    // of the pull back. Pulled 100 past the edge of a view of 100, the offset is -100 and the
    // content ends about 35.5 past it.
    if (movementType_ == ScrollMovementType::Elastic) {
        const Vec2 view = ViewBounds().size();
        for (int a = 0; a < 2; ++a)
            if (Axis(offset, a) != 0) Axis(pos, a) -= RubberDelta(Axis(offset, a), Axis(view, a));
    }
    SetContentAnchoredPosition(pos);
}

void ScrollRect::OnEndDrag(PointerEventData& d) {
    // Usable() is not asked here, so a drag also ends when the content has gone or the component
    // is off.
    if (d.button != PointerButton::Left) return;
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& d) {
    if (!Usable()) return;
    Vec2 delta = d.scrollDelta;
    delta.y = -delta.y;  // the wheel turned up shows what lies above
    // A scroller with one axis follows the stronger wheel direction: a vertical one given (5, 1)
    // moves by 5.
    if (vertical_ && !horizontal_ && std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    if (horizontal_ && !vertical_ && std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    Vec2 pos = content()->anchoredPosition();
    pos = {pos.x + delta.x * scrollSensitivity_, pos.y + delta.y * scrollSensitivity_};
    // Only clamped movement is corrected here. Elastic content may pass the edge, and LateUpdate
    // springs it back.
    if (movementType_ == ScrollMovementType::Clamped) {
        const Vec2 cur = content()->anchoredPosition();
        const Vec2 off = CalculateOffset({pos.x - cur.x, pos.y - cur.y});
        pos = {pos.x + off.x, pos.y + off.y};
    }
    SetContentAnchoredPosition(pos);
}

// Movement made while the component was disabled is not reported as a change.
void ScrollRect::OnEnable() { hasPrev_ = false; }

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {};
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content();
    if (!c || !viewport()) return;
    // Unscaled time keeps scrolling independent of the game's time scale.
    const float dt = Time::unscaledDeltaTime();
    const Vec2 offset = CalculateOffset({});
    if (!dragging_ && (offset.x != 0 || offset.y != 0 || velocity_.x != 0 || velocity_.y != 0)) {
        Vec2 pos = c->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            float& v = Axis(velocity_, a);
            // An elastic axis past its edge springs back even with inertia off. The target, p plus
            // the offset, is the edge itself, and v carries the spring's speed over to the next
            // frame.
            if (movementType_ == ScrollMovementType::Elastic && Axis(offset, a) != 0) {
                float& p = Axis(pos, a);
                p = math::SmoothDamp(p, p + Axis(offset, a), v, elasticity_, dt);
                if (std::fabs(v) < 1) v = 0;
            } else if (inertia_) {
                // Raising the rate to dt makes the slowdown independent of frame rate: at a rate
                // of 0.25, two half-second frames multiply by 0.5 each, the same as one full
                // second. Speeds below 1 drop to zero, so the coasting comes to an end.
                v *= std::pow(decelerationRate_, dt);
                if (std::fabs(v) < 1) v = 0;
                Axis(pos, a) += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType_ == ScrollMovementType::Clamped) {
            // The step is checked before it is applied, so inertia cannot carry clamped content
            // past an edge.
            const Vec2 cur = c->anchoredPosition();
            const Vec2 off = CalculateOffset({pos.x - cur.x, pos.y - cur.y});
            pos = {pos.x + off.x, pos.y + off.y};
        }
        SetContentAnchoredPosition(pos);
    }
    const Vec2 now = c->anchoredPosition();
    // The velocity built up here is what the content coasts on after release. It moves towards the
    // current speed by a share k: at dt 0.02, k is 0.2, so a velocity of 0 with a speed of 500
    // becomes 100. Frames longer than 0.1 s take the new speed whole.
    if (dragging_ && inertia_ && hasPrev_ && dt > 0) {
        const Vec2 follow{(now.x - prevPosition_.x) / dt, (now.y - prevPosition_.y) / dt};
        const float k = std::min(1.0f, dt * 10.0f);
        velocity_ = {velocity_.x + (follow.x - velocity_.x) * k, velocity_.y + (follow.y - velocity_.y) * k};
    }
    // This must be read before prevPosition_ is overwritten. It compares the rect itself, so a
    // position set by other code counts as a move too.
    const bool moved = hasPrev_ && (now.x != prevPosition_.x || now.y != prevPosition_.y);
    prevPosition_ = now;
    hasPrev_ = true;
    // The position is worked out only for someone who listens.
    if (moved && !onValueChanged_->empty()) onValueChanged_->Invoke(corelib::Value::FromStruct(corelib::Type::Of<Vec2>(), normalizedPosition()));
}

Vec2 ScrollRect::normalizedPosition() const {
    const Bounds view = ViewBounds();
    const Bounds cb = ContentBounds();
    Vec2 out{};
    for (int a = 0; a < 2; ++a) {
        // The position is the share of the hidden length lying below the view's minimum: with a
        // view of 0 to 100 and content of -50 to 250, the room is 200 and the result 0.25.
        // Over-pulled content gives values outside 0 to 1. Without room the result is just 0 or 1,
        // which avoids dividing by almost nothing.
        const float room = Axis(cb.size(), a) - Axis(view.size(), a);
        if (room <= 0.001f)
            Axis(out, a) = Axis(view.min, a) > Axis(cb.min, a) + 0.001f ? 1.0f : 0.0f;
        else
            Axis(out, a) = (Axis(view.min, a) - Axis(cb.min, a)) / room;
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(Vec2 v) {
    // Each setter measures the bounds afresh, so the vertical one works from where the horizontal
    // one left the content.
    SetHorizontalNormalizedPosition(v.x);
    SetVerticalNormalizedPosition(v.y);
}

namespace {
void SetAxisNormalized(RectTransform* c, float view, float contentSize, float viewMin, float contentMin, float value,
                       int a) {
    // NaN is dropped because it would spread into the anchored position.
    if (!c || std::isnan(value)) return;
    const float room = contentSize - view;
    // This inverts normalizedPosition: with a view minimum of 0 and room of 200, a value of 0.25
    // wants the content's minimum at -50. The value is not clamped, so one outside 0 to 1 places
    // the content past an edge.
    const float wantMin = viewMin - value * room;
    const float move = wantMin - contentMin;
    Vec2 p = c->anchoredPosition();
    if (std::fabs(move) < 0.01f) return;
    Axis(p, a) += move;
    // The position is set directly, not through SetContentAnchoredPosition, so this also moves an
    // axis that is switched off for scrolling.
    c->SetAnchoredPosition(p);
}
}  // namespace

void ScrollRect::SetHorizontalNormalizedPosition(float v) {
    const Bounds view = ViewBounds(), cb = ContentBounds();
    SetAxisNormalized(content(), view.size().x, cb.size().x, view.min.x, cb.min.x, v, 0);
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
    const Bounds view = ViewBounds(), cb = ContentBounds();
    SetAxisNormalized(content(), view.size().y, cb.size().y, view.min.y, cb.min.y, v, 1);
}

}  // namespace torvex
