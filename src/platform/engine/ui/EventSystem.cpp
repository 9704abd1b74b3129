/*
 * Turns mouse, touch and key input into events on scene objects. Once a frame the most recently
 * enabled EventSystem runs Process: keys go to the selected object, then each touch and mouse
 * button is ray cast against the canvases' draw list, and ProcessPress and ProcessDrag advance its
 * state. ExecuteEvents finds the nearest object upwards that handles an event and delivers it to
 * that object's usable components, catching their exceptions. Per-pointer data lives in pointers_
 * between frames, so the order of hover, press and drag steps within a frame matters. The run-time
 * types of the event classes are registered here too.
 */
#include "platform/engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/engine/EngineModule.h"
#include "platform/engine/FrameServices.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasSorting.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Mask.h"

namespace torvex {

namespace {

constexpr std::string_view kModule = kEngineModule;

// Enabled systems in the order of enabling; the last one is current. The pointers are raw, so both
// OnDisable and the destructor remove their entry.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> list;
    return list;
}

ExecuteEvents::PointerDownHook& Hook() {
    static ExecuteEvents::PointerDownHook hook;
    return hook;
}

ExecuteEvents::DeliveryObserver& Observer() {
    static ExecuteEvents::DeliveryObserver observer;
    return observer;
}

// Calls `c`'s handler of `kind`; false when `c` has none.
bool Call(Component* c, BaseEventData& d, EventTriggerType kind) {
    // At most one of these casts succeeds for the data classes here. A handler that needs pointer
    // or axis data is not called when the event carries another kind, and the result is then
    // false.
    auto* pd = dynamic_cast<PointerEventData*>(&d);
    auto* ad = dynamic_cast<AxisEventData*>(&d);
// Both macros expand to a complete case body that returns on each path, which is why the cases
// below need no break and cannot fall through.
#define VASK_CALL_P(Iface, Method)                     \
    if (auto* h = dynamic_cast<Iface*>(c)) {           \
        if (!pd) return false;                         \
        h->Method(*pd);                                \
        return true;                                   \
    }                                                  \
    return false;
#define VASK_CALL_B(Iface, Method)           \
    if (auto* h = dynamic_cast<Iface*>(c)) { \
        h->Method(d);                        \
        return true;                         \
    }                                        \
    return false;
    switch (kind) {
        case EventTriggerType::PointerEnter: VASK_CALL_P(IPointerEnterHandler, OnPointerEnter)
        case EventTriggerType::PointerExit: VASK_CALL_P(IPointerExitHandler, OnPointerExit)
        case EventTriggerType::PointerDown: VASK_CALL_P(IPointerDownHandler, OnPointerDown)
        case EventTriggerType::PointerUp: VASK_CALL_P(IPointerUpHandler, OnPointerUp)
        case EventTriggerType::PointerClick: VASK_CALL_P(IPointerClickHandler, OnPointerClick)
        case EventTriggerType::Drag: VASK_CALL_P(IDragHandler, OnDrag)
        case EventTriggerType::Drop: VASK_CALL_P(IDropHandler, OnDrop)
        case EventTriggerType::Scroll: VASK_CALL_P(IScrollHandler, OnScroll)
        case EventTriggerType::UpdateSelected: VASK_CALL_B(IUpdateSelectedHandler, OnUpdateSelected)
        case EventTriggerType::Select: VASK_CALL_B(ISelectHandler, OnSelect)
        case EventTriggerType::Deselect: VASK_CALL_B(IDeselectHandler, OnDeselect)
        case EventTriggerType::Move:
            if (auto* h = dynamic_cast<IMoveHandler*>(c)) {
                if (!ad) return false;
                h->OnMove(*ad);
                return true;
            }
            return false;
        case EventTriggerType::InitializePotentialDrag:
            VASK_CALL_P(IInitializePotentialDragHandler, OnInitializePotentialDrag)
        case EventTriggerType::BeginDrag: VASK_CALL_P(IBeginDragHandler, OnBeginDrag)
        case EventTriggerType::EndDrag: VASK_CALL_P(IEndDragHandler, OnEndDrag)
        case EventTriggerType::Submit: VASK_CALL_B(ISubmitHandler, OnSubmit)
        case EventTriggerType::Cancel: VASK_CALL_B(ICancelHandler, OnCancel)
    }
#undef VASK_CALL_P
#undef VASK_CALL_B
    return false;
}

// Must map each kind to the same interface as Call. Execute picks its receivers with this function
// and ignores the result of Call, so a kind known only here would count as delivered although no
// handler ran.
bool Handles(Component* c, EventTriggerType kind) {
    switch (kind) {
        case EventTriggerType::PointerEnter: return dynamic_cast<IPointerEnterHandler*>(c);
        case EventTriggerType::PointerExit: return dynamic_cast<IPointerExitHandler*>(c);
        case EventTriggerType::PointerDown: return dynamic_cast<IPointerDownHandler*>(c);
        case EventTriggerType::PointerUp: return dynamic_cast<IPointerUpHandler*>(c);
        case EventTriggerType::PointerClick: return dynamic_cast<IPointerClickHandler*>(c);
        case EventTriggerType::Drag: return dynamic_cast<IDragHandler*>(c);
        case EventTriggerType::Drop: return dynamic_cast<IDropHandler*>(c);
        case EventTriggerType::Scroll: return dynamic_cast<IScrollHandler*>(c);
        case EventTriggerType::UpdateSelected: return dynamic_cast<IUpdateSelectedHandler*>(c);
        case EventTriggerType::Select: return dynamic_cast<ISelectHandler*>(c);
        case EventTriggerType::Deselect: return dynamic_cast<IDeselectHandler*>(c);
        case EventTriggerType::Move: return dynamic_cast<IMoveHandler*>(c);
        case EventTriggerType::InitializePotentialDrag: return dynamic_cast<IInitializePotentialDragHandler*>(c);
        case EventTriggerType::BeginDrag: return dynamic_cast<IBeginDragHandler*>(c);
        case EventTriggerType::EndDrag: return dynamic_cast<IEndDragHandler*>(c);
        case EventTriggerType::Submit: return dynamic_cast<ISubmitHandler*>(c);
        case EventTriggerType::Cancel: return dynamic_cast<ICancelHandler*>(c);
    }
    return false;
}

// A Behaviour has to be enabled on an active object; other components have no enabled state here,
// so the active state of their object decides.
bool Usable(Component* c) {
    if (!Alive(c)) return false;
    if (auto* b = dynamic_cast<Behaviour*>(c)) return b->isActiveAndEnabled();
    return c->sceneObject() && c->sceneObject()->activeInHierarchy();
}

// Gives null for a null object, one without a transform and one at the top, which ends the upward
// loops below.
SceneObject* Parent(SceneObject* o) {
    Transform* p = o && o->transform() ? o->transform()->parent() : nullptr;
    return p ? p->sceneObject() : nullptr;
}

bool IsAncestorOrSelf(SceneObject* a, SceneObject* o) {
    for (; o; o = Parent(o))
        if (o == a) return true;
    return false;
}

void Install() {
    // The service is added once, at the first enabling of any system. It looks up the current
    // system each frame instead of capturing one, so systems may come and go without registering
    // again.
    static const bool done = [] {
        FrameServices::Add(FramePhase::Input, "event system", [] {
            if (EventSystem* es = EventSystem::current()) es->Process();
        });
        return true;
    }();
    (void)done;
}

}  // namespace

const char* EventTriggerTypeName(EventTriggerType kind) noexcept {
    // Indexed by the enumerator's value, so the order has to follow EventTriggerType. The run-time
    // type below takes its names from this table too.
    static const char* const names[kEventTriggerTypeCount] = {
        "PointerEnter", "PointerExit",    "PointerDown", "PointerUp",   "PointerClick",
        "Drag",         "Drop",           "Scroll",      "UpdateSelected", "Select",
        "Deselect",     "Move",           "InitializePotentialDrag", "BeginDrag", "EndDrag",
        "Submit",       "Cancel"};
    int i = static_cast<int>(kind);
    // A value outside the enum yields an empty string, not null, so the result can be appended to
    // a message.
    return i >= 0 && i < kEventTriggerTypeCount ? names[i] : "";
}

// ---- types

const corelib::Type& StaticTypeOf(const EventTriggerType*) {
    static const corelib::Type* t = [] {
        auto b = corelib::Type::Register<EventTriggerType>("Torvex.EventTriggerType", kModule);
        for (int i = 0; i < kEventTriggerTypeCount; ++i)
            b.EnumValue(EventTriggerTypeName(static_cast<EventTriggerType>(i)), static_cast<EventTriggerType>(i));
        return &b.Done();
    }();
    return *t;
}
const corelib::Type& StaticTypeOf(const PointerButton*) {
    static const corelib::Type& t = corelib::Type::Register<PointerButton>("Torvex.PointerButton", kModule)
                                        .EnumValue("Left", PointerButton::Left)
                                        .EnumValue("Right", PointerButton::Right)
                                        .EnumValue("Middle", PointerButton::Middle)
                                        .Done();
    return t;
}
const corelib::Type& StaticTypeOf(const MoveDirection*) {
    static const corelib::Type& t = corelib::Type::Register<MoveDirection>("Torvex.MoveDirection", kModule)
                                        .EnumValue("Left", MoveDirection::Left)
                                        .EnumValue("Up", MoveDirection::Up)
                                        .EnumValue("Right", MoveDirection::Right)
                                        .EnumValue("Down", MoveDirection::Down)
                                        .EnumValue("None", MoveDirection::None)
                                        .Done();
    return t;
}

const corelib::Type& BaseEventData::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<BaseEventData>("Torvex.BaseEventData", kModule).Done();
    return t;
}
const corelib::Type* BaseEventData::GetType() const noexcept { return &StaticType(); }
const corelib::Type& AxisEventData::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<AxisEventData>("Torvex.AxisEventData", kModule).Base<BaseEventData>().Done();
    return t;
}
const corelib::Type* AxisEventData::GetType() const noexcept { return &StaticType(); }
const corelib::Type& PointerEventData::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<PointerEventData>("Torvex.PointerEventData", kModule).Base<BaseEventData>().Done();
    return t;
}
const corelib::Type* PointerEventData::GetType() const noexcept { return &StaticType(); }
const corelib::Type& GraphicRaycaster::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<GraphicRaycaster>("Torvex.GraphicRaycaster", kModule).Base<Behaviour>().Done();
    return t;
}
const corelib::Type* GraphicRaycaster::GetType() const noexcept { return &StaticType(); }
const corelib::Type& EventSystem::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<EventSystem>("Torvex.EventSystem", kModule).Base<Behaviour>().Done();
    return t;
}
const corelib::Type* EventSystem::GetType() const noexcept { return &StaticType(); }

// Asks the current system, which need not be the one that sent this event.
SceneObject* BaseEventData::selectedObject() const {
    EventSystem* es = EventSystem::current();
    return es ? es->currentSelectedGameObject() : nullptr;
}

// Uses the ray cast stored at press time, so the camera stays the same through a drag even when
// the pointer moves over another canvas. enterEventCamera follows the present hit instead.
Camera* PointerEventData::pressEventCamera() const {
    return pointerPressRaycast.module ? pointerPressRaycast.module->eventCamera() : nullptr;
}
Camera* PointerEventData::enterEventCamera() const {
    return pointerCurrentRaycast.module ? pointerCurrentRaycast.module->eventCamera() : nullptr;
}

// ---- dispatch

bool ExecuteEvents::CanHandle(const SceneObject& o, EventTriggerType kind) {
    for (Component* c : o.components())
        if (Handles(c, kind) && Usable(c)) return true;
    return false;
}

bool ExecuteEvents::Execute(SceneObject* target, BaseEventData& data, EventTriggerType kind) {
    if (!Alive(target)) return false;
    // A handler may add or remove components: deliver to the ones present now.
    std::vector<Ref<Component>> receivers;
    // The Refs are collected first because a handler that changes the component list would
    // otherwise disturb this loop.
    for (Component* c : target->components())
        if (Handles(c, kind) && Usable(c)) receivers.emplace_back(c);
    bool any = false;
    for (auto& r : receivers) {
        Component* c = r.Get();
        // Checked again at delivery, as an earlier receiver may have disabled or destroyed this
        // one.
        if (!c || !Usable(c)) continue;
        // Set before the call, so a handler that throws still counts as having received the event.
        // The exception is logged and the remaining receivers get their turn.
        any = true;
        try {
            Call(c, data, kind);
        } catch (const std::exception& e) {
            Log::Exception(e, c);
        } catch (...) {
            Log::Error(std::string("Unknown exception in the ") + EventTriggerTypeName(kind) + " handler.", c);
        }
        // The hook runs once per receiving component, after its handler and even if that handler
        // threw.
        if (kind == EventTriggerType::PointerDown && Hook()) {
            try {
                Hook()(c, &data);
            } catch (const std::exception& e) {
                Log::Exception(e, c);
            }
        }
    }
    // The observer hears of a delivery once per object, not per component, and only if the object
    // survived its handlers.
    if (any && Observer() && Alive(target)) {
        try {
            Observer()(kind, *target);
        } catch (const std::exception& e) {
            Log::Exception(e, target);
        }
    }
    return any;
}

// Starts at the object itself and climbs, so the nearest handler wins.
SceneObject* ExecuteEvents::GetEventHandler(SceneObject* root, EventTriggerType kind) {
    for (SceneObject* o = root; o; o = Parent(o))
        if (Alive(o) && CanHandle(*o, kind)) return o;
    return nullptr;
}

SceneObject* ExecuteEvents::ExecuteHierarchy(SceneObject* root, BaseEventData& data, EventTriggerType kind) {
    // Only one object receives the event: after delivery it does not travel further up, whatever
    // the handler did with it.
    SceneObject* o = GetEventHandler(root, kind);
    if (o) Execute(o, data, kind);
    return o;
}

// Replaces the previous hook; passing an empty function removes it, since Execute tests it before
// use.
void ExecuteEvents::SetPointerDownHook(PointerDownHook hook) { Hook() = std::move(hook); }
bool ExecuteEvents::HasPointerDownHook() noexcept { return static_cast<bool>(Hook()); }
void ExecuteEvents::SetDeliveryObserver(DeliveryObserver observer) { Observer() = std::move(observer); }

// ---- ray caster

Canvas* GraphicRaycaster::canvas() const {
    return sceneObject() ? sceneObject()->GetComponent<Canvas>().Get() : nullptr;
}

Camera* GraphicRaycaster::eventCamera() const {
    Canvas* c = canvas();
    if (!c) return nullptr;
    Canvas* root = c->rootCanvas();
    // A nested canvas is viewed through the camera of its root, with the canvas itself as the
    // fallback.
    return CanvasSorting::CameraOf(root ? *root : *c);
}

GraphicRaycaster* GraphicRaycaster::OwnerOf(const Graphic& g) {
    for (const Transform* t = g.transform(); t; t = t->parent()) {
        SceneObject* o = t->sceneObject();
        if (!o) continue;
        auto c = o->GetComponent<Canvas>();
        // A canvas that is off, or has no enabled ray caster, does not end the search: an outer
        // canvas with one can still own the graphic. Without any owner the graphic receives no
        // pointer events.
        if (!c || !c->isActiveAndEnabled()) continue;
        if (auto r = o->GetComponent<GraphicRaycaster>(); r && r->isActiveAndEnabled()) return r.Get();
    }
    return nullptr;
}

// All conditions must hold: a ray cast target that is active, the point inside its rectangle,
// inside the clips that apply to it, and accepted by the graphic itself. The rectangle test comes
// before the clip test and the graphic's own test, so most graphics are left early.
bool GraphicRaycaster::Hits(const Graphic& g, Vec2 p, const Camera* camera) {
    if (!g.raycastTarget() || !g.IsActive()) return false;
    RectTransform* rt = g.rectTransform();
    if (!rt || !RectangleContainsScreenPoint(*rt, p, camera)) return false;
    if (!Clipping::IsScreenPointInsideClips(g, p, camera)) return false;
    return g.IsRaycastLocationValid(p, camera);
}

namespace {
void CastItems(const std::vector<CanvasDrawItem>& items, Vec2 p, GraphicRaycaster* only,
               std::vector<RaycastResult>& out) {
    int depth = 0;
    // The list is in draw order, so it is walked backwards: what is drawn last lies on top and
    // comes out first. Callers rely on this when they take hits.front() as the topmost hit.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Graphic* g = it->graphic;
        GraphicRaycaster* owner = GraphicRaycaster::OwnerOf(*g);
        // With a given ray caster only its own graphics count; null accepts those of any owner.
        if (!owner || (only && owner != only)) continue;
        if (!GraphicRaycaster::Hits(*g, p, it->camera)) continue;
        RaycastResult r;
        r.gameObject = Ref<SceneObject>(g->sceneObject());
        r.graphic = g;
        r.module = owner;
        r.screenPosition = p;
        if (RectTransform* rt = g->rectTransform()) ScreenPointToWorldPointInRectangle(*rt, p, it->camera, r.worldPosition);
        // The distance is the straight line from the camera to the hit: an offset of (3, 4, 0)
        // gives 5. Without a camera the field keeps its default.
        if (it->camera) {
            Vec3 d = r.worldPosition - it->camera->transform()->position();
            r.distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        r.sortingLayer = it->unit ? it->unit->renderSortingLayerID() : 0;
        r.sortingOrder = it->unit ? it->unit->renderSortingOrder() : 0;
        // Counts accepted hits, not draw items: the topmost hit has 0, the next 1.
        r.depth = depth++;
        out.push_back(std::move(r));
    }
}
}  // namespace

void GraphicRaycaster::Raycast(Vec2 screenPoint, std::vector<RaycastResult>& out) {
    if (!isActiveAndEnabled()) return;
    CastItems(CanvasSorting::DrawOrder(), screenPoint, this, out);
}

// ---- event system

EventSystem::~EventSystem() {
    auto& l = Systems();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

EventSystem* EventSystem::current() {
    auto& l = Systems();
    return l.empty() ? nullptr : l.back();
}

void EventSystem::OnEnable() {
    Install();
    auto& l = Systems();
    // Removing first avoids a duplicate and moves the system to the end: with A, B in the list,
    // enabling A gives B, A and makes A current.
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    l.push_back(this);
}

void EventSystem::OnDisable() {
    auto& l = Systems();
    // If this was the current system, the one enabled before it takes over.
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vec2 screenPoint) {
    std::vector<RaycastResult> out;
    CastItems(CanvasSorting::DrawOrder(), screenPoint, nullptr, out);
    return out;
}

// One object is reused for the events without pointer data, so the used flag must be cleared each
// time. A handler should not keep the reference, as the next event overwrites it.
BaseEventData& EventSystem::BaseData() {
    if (!base_) base_ = std::make_shared<BaseEventData>();
    base_->used = false;
    return *base_;
}

void EventSystem::SetSelectedGameObject(SceneObject* o) {
    // A Select or Deselect handler that calls this again is refused, which prevents endless
    // recursion and a half-finished change of selection.
    if (selecting_) {
        Log::Error("Attempting to select " + (o ? o->name() : std::string("nothing")) + " while already selecting an object.");
        return;
    }
    if (o == selected_.Get()) return;
    selecting_ = true;
    BaseEventData& d = BaseData();
    // While Deselect runs, selected_ still names the old object; while Select runs, it names the
    // new one.
    ExecuteEvents::Execute(selected_.Get(), d, EventTriggerType::Deselect);
    selected_ = Ref<SceneObject>(o);
    ExecuteEvents::Execute(o, d, EventTriggerType::Select);
    selecting_ = false;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    // Only the left mouse button's data and touches track hover, so for the mouse the useful id is
    // -1; -2 and -3 yield false.
    PointerEventData* d = pointerData(pointerId);
    return d && d->pointerEnter;
}

// A pure lookup, unlike DataFor, which creates the entry. The pointer is valid only while the
// entry exists, and a touch loses its entry on release.
PointerEventData* EventSystem::pointerData(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : it->second.data.get();
}

PointerEventData& EventSystem::DataFor(int id) {
    auto& s = pointers_[id];
    if (!s.data) {
        s.data = std::make_shared<PointerEventData>();
        s.data->pointerId = id;
    }
    return *s.data;
}

void EventSystem::DeselectIfChanged(SceneObject* over) {
    // A press where nothing upwards handles Select gives null and so clears the selection.
    SceneObject* handler = ExecuteEvents::GetEventHandler(over, EventTriggerType::Select);
    if (handler != selected_.Get()) SetSelectedGameObject(handler);
}

void EventSystem::HandleEnterExit(PointerEventData& d, SceneObject* newEnter) {
    if (!newEnter || !d.pointerEnter) {
        // Iterates over a copy, as an exit handler may lead to changes of the list.
        auto hovered = d.hovered;
        for (auto& h : hovered) ExecuteEvents::Execute(h.Get(), d, EventTriggerType::PointerExit);
        d.hovered.clear();
        d.pointerEnter = {};
        if (!newEnter) return;
    }
    SceneObject* old = d.pointerEnter.Get();
    if (old == newEnter) return;
    // The nearest object above both keeps the pointer: it gets neither exit nor enter.
    SceneObject* common = nullptr;
    // Example: from C in B in A to D in A, the common object is A, so C and B get exit and D gets
    // enter. Moving from a child to its own parent makes the parent common: the child exits and
    // nothing enters.
    for (SceneObject* o = old; o && !common; o = Parent(o))
        if (IsAncestorOrSelf(o, newEnter)) common = o;
    for (SceneObject* o = old; o && o != common; o = Parent(o)) {
        ExecuteEvents::Execute(o, d, EventTriggerType::PointerExit);
        auto& hv = d.hovered;
        hv.erase(std::remove_if(hv.begin(), hv.end(), [&](const Ref<SceneObject>& r) { return r.Get() == o; }),
                 hv.end());
    }
    d.pointerEnter = Ref<SceneObject>(newEnter);
    // The path is fixed before any handler runs, so reparenting inside a handler does not change
    // who is entered. The innermost object comes first.
    std::vector<SceneObject*> path;
    for (SceneObject* o = newEnter; o && o != common; o = Parent(o)) path.push_back(o);
    for (SceneObject* o : path) {
        ExecuteEvents::Execute(o, d, EventTriggerType::PointerEnter);
        d.hovered.emplace_back(o);
    }
}

// Handles the press and the release edge of one pointer; with neither it does nothing. Expects
// position and pointerCurrentRaycast to be up to date.
void EventSystem::ProcessPress(PointerEventData& d, bool pressed, bool released, bool touch) {
    SceneObject* over = d.pointerCurrentRaycast.gameObject.Get();
    if (pressed) {
        d.eligibleForClick = true;
        d.delta = {};
        d.dragging = false;
        d.useDragThreshold = true;
        d.pressPosition = d.position;
        d.pointerPressRaycast = d.pointerCurrentRaycast;
        // A finger has no hover before it lands, so entering happens with the press; for the mouse
        // Process does it each frame.
        if (touch) HandleEnterExit(d, over);
        DeselectIfChanged(over);
        SceneObject* target = ExecuteEvents::GetEventHandler(over, EventTriggerType::PointerDown);
        double now = Time::unscaledTime();
        // An object that handles only clicks is remembered as pressed too; otherwise the
        // comparison at release could not succeed and it would get no click.
        d.pointerPress = Ref<SceneObject>(target ? target : ExecuteEvents::GetEventHandler(over, EventTriggerType::PointerClick));
        SceneObject* press = d.pointerPress.Get();
        // Quick presses on the same object count 1, 2, 3; another object or too long a pause
        // starts again at 1. clickTime is compared before it is overwritten, and unscaled time
        // keeps the count independent of the time scale.
        if (press && press == d.lastPress.Get() && now - d.clickTime < kDoubleClickInterval)
            ++d.clickCount;
        else
            d.clickCount = 1;
        d.clickTime = now;
        d.rawPointerPress = Ref<SceneObject>(over);
        if (target) ExecuteEvents::Execute(target, d, EventTriggerType::PointerDown);
        d.lastPress = d.pointerPress;
        // The drag target is searched separately and may be a parent of the pressed object, such
        // as a scroll area around a button.
        d.pointerDrag = Ref<SceneObject>(ExecuteEvents::GetEventHandler(over, EventTriggerType::Drag));
        // Sent at the press, before any movement. useDragThreshold was set to true above, so a
        // handler can clear it here to make the drag start with the first movement.
        if (SceneObject* drag = d.pointerDrag.Get())
            ExecuteEvents::Execute(drag, d, EventTriggerType::InitializePotentialDrag);
    }
    if (released) {
        // Goes to the object that was pressed, wherever the pointer is now.
        ExecuteEvents::Execute(d.pointerPress.Get(), d, EventTriggerType::PointerUp);
        SceneObject* clickHandler = ExecuteEvents::GetEventHandler(over, EventTriggerType::PointerClick);
        SceneObject* press = d.pointerPress.Get();
        // A click needs the release over the pressed object's own click handler and no drag that
        // withdrew eligibility. If the press went to a child that handles PointerDown while only
        // its parent handles clicks, the two differ and no click is sent.
        if (press && press == clickHandler && d.eligibleForClick)
            ExecuteEvents::Execute(press, d, EventTriggerType::PointerClick);
        else if (d.pointerDrag && d.dragging)
            ExecuteEvents::ExecuteHierarchy(over, d, EventTriggerType::Drop);
        d.eligibleForClick = false;
        d.pointerPress = {};
        d.rawPointerPress = {};
        // EndDrag follows Drop, so the drop target can still read pointerDrag and dragging. The
        // drag state is cleared only afterwards.
        if (d.pointerDrag && d.dragging) ExecuteEvents::Execute(d.pointerDrag.Get(), d, EventTriggerType::EndDrag);
        d.dragging = false;
        d.pointerDrag = {};
        // The lifted finger is over nothing, so everything it had entered gets its exit.
        if (touch) HandleEnterExit(d, nullptr);
    }
}

void EventSystem::ProcessDrag(PointerEventData& d) {
    SceneObject* drag = d.pointerDrag.Get();
    // A pointer that rests sends no Drag in that frame, even in the middle of a drag.
    if (!drag || !d.IsPointerMoving()) return;
    if (!d.dragging) {
        float dx = d.position.x - d.pressPosition.x, dy = d.position.y - d.pressPosition.y;
        float t = static_cast<float>(dragThreshold_);
        // Compares squares to avoid a root: with a threshold of 10, a move of (6, 8) gives 36 + 64
        // = 100 and just starts the drag. The distance is measured from the press, so slow
        // movement adds up.
        if (!d.useDragThreshold || dx * dx + dy * dy >= t * t) {
            ExecuteEvents::Execute(drag, d, EventTriggerType::BeginDrag);
            d.dragging = true;
        }
    }
    if (d.dragging) {
        // Once another object is dragged, the pressed one is let go and loses its click: scrolling
        // a list by a button in it does not trigger the button. An object that is both pressed and
        // dragged keeps its click.
        if (d.pointerPress.Get() != d.pointerDrag.Get()) {
            ExecuteEvents::Execute(d.pointerPress.Get(), d, EventTriggerType::PointerUp);
            d.eligibleForClick = false;
            d.pointerPress = {};
            d.rawPointerPress = {};
        }
        ExecuteEvents::Execute(d.pointerDrag.Get(), d, EventTriggerType::Drag);
    }
}

void EventSystem::ProcessKeys() {
    if (SceneObject* sel = selected_.Get())
        ExecuteEvents::Execute(sel, BaseData(), EventTriggerType::UpdateSelected);
    // Read again because an UpdateSelected handler may have changed or cleared the selection.
    SceneObject* sel = selected_.Get();
    if (!sel) return;
    Vec2 move{};
    if (Input::GetKeyDown(KeyCode::LeftArrow)) move.x -= 1;
    if (Input::GetKeyDown(KeyCode::RightArrow)) move.x += 1;
    if (Input::GetKeyDown(KeyCode::UpArrow)) move.y += 1;
    if (Input::GetKeyDown(KeyCode::DownArrow)) move.y -= 1;
    if (move.x != 0 || move.y != 0) {
        if (!axis_) axis_ = std::make_shared<AxisEventData>();
        axis_->used = false;
        axis_->moveVector = move;
        // The comparison is strict, so a tie goes to the vertical axis: Right and Up together give
        // (1, 1) and Up. Opposite keys cancel out to 0 and send no Move.
        if (std::fabs(move.x) > std::fabs(move.y))
            axis_->moveDir = move.x > 0 ? MoveDirection::Right : MoveDirection::Left;
        else
            axis_->moveDir = move.y > 0 ? MoveDirection::Up : MoveDirection::Down;
        ExecuteEvents::Execute(sel, *axis_, EventTriggerType::Move);
    }
    // Reads selected_ instead of sel, so after a Move that changed the selection the new object
    // gets Submit or Cancel.
    if (Input::GetKeyDown(KeyCode::Return)) ExecuteEvents::Execute(selected_.Get(), BaseData(), EventTriggerType::Submit);
    if (Input::GetKeyDown(KeyCode::Escape)) ExecuteEvents::Execute(selected_.Get(), BaseData(), EventTriggerType::Cancel);
}

void EventSystem::Process() {
    ProcessKeys();

    // Touches.
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        auto& st = pointers_[t.fingerId];
        // Tested before DataFor fills the entry that the line above created; afterwards a new
        // finger could not be told from a known one.
        bool fresh = !st.data;
        PointerEventData& d = DataFor(t.fingerId);
        d.button = PointerButton::Left;
        // The movement since the last frame, taken before position is overwritten: from (10, 10)
        // to (13, 14) gives (3, 4). A new touch has no earlier position and gets zero.
        d.delta = fresh || t.phase == TouchPhase::Began ? Vec2{} : Vec2{t.position.x - d.position.x, t.position.y - d.position.y};
        d.position = t.position;
        auto hits = RaycastAll(d.position);
        d.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
        bool pressed = t.phase == TouchPhase::Began;
        bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        ProcessPress(d, pressed, released, true);
        // The entry goes with the finger, so a reused id starts fresh. The references d and st are
        // invalid after the erase, hence the drag step only in the other branch.
        if (released)
            pointers_.erase(t.fingerId);
        else
            ProcessDrag(d), st.held = true;
    }

    // Mouse: the left button's data carries hover; each button presses and drags on its own.
    Vec3 m = Input::mousePosition();
    Vec2 pos{m.x, m.y};
    // One ray cast serves all three buttons, as they share the same position.
    auto hits = RaycastAll(pos);
    RaycastResult hit = hits.empty() ? RaycastResult{} : hits.front();
    for (int b = 0; b < 3; ++b) {
        // Left, right and middle use -1, -2 and -3, apart from finger ids counted from 0.
        int id = -1 - b;
        // Has to be read before DataFor, which creates the entry.
        bool fresh = pointers_.find(id) == pointers_.end();
        PointerEventData& d = DataFor(id);
        PointerState& st = pointers_[id];
        d.button = static_cast<PointerButton>(b);
        d.delta = fresh ? Vec2{} : Vec2{pos.x - d.position.x, pos.y - d.position.y};
        d.position = pos;
        d.pointerCurrentRaycast = hit;
        if (b == 0) {
            d.scrollDelta = Input::mouseScrollDelta();
        }
        bool held = Input::GetMouseButton(b);
        // The edges come from comparing with the state stored last frame, so a button held for
        // several frames gives one press and, once let go, one release.
        bool pressed = held && !st.held;
        bool released = !held && st.held;
        st.held = held;
        // Hover is updated before the press, so an object is entered before it receives
        // PointerDown.
        if (b == 0) HandleEnterExit(d, hit.gameObject.Get());
        ProcessPress(d, pressed, released, false);
        ProcessDrag(d);
        // Tied to the left button's pass so that the wheel is sent once a frame, to the nearest
        // object upwards that handles Scroll.
        if (b == 0 && (d.scrollDelta.x != 0 || d.scrollDelta.y != 0))
            ExecuteEvents::ExecuteHierarchy(hit.gameObject.Get(), d, EventTriggerType::Scroll);
    }
}

}  // namespace torvex
