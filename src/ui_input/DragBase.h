#pragma once
// DragBase: drags a panel inside its parent rect in the parent's local space, keeping it clamped
// (the panel's x scale sizes both axes). Sizes are measured from the rects' corners at the start
// and at every Limit() / LimitPos, each measure logged; not while dragging. Main thread only.

#include "platform/engine/RectTransform.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/ui/EventSystem.h"

namespace luart {
class LuaState;
}

namespace vask {

class DragBase : public torvex::ScriptComponent,
                 public torvex::IBeginDragHandler,
                 public torvex::IDragHandler,
                 public torvex::IEndDragHandler {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    torvex::Ref<torvex::RectTransform> mTargetObject;         // the panel that moves
    torvex::Ref<torvex::RectTransform> mParentRectTransform;  // the rect it stays in
    torvex::Vec2 mLocalPointerPosition{};
    torvex::Vec3 mPanelLocalPosition{};
    torvex::Vec2 mTargetSize{};
    torvex::Vec2 mParentSize{};
    bool isClicked = false;

    // Measures again and returns the clamped position (z unchanged).
    torvex::Vec3 LimitPos(torvex::Vec3 position);
    // Clamps and moves the panel there.
    void Limit(torvex::Vec3 position);
    // Measures again and clamps the panel where it is.
    void Limit();
    // The clamp with the sizes measured last.
    torvex::Vec3 Clamp(torvex::Vec3 position) const;
    // Reads both rects' sizes from their corners and logs them.
    void Measure();

    void Start() override { Measure(); }
    void OnBeginDrag(torvex::PointerEventData& data) override;
    void OnDrag(torvex::PointerEventData& data) override;
    void OnEndDrag(torvex::PointerEventData& data) override;

    // Declares the Lua class "DragBase" (on the script component's class) with "LimitPos", the
    // three drag handlers and the two rects (templates cannot name a rect transform).
    static void Register(luart::LuaState& state);
};

}  // namespace vask
