// The event data as Lua sees it: BaseEventData, AxisEventData, PointerEventData, the
// EventTriggerType, PointerButton and MoveDirection enums, and the EventSystem component.

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/EventSystem.h"

namespace vask::bind {

namespace {

using torvex::AxisEventData;
using torvex::BaseEventData;
using torvex::EventSystem;
using torvex::EventTriggerType;
using torvex::MoveDirection;
using torvex::PointerButton;
using torvex::PointerEventData;
using torvex::Ref;
using torvex::SceneObject;

// The press hit's facts (none: nil object, layer and order 0).
SceneObject* PressHitObject(PointerEventData& d) { return d.pointerPressRaycast.gameObject.Get(); }
// The three press getters read pointerPressRaycast, the hit stored for the press, while
// CurrentHitObject reads pointerCurrentRaycast. The two can differ once the pointer has moved, for
// example during a drag.
int PressHitSortingLayer(PointerEventData& d) { return d.pointerPressRaycast.sortingLayer; }
int PressHitSortingOrder(PointerEventData& d) { return d.pointerPressRaycast.sortingOrder; }
SceneObject* CurrentHitObject(PointerEventData& d) { return d.pointerCurrentRaycast.gameObject.Get(); }
// This getter and its neighbours unwrap the engine's Ref to a raw pointer, so Lua receives the
// scene object itself and an empty reference arrives as null.
SceneObject* PointerPress(PointerEventData& d) { return d.pointerPress.Get(); }
SceneObject* PointerDrag(PointerEventData& d) { return d.pointerDrag.Get(); }
SceneObject* PointerEnter(PointerEventData& d) { return d.pointerEnter.Get(); }
SceneObject* RawPointerPress(PointerEventData& d) { return d.rawPointerPress.Get(); }
// Takes no receiver because it backs a static property: scripts write EventSystem.current, not a
// call on an instance.
EventSystem* Current() { return EventSystem::current(); }

}  // namespace

// Enums are registered first, then the event data from base to derived, then the components. The
// two StaticType calls at the top discard their results, so they are there only for the effect of
// the call itself.
void BindEvents(luart::LuaState& state) {
    (void)PointerEventData::StaticType();
    (void)AxisEventData::StaticType();
    // The builder is held in a variable because the values are added in a loop, and End may come
    // only after the last one.
    auto kinds = luart::Enum<EventTriggerType>(state, "EventTriggerType");
    // Relies on the enumerators running from 0 to kEventTriggerTypeCount - 1 without gaps. A new
    // one needs no edit here as long as the count and EventTriggerTypeName cover it.
    for (int i = 0; i < torvex::kEventTriggerTypeCount; ++i) {
        auto k = static_cast<EventTriggerType>(i);
        kinds.Value(torvex::EventTriggerTypeName(k), k);
    }
    kinds.End();
    // Unlike the loop above, this list is written by hand, so a new button stays unknown to
    // scripts until it gets a line here. The same holds for MoveDirection.
    luart::Enum<PointerButton>(state, "PointerButton")
        .Value("Left", PointerButton::Left)
        .Value("Right", PointerButton::Right)
        .Value("Middle", PointerButton::Middle)
        .End();
    // Left and Right also occur in PointerButton. They do not clash, because each enum has its own
    // table: MoveDirection.Left and PointerButton.Left are separate values.
    luart::Enum<MoveDirection>(state, "MoveDirection")
        .Value("Left", MoveDirection::Left)
        .Value("Up", MoveDirection::Up)
        .Value("Right", MoveDirection::Right)
        .Value("Down", MoveDirection::Down)
        .Value("None", MoveDirection::None)
        .End();

    // Comes before the axis and pointer classes, which both name it as their base and so share
    // used, Use and selectedObject.
    BindClass<"BaseEventData", BaseEventData, corelib::Object>(state)
        .Field<"used", &BaseEventData::used>()
        .Method<"Use", &BaseEventData::Use>()
        .ReadOnly<"selectedObject", &BaseEventData::selectedObject>()
        .End();
    BindClass<"AxisEventData", AxisEventData, BaseEventData>(state)
        .Field<"moveVector", &AxisEventData::moveVector>()
        .Field<"moveDir", &AxisEventData::moveDir>()
        .End();
    // Plain values are bound with Field straight to the data member. Object references and raycast
    // facts go through getters as ReadOnly, so a script can inspect what was pressed or hit but
    // cannot assign it.
    BindClass<"PointerEventData", PointerEventData, BaseEventData>(state)
        .Field<"pointerId", &PointerEventData::pointerId>()
        .Field<"position", &PointerEventData::position>()
        .Field<"delta", &PointerEventData::delta>()
        .Field<"pressPosition", &PointerEventData::pressPosition>()
        .Field<"scrollDelta", &PointerEventData::scrollDelta>()
        .Field<"button", &PointerEventData::button>()
        .Field<"clickCount", &PointerEventData::clickCount>()
        .Field<"dragging", &PointerEventData::dragging>()
        .Field<"eligibleForClick", &PointerEventData::eligibleForClick>()
        .Field<"useDragThreshold", &PointerEventData::useDragThreshold>()
        .ReadOnly<"pointerPress", &PointerPress>()
        .ReadOnly<"rawPointerPress", &RawPointerPress>()
        .ReadOnly<"pointerDrag", &PointerDrag>()
        .ReadOnly<"pointerEnter", &PointerEnter>()
        .ReadOnly<"pressEventCamera", &PointerEventData::pressEventCamera>()
        .ReadOnly<"enterEventCamera", &PointerEventData::enterEventCamera>()
        .ReadOnly<"pressHitObject", &PressHitObject>()
        .ReadOnly<"pressHitSortingLayer", &PressHitSortingLayer>()
        .ReadOnly<"pressHitSortingOrder", &PressHitSortingOrder>()
        .ReadOnly<"currentHitObject", &CurrentHitObject>()
        .Method<"IsPointerMoving", &PointerEventData::IsPointerMoving>()
        .End();

    // The base class Behaviour is bound in BindEngineObjects, not here, so enabled and the
    // component members come from that group. GetPointerData is the Lua name for the C++ method
    // pointerData.
    BindClass<"EventSystem", EventSystem, torvex::Behaviour>(state)
        .StaticReadOnly<"current", &Current>()
        .Var<"pixelDragThreshold", &EventSystem::pixelDragThreshold, &EventSystem::SetPixelDragThreshold>()
        .ReadOnly<"currentSelectedGameObject", &EventSystem::currentSelectedGameObject>()
        .Method<"SetSelectedGameObject", &EventSystem::SetSelectedGameObject>()
        .Method<"GetPointerData", &EventSystem::pointerData>()
        .End();
    // Has no members of its own. Binding it still gives scripts the class by name, along with what
    // Behaviour provides, such as enabled to switch a raycaster on or off.
    BindClass<"GraphicRaycaster", torvex::GraphicRaycaster, torvex::Behaviour>(state).End();
}

}  // namespace vask::bind
