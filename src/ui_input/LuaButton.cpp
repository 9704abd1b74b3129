/*
 * Routes pointer, drag and selection events of a UI object to Lua handlers kept in numbered slots,
 * where each slot pairs a function with a method name. An event override checks that the component
 * is enabled, picks its slot and goes through CallFunc to Call, which prefers the function and
 * otherwise calls the named method on the LuaCmp. Function handles are counted, so replacing or
 * dropping one goes with a Dispose. SetLuaCmp and Start attach the button to the component's bind
 * and dispose notifications; these empty the function slots but leave the names.
 */
#include "ui_input/LuaButton.h"

#include <utility>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Type.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Text.h"
#include "platform/lua/Convert.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/Stack.h"
#include "ui_input/LuaHandlers.h"

namespace vask {

namespace {

using torvex::Ref;

int PushNil(lua_State* L) {
    lua_pushnil(L);
    return 1;
}

// Gives FuncName something to return by reference for an index outside the array; a local string
// would dangle.
const std::string& NoName() {
    static const std::string none;
    return none;
}

}  // namespace

const char* LuaButton::KindName(EventKind kind) noexcept {
    switch (kind) {
        case EventKind::Click: return "Click";
        case EventKind::DoubleClick: return "DoubleClick";
        case EventKind::Press: return "Press";
        case EventKind::Select: return "Select";
        case EventKind::BeginDrag: return "BeginDrag";
        case EventKind::Drag: return "Drag";
        case EventKind::EndDrag: return "EndDrag";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "?";
}

const corelib::Type& LuaButton::StaticType() {
    // The registration runs once, at the first call. mFunc and mParam are not among the registered
    // fields.
    static const corelib::Type& t = corelib::Type::Register<LuaButton>("LuaButton", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mLuaCmp", &LuaButton::mLuaCmp)
                                        .Field("mTransfer", &LuaButton::mTransfer)
                                        .Field("mFuncName", &LuaButton::mFuncName)
                                        .Done();
    return t;
}

const corelib::Type& LuaButtonUI::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaButtonUI>("LuaButtonUI", "Vask")
                                        .Base<LuaButton>()
                                        .Field("mButton", &LuaButtonUI::mButton)
                                        .Field("mLbl", &LuaButtonUI::mLbl)
                                        .Done();
    return t;
}

const corelib::Type& LuaButtonCom::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<LuaButtonCom>("LuaButtonCom", "Vask").Base<LuaButtonUI>().Done();
    return t;
}

const corelib::Type& LuaButtonDrag::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<LuaButtonDrag>("LuaButtonDrag", "Vask").Base<LuaButtonUI>().Done();
    return t;
}

LuaButton::LuaButton(int slots) {
    // A negative count is taken as 0. Both arrays get the same length, so one index addresses the
    // name and the function of a slot.
    mFuncName.resize(static_cast<size_t>(slots < 0 ? 0 : slots));
    mFunc.resize(mFuncName.size());
}

LuaButton::~LuaButton() = default;

void LuaButton::ThrowNotSupported(EventKind kind) const {
    // The dynamic type is asked, so the message names the concrete class: Drag on a LuaButtonCom
    // gives "the event [Drag] not support for LuaButtonCom".
    const corelib::Type* type = GetType();
    throw corelib::NotSupportedException(std::string("the event [") + KindName(kind) + "] not support for " +
                                         (type ? type->Name() : std::string("LuaButton")));
}

// A stored name array may be shorter than the slots: both arrays grow to reach idx.
void LuaButton::EnsureSlots(int idx) {
    // With two stored names and idx 3, need is 4 and two empty names are added. Callers reject a
    // negative idx first, since the cast would turn -2 into a huge size.
    const size_t need = static_cast<size_t>(idx) + 1;
    if (mFuncName.size() < need) mFuncName.resize(need);
    if (mFunc.size() < need) mFunc.resize(need);
}

// The reference points into mFuncName, so it must not be kept across a call that may grow the
// array.
const std::string& LuaButton::FuncName(int idx) const {
    return idx >= 0 && static_cast<size_t>(idx) < mFuncName.size() ? mFuncName[idx] : NoName();
}

// Tells of a function only: a slot served by a name gives false, and a function that is no longer
// alive still gives true.
bool LuaButton::HasFunc(int idx) const {
    return idx >= 0 && static_cast<size_t>(idx) < mFunc.size() && mFunc[idx] != nullptr;
}

// The slot's function has to go, because Call prefers a function and would never reach the new
// name.
void LuaButton::SetFunc(int idx, std::string name) {
    if (idx < 0) return;
    EnsureSlots(idx);
    mFuncName[idx] = std::move(name);
    // The slot is emptied before Dispose runs, so it never holds a handle that has been given
    // back.
    if (auto old = std::exchange(mFunc[idx], nullptr)) old->Dispose();
}

// A null fn empties the function slot, after which the slot's name serves again.
void LuaButton::SetFunc(int idx, std::shared_ptr<luart::LuaFunction> fn) {
    if (idx < 0) return;
    EnsureSlots(idx);
    // The test on fn comes first: with both sides null, nothing is disposed through a null
    // pointer, and the exchange below finds nothing to drop.
    if (fn && fn == mFunc[idx]) {
        fn->Dispose();  // the count this handle was taken with
        return;
    }
    if (auto old = std::exchange(mFunc[idx], std::move(fn))) old->Dispose();
}

// The three overloads differ only in the EventValue they build. The default one has kind None and
// adds no argument.
void LuaButton::CallFunc(int idx) { Call(idx, EventValue{}); }
void LuaButton::CallFunc(int idx, bool value) { Call(idx, EventValue{EventValue::Kind::Bool, value, {}}); }
void LuaButton::CallFunc(int idx, torvex::Vec2 value) { Call(idx, EventValue{EventValue::Kind::Vec2, false, value}); }

// Collects the arguments in handler order and then takes one of two routes, the function or the
// named method. A press with a transfer object and a parameter gives args (true, transfer, param);
// with neither, just (true).
void LuaButton::Call(int idx, const EventValue& value) {
    if (idx < 0) return;
    EnsureSlots(idx);
    // Everything the call needs is taken first: the handler may change the button or destroy it.
    const std::shared_ptr<luart::LuaFunction> fn = mFunc[idx];
    // A destroyed component counts as none: a function is then called without the table, and a
    // name has nothing to be called on.
    const Ref<LuaCmp> cmp = torvex::Alive(mLuaCmp.Get()) ? mLuaCmp : Ref<LuaCmp>();
    const std::string name = mFuncName[idx];
    std::vector<corelib::Value> args;
    if (value.kind == EventValue::Kind::Bool) args.emplace_back(value.b);
    if (value.kind == EventValue::Kind::Vec2) args.push_back(corelib::Value::FromStruct(corelib::Type::Of<torvex::Vec2>(), value.v));
    if (torvex::Object* t = transfer()) args.push_back(corelib::Value::FromEngineObject(t->weak_from_this()));
    if (!mParam.IsNone()) args.push_back(mParam);

    // A function takes precedence even when it is dead: the call ends with a warning and does not
    // fall back to the name.
    if (fn) {
        if (!fn->IsAlive()) {
            torvex::Log::Warning("LuaButton Func not alive", this);
            return;
        }
        // BeginPCall has to be matched by one end of the call. If pushing an argument throws, the
        // catch block ends it before rethrowing; PCall stays outside the try block so that its own
        // failure does not end the call twice.
        fn->BeginPCall();
        try {
            lua_State* L = fn->CallL();
            int32_t ref = 0;
            lua_State* tableL = nullptr;
            // A component without a table leaves the table out, as no component does.
            if (cmp && cmp->CheckTable(ref, tableL)) cmp->PushTable(L);
            for (const corelib::Value& v : args) luart::PushValue(L, v);
        } catch (...) {
            fn->EndPCall();
            throw;
        }
        fn->PCall();  // a failure has ended the call
        fn->EndPCall();
        return;
    }
    // A slot with neither a function nor a usable name is normal, so the event is dropped
    // silently.
    if (!cmp || name.empty()) return;
    // The table is not part of args here; the component gets the name and only the arguments that
    // follow the table.
    cmp->CallFunction(name, &args);
}

// Needs a live mLuaCmp, which both callers check. The component is remembered in subscribed_, so
// it can still be left after mLuaCmp has changed.
void LuaButton::Subscribe() {
    LuaCmp* cmp = mLuaCmp.Get();
    cmp->onBindLua.Add(corelib::Delegate<void()>::Bind(this, &LuaButton::OnBindTable));
    cmp->onDispose.Add(corelib::Delegate<void()>::Bind(this, &LuaButton::OnDispose));
    subscribed_ = cmp;
}

void LuaButton::Unsubscribe() {
    // Works from subscribed_ and not from mLuaCmp, which is public and may already refer to
    // another component.
    LuaCmp* cmp = subscribed_;
    subscribed_ = nullptr;
    if (!torvex::Alive(cmp)) return;
    cmp->onBindLua.Remove(corelib::Delegate<void()>::Bind(this, &LuaButton::OnBindTable));
    cmp->onDispose.Remove(corelib::Delegate<void()>::Bind(this, &LuaButton::OnDispose));
}

// A destroyed component counts as null on both sides. Assigning the current component again
// returns early, so the functions already set survive.
void LuaButton::SetLuaCmp(LuaCmp* cmp) {
    LuaCmp* current = torvex::Alive(mLuaCmp.Get()) ? mLuaCmp.Get() : nullptr;
    LuaCmp* next = torvex::Alive(cmp) ? cmp : nullptr;
    if (current == next) return;
    Unsubscribe();
    // The reference is stored first because Subscribe reads it and OnBindTable does nothing
    // without it.
    mLuaCmp = Ref<LuaCmp>(next);
    if (next) {
        Subscribe();
        OnBindTable();
    } else {
        OnDispose();
    }
}

// A component set before the start (in a template) is followed from now on. Functions the
// scripts set before the start stay: no table was bound since.
void LuaButton::Start() {
    // When SetLuaCmp has already subscribed to this component, a second Subscribe would add both
    // delegates twice.
    if (!torvex::Alive(mLuaCmp.Get()) || subscribed_ == mLuaCmp.Get()) return;
    Subscribe();
}

// Runs as the component's bind notification and also straight from SetLuaCmp. Functions set before
// a new component is assigned are therefore dropped, so scripts have to assign the component
// first.
void LuaButton::OnBindTable() {
    if (mLuaCmp) OnDispose();
}

// Names and array lengths stay. Emptied slots are skipped, so running it again does nothing.
void LuaButton::OnDispose() {
    for (auto& fn : mFunc)
        if (auto old = std::exchange(fn, nullptr)) old->Dispose();
}

// The strings are emptied in place and the array keeps its length, so slot indices stay valid.
void LuaButton::OnClear() {
    for (std::string& n : mFuncName) n.clear();
    OnDispose();
}

// Drops the parameter, names and functions; the component, its subscription and the transfer
// object stay.
void LuaButton::ClearEvent() {
    SetParam(corelib::Value());
    OnClear();
}

// A destroyed transfer object reads as null, so Call leaves it out of the arguments.
torvex::Object* LuaButton::transfer() const { return torvex::Alive(mTransfer.Get()) ? mTransfer.Get() : nullptr; }
void LuaButton::SetTransfer(torvex::Object* value) { mTransfer = Ref<torvex::Object>(value); }

void LuaButton::SetParam(corelib::Value value) {
    // The old handle is released before the assignment overwrites the value that refers to it.
    ReleaseLuaHandle(mParam);
    mParam = std::move(value);
}

void LuaButton::OnDestroy() {
    SetParam(corelib::Value());
    mTransfer = Ref<torvex::Object>();
    // For a live component this unsubscribes the button and then drops the slots' functions
    // through OnDispose.
    SetLuaCmp(nullptr);
}

int LuaButton::GetIsEnabled(lua_State* L) { return PushNil(L); }
void LuaButton::SetIsEnabled(bool) {}
int LuaButton::GetButton(lua_State* L) { return PushNil(L); }
void LuaButton::SetButton(torvex::Component*) {}
int LuaButton::GetLabel(lua_State* L) { return PushNil(L); }
void LuaButton::SetLabel(torvex::Component*) {}
int LuaButton::GetText(lua_State* L) { return PushNil(L); }
void LuaButton::SetText(const std::optional<std::string>&) {}
int LuaButton::GetColor(lua_State* L) { return PushNil(L); }
void LuaButton::SetColor(const torvex::Color&) {}
int LuaButton::GetTextColor(lua_State* L) { return PushNil(L); }
void LuaButton::SetTextColor(const torvex::Color&) {}

// ---- LuaButtonUI ------------------------------------------------------------------------------

int LuaButtonUI::GetIsEnabled(lua_State* L) {
    lua_pushboolean(L, enabled() ? 1 : 0);
    return 1;
}
// Sets two things: the component's enabled flag, which the event overrides test and GetIsEnabled
// reads, and the widget's interactable state.
void LuaButtonUI::SetIsEnabled(bool value) {
    SetEnabled(value);
    if (torvex::Button* b = mButton.Get()) b->SetInteractable(value);
}
int LuaButtonUI::GetButton(lua_State* L) {
    luart::Push(L, mButton.Get());
    return 1;
}
// Null clears the reference; a component of another type is ignored and the current button stays.
void LuaButtonUI::SetButton(torvex::Component* value) {
    if (!value) mButton = Ref<torvex::Button>();
    else if (auto* b = dynamic_cast<torvex::Button*>(value)) mButton = Ref<torvex::Button>(b);
}
int LuaButtonUI::GetLabel(lua_State* L) {
    luart::Push(L, mLbl.Get());
    return 1;
}
// Follows the same rule as SetButton: null clears, another type changes nothing.
void LuaButtonUI::SetLabel(torvex::Component* value) {
    if (!value) mLbl = Ref<torvex::Text>();
    else if (auto* t = dynamic_cast<torvex::Text*>(value)) mLbl = Ref<torvex::Text>(t);
}
int LuaButtonUI::GetText(lua_State* L) {
    if (torvex::Text* t = mLbl.Get()) luart::Push(L, t->text());
    else lua_pushnil(L);
    return 1;
}
void LuaButtonUI::SetText(const std::optional<std::string>& text) {
    if (torvex::Text* t = mLbl.Get()) t->SetText(text);
}
// Looks in order at the button's target graphic, the button's normal color and, only without a
// button, a graphic on the object itself. If none is found, the result is nil.
int LuaButtonUI::GetColor(lua_State* L) {
    if (torvex::Button* b = mButton.Get()) {
        if (torvex::Graphic* g = b->targetGraphic()) luart::Push(L, g->color());
        else luart::Push(L, b->colors().normalColor);
        return 1;
    }
    if (auto g = sceneObject()->GetComponent<torvex::Graphic>()) luart::Push(L, g->color());
    else lua_pushnil(L);
    return 1;
}
void LuaButtonUI::SetColor(const torvex::Color& color) {
    if (torvex::Button* b = mButton.Get()) {
        if (torvex::Graphic* g = b->targetGraphic()) g->SetColor(color);
        // The block is a copy, so the changed normal color takes effect only through SetColors.
        // The other colors of the block are kept.
        torvex::ColorBlock block = b->colors();
        block.normalColor = color;
        b->SetColors(block);
        return;
    }
    if (auto g = sceneObject()->GetComponent<torvex::Graphic>()) g->SetColor(color);
}
int LuaButtonUI::GetTextColor(lua_State* L) {
    if (torvex::Text* t = mLbl.Get()) luart::Push(L, t->color());
    else lua_pushnil(L);
    return 1;
}
void LuaButtonUI::SetTextColor(const torvex::Color& color) {
    if (torvex::Text* t = mLbl.Get()) t->SetColor(color);
}
void LuaButtonUI::OnDestroy() {
    LuaButton::OnDestroy();
    mButton = Ref<torvex::Button>();
    mLbl = Ref<torvex::Text>();
}

// ---- LuaButtonCom -----------------------------------------------------------------------------

int LuaButtonCom::GetEventIndex(EventKind kind) const {
    // The enum's first four values equal the slot constants, so Press (2) is slot 2. BeginDrag (4)
    // lies beyond IDX_SELECT and throws.
    const int k = static_cast<int>(kind);
    if (k < 0 || k > IDX_SELECT) ThrowNotSupported(kind);
    return k;
}

void LuaButtonCom::OnPointerClick(torvex::PointerEventData& d) {
    if (!enabled()) return;
    CallFunc(IDX_CLICK);
    // A double click comes on top of the click: a count of 2 calls slot 0 and then slot 1, while a
    // count of 3 calls slot 0 only.
    if (d.clickCount == 2) CallFunc(IDX_DOUBLE_CLICK);
}
// Down and up share the press slot; the handler tells them apart by true and false.
void LuaButtonCom::OnPointerDown(torvex::PointerEventData&) {
    if (enabled()) CallFunc(IDX_PRESS, true);
}
void LuaButtonCom::OnPointerUp(torvex::PointerEventData&) {
    if (enabled()) CallFunc(IDX_PRESS, false);
}
// Select and deselect share one slot in the same way.
void LuaButtonCom::OnSelect(torvex::BaseEventData&) {
    if (enabled()) CallFunc(IDX_SELECT, true);
}
void LuaButtonCom::OnDeselect(torvex::BaseEventData&) {
    if (enabled()) CallFunc(IDX_SELECT, false);
}

// ---- LuaButtonDrag ----------------------------------------------------------------------------

int LuaButtonDrag::GetEventIndex(EventKind kind) const {
    // The drag kinds come later in the enum than their slots, so they are mapped one by one: Drag
    // is 5 in the enum and slot 1 here.
    switch (kind) {
        case EventKind::BeginDrag: return IDX_BEGIN_DRAG;
        case EventKind::Drag: return IDX_DRAG;
        case EventKind::EndDrag: return IDX_END_DRAG;
        default: ThrowNotSupported(kind);
    }
}

torvex::Vec2 LuaButtonDrag::DragVector(const torvex::PointerEventData& d) const {
    const torvex::Camera* cam = d.pressEventCamera();
    if (!cam) return d.delta;
    const torvex::Vec3 world = cam->ScreenToWorldPoint(torvex::Vec3(d.delta.x, d.delta.y, 0.0f));
    const torvex::Vec3 local = transform()->InverseTransformDirection(world);
    return {local.x, local.y};
}

void LuaButtonDrag::OnBeginDrag(torvex::PointerEventData& d) {
    if (enabled() && d.button == torvex::PointerButton::Left) CallFunc(IDX_BEGIN_DRAG);
}
void LuaButtonDrag::OnDrag(torvex::PointerEventData& d) {
    // The vector is worked out only once the enabled and button tests have passed.
    if (enabled() && d.button == torvex::PointerButton::Left) CallFunc(IDX_DRAG, DragVector(d));
}
void LuaButtonDrag::OnEndDrag(torvex::PointerEventData& d) {
    if (enabled() && d.button == torvex::PointerButton::Left) CallFunc(IDX_END_DRAG);
}

}  // namespace vask
