#pragma once
// Pointer and navigation events over canvas graphics. The graphic ray caster on a canvas finds
// the graphics under a screen point; the event system (one current instance, stepped in the
// frame's input phase) turns the engine's input into events and hands each to its handlers.
//
// Dispatch rule: an event goes to the first object from its target upwards that carries an
// active and enabled component implementing the kind's handler interface, and there to every
// such component in component order. A handler that throws is logged; the others still run.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/corelib/Object.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

class Camera;
class Canvas;
class Graphic;
class GraphicRaycaster;
class SceneObject;

// The event kinds, with the numbers scripts use.
enum class EventTriggerType : int {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16,
};
inline constexpr int kEventTriggerTypeCount = 17;
// "PointerEnter", ...
const char* EventTriggerTypeName(EventTriggerType kind) noexcept;

// One graphic under a screen point.
struct RaycastResult {
    Ref<SceneObject> gameObject;
    Graphic* graphic = nullptr;
    GraphicRaycaster* module = nullptr;
    float distance = 0.0f;
    Vec2 screenPosition{};
    Vec3 worldPosition{};
    int sortingLayer = 0;
    int sortingOrder = 0;
    // Drawing index from the top: 0 is the topmost graphic of the cast.
    int depth = 0;
    bool isValid() const { return static_cast<bool>(gameObject); }
};

enum class PointerButton : int { Left = 0, Right = 1, Middle = 2 };
enum class MoveDirection : int { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };
const corelib::Type& StaticTypeOf(const EventTriggerType*);
const corelib::Type& StaticTypeOf(const PointerButton*);
const corelib::Type& StaticTypeOf(const MoveDirection*);

class BaseEventData : public corelib::Object {
public:
    const corelib::Type* GetType() const noexcept override;
    static const corelib::Type& StaticType();
    // Set by a handler that consumed the event.
    bool used = false;
    void Use() { used = true; }
    SceneObject* selectedObject() const;
};

class AxisEventData : public BaseEventData {
public:
    const corelib::Type* GetType() const noexcept override;
    static const corelib::Type& StaticType();
    Vec2 moveVector{};
    MoveDirection moveDir = MoveDirection::None;
};

class PointerEventData : public BaseEventData {
public:
    const corelib::Type* GetType() const noexcept override;
    static const corelib::Type& StaticType();

    int pointerId = -1;  // -1..-3 mouse buttons, else the touch's finger id
    Vec2 position{};
    Vec2 delta{};  // since the last event of this pointer
    Vec2 pressPosition{};
    Vec2 scrollDelta{};
    PointerButton button = PointerButton::Left;
    int clickCount = 0;
    double clickTime = 0.0;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    Ref<SceneObject> pointerEnter;
    Ref<SceneObject> pointerPress;      // the object that took the press (down, else click handler)
    Ref<SceneObject> lastPress;
    Ref<SceneObject> rawPointerPress;   // the hit object of the press
    Ref<SceneObject> pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Ref<SceneObject>> hovered;
    // The camera of the press hit's canvas (none for overlay).
    Camera* pressEventCamera() const;
    Camera* enterEventCamera() const;
    bool IsPointerMoving() const { return delta.x != 0.0f || delta.y != 0.0f; }
};

// Handler interfaces, one per kind.
struct IEventSystemHandler {
    virtual ~IEventSystemHandler() = default;
};
#define VASK_EVENT_HANDLER(Name, Method, Data)           \
    struct Name : virtual IEventSystemHandler {         \
        virtual void Method(Data& eventData) = 0;       \
    };
VASK_EVENT_HANDLER(IPointerEnterHandler, OnPointerEnter, PointerEventData)
VASK_EVENT_HANDLER(IPointerExitHandler, OnPointerExit, PointerEventData)
VASK_EVENT_HANDLER(IPointerDownHandler, OnPointerDown, PointerEventData)
VASK_EVENT_HANDLER(IPointerUpHandler, OnPointerUp, PointerEventData)
VASK_EVENT_HANDLER(IPointerClickHandler, OnPointerClick, PointerEventData)
VASK_EVENT_HANDLER(IDragHandler, OnDrag, PointerEventData)
VASK_EVENT_HANDLER(IDropHandler, OnDrop, PointerEventData)
VASK_EVENT_HANDLER(IScrollHandler, OnScroll, PointerEventData)
VASK_EVENT_HANDLER(IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)
VASK_EVENT_HANDLER(ISelectHandler, OnSelect, BaseEventData)
VASK_EVENT_HANDLER(IDeselectHandler, OnDeselect, BaseEventData)
VASK_EVENT_HANDLER(IMoveHandler, OnMove, AxisEventData)
VASK_EVENT_HANDLER(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData)
VASK_EVENT_HANDLER(IBeginDragHandler, OnBeginDrag, PointerEventData)
VASK_EVENT_HANDLER(IEndDragHandler, OnEndDrag, PointerEventData)
VASK_EVENT_HANDLER(ISubmitHandler, OnSubmit, BaseEventData)
VASK_EVENT_HANDLER(ICancelHandler, OnCancel, BaseEventData)
#undef VASK_EVENT_HANDLER

// Delivery of one kind.
struct ExecuteEvents {
    // To the handlers of `kind` on `target` itself; false when it has none.
    static bool Execute(SceneObject* target, BaseEventData& data, EventTriggerType kind);
    // To the first object from `root` upwards with a handler of `kind`; that object, or nullptr.
    static SceneObject* ExecuteHierarchy(SceneObject* root, BaseEventData& data, EventTriggerType kind);
    // The first object from `root` upwards with a handler of `kind`, or nullptr.
    static SceneObject* GetEventHandler(SceneObject* root, EventTriggerType kind);
    static bool CanHandle(const SceneObject& o, EventTriggerType kind);

    // Called after each pointer-down receiver with the receiving component and the event data
    // (its press target and press hit are set by then). None by default.
    using PointerDownHook = std::function<void(Component* handler, corelib::Object* data)>;
    static void SetPointerDownHook(PointerDownHook hook);
    static bool HasPointerDownHook() noexcept;

    // Called once per delivery, after the handlers of `kind` on `receiver` ran. None by default.
    using DeliveryObserver = std::function<void(EventTriggerType kind, SceneObject& receiver)>;
    static void SetDeliveryObserver(DeliveryObserver observer);
};

// Casts against the graphics of its canvas (those whose nearest canvas with a ray caster is it).
class GraphicRaycaster : public Behaviour {
public:
    GraphicRaycaster() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    Canvas* canvas() const;
    // The camera the canvas's point tests go through (none for overlay).
    Camera* eventCamera() const;
    // Appends the hits of this caster, topmost first.
    void Raycast(Vec2 screenPoint, std::vector<RaycastResult>& out);
    // Whether `g` passes every ray-cast test at the point (flag, rect, clips, location filter).
    static bool Hits(const Graphic& g, Vec2 screenPoint, const Camera* camera);
    // The enabled caster responsible for `g`, or nullptr.
    static GraphicRaycaster* OwnerOf(const Graphic& g);
};

class EventSystem : public Behaviour {
public:
    EventSystem() = default;
    ~EventSystem() override;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    // The enabled event system made last, or nullptr.
    static EventSystem* current();

    int pixelDragThreshold() const noexcept { return dragThreshold_; }
    void SetPixelDragThreshold(int px) noexcept { dragThreshold_ = px < 0 ? 0 : px; }
    // Presses on the same target within this many seconds raise the click count.
    static constexpr double kDoubleClickInterval = 0.3;

    SceneObject* currentSelectedGameObject() const { return selected_.Get(); }
    // Deselects the old object, selects the new one (none: only deselects).
    void SetSelectedGameObject(SceneObject* o);
    bool IsPointerOverGameObject(int pointerId = -1) const;

    // Every enabled caster's hits at the point, topmost first.
    static std::vector<RaycastResult> RaycastAll(Vec2 screenPoint);

    // One input step (the frame service calls it for the current system).
    void Process();
    // The pointer data of a pointer id, when it has one.
    PointerEventData* pointerData(int pointerId) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    struct PointerState {
        std::shared_ptr<PointerEventData> data;
        bool held = false;
    };
    PointerEventData& DataFor(int id);
    void ProcessPress(PointerEventData& d, bool pressed, bool released, bool touch);
    void ProcessDrag(PointerEventData& d);
    void HandleEnterExit(PointerEventData& d, SceneObject* newEnter);
    void DeselectIfChanged(SceneObject* over);
    void ProcessKeys();
    BaseEventData& BaseData();

    std::map<int, PointerState> pointers_;
    std::shared_ptr<BaseEventData> base_;
    std::shared_ptr<AxisEventData> axis_;
    Ref<SceneObject> selected_;
    bool selecting_ = false;
    int dragThreshold_ = 10;
};

}  // namespace torvex
