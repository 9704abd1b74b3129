/*
 * Turns global pointer-down events into Lua calls for two panel components. While enabled, each
 * keeps a delegate to itself in UIGlobalEvent; a press first passes LeavesFocus, then goes to the
 * function listener in mFunc if one is present, else to the table function named by mLeaveFocus.
 * Function handles carry a reference count managed by hand, so they are dropped and swapped
 * through Release and Replace. LuaFloatEvent also subscribes to the bind and dispose notifications
 * of the LuaCmp it serves, and each of them drops its function listener.
 */
#include "lua_components/LuaCmpFloat.h"

#include "core/UIGlobalEvent.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/SortingLayer.h"
#include "platform/lua/LuaException.h"

namespace vask {

namespace {

// A handle without a positive reference counts as no listener, so callers fall back to the named
// function.
bool Present(const std::shared_ptr<luart::LuaFunction>& fn) { return fn && fn->GetReference() > 0; }

// Disposes only a handle that still holds a reference, then clears the pointer, so a second call
// does nothing.
void Release(std::shared_ptr<luart::LuaFunction>& fn) {
    if (Present(fn)) fn->Dispose();
    fn.reset();
}

// Folds the empty name into "none", which lets the press handlers test the optional alone.
std::optional<std::string> NameOrNone(std::optional<std::string> name) {
    if (name && name->empty()) return std::nullopt;
    return name;
}

// The function listener replaced by `fn`. The same listener again (same reference) keeps the
// handle; the count its conversion took is given back, so a later release still frees it.
void Replace(std::shared_ptr<luart::LuaFunction>& current, std::shared_ptr<luart::LuaFunction> fn) {
    if (Present(current) && Present(fn) && current->GetReference() == fn->GetReference()) {
        // Setting the same function twice brings the count to 2; this takes it back to 1, the
        // share held by `current`.
        if (current->RefCount() > 1) fn->Dispose();
        return;
    }
    // A null `fn` passes through here too and simply clears the listener.
    Release(current);
    current = std::move(fn);
}

// The panel's canvas for lower mode: its own, else its graphic's, else the first graphic's
// among the object and its descendants.
torvex::Canvas* PanelCanvas(const torvex::SceneObject& go) {
    if (torvex::Canvas* c = go.GetComponent<torvex::Canvas>().Get()) return c;
    // An object with its own graphic answers with that graphic's canvas even if it is null;
    // descendants are searched only when it has no graphic.
    if (torvex::Graphic* g = go.GetComponent<torvex::Graphic>().Get()) return g->canvas();
    torvex::Graphic* g = go.GetComponentInChildren<torvex::Graphic>().Get();
    return g ? g->canvas() : nullptr;
}

// Whether the press of `data` leaves the panel of `self` (transform `trans`).
bool LeavesFocus(const torvex::Behaviour& self, const torvex::Transform* trans, bool isLower, corelib::Object* data) {
    if (!torvex::Alive(&self) || !self.enabled()) return false;
    auto* press = dynamic_cast<torvex::PointerEventData*>(data);
    torvex::SceneObject* target = press ? press->pointerPress.Get() : nullptr;
    // A press that hit no live object does not count as leaving, and neither does an event of
    // another type.
    if (!torvex::Alive(target)) return false;
    // Climbs from the pressed object to the root; meeting the panel on the way means the press was
    // on it or inside it.
    for (const torvex::Transform* t = target->transform(); t; t = t->parent())
        if (t == trans) return false;
    if (isLower && self.sceneObject()) {
        const torvex::Canvas* canvas = PanelCanvas(*self.sceneObject());
        if (torvex::Alive(canvas)) {
            const torvex::RaycastResult& hit = press->pointerPressRaycast;
            // Within one sorting layer the order decides: for a panel at 5, a hit at 7 is above
            // and keeps the focus, while a hit at 5 or below leaves it.
            if (canvas->sortingLayerID() == hit.sortingLayer) {
                if (canvas->sortingOrder() < hit.sortingOrder) return false;
            } else if (torvex::SortingLayer::GetLayerValueFromID(canvas->sortingLayerID()) <
                       torvex::SortingLayer::GetLayerValueFromID(hit.sortingLayer)) {
                return false;
            }
        }
    }
    // Also reached in lower mode when the panel has no live canvas, where there is nothing to
    // compare with.
    return true;
}

// Calls a live function listener with the values `push` pushes; false when it is not live.
template <class PushArgs>
bool CallListener(luart::LuaFunction& fn, PushArgs push) {
    if (!fn.IsAlive()) {
        torvex::Log::Warning("LuaFunction not alive");
        return false;
    }
    fn.BeginPCall();
    // BeginPCall must be matched by EndPCall on every path, so an exception from pushing or
    // calling closes the call before it travels on.
    try {
        push(fn.CallL());
        fn.PCall();
    } catch (...) {
        fn.EndPCall();
        throw;
    }
    fn.EndPCall();
    return true;
}

// Enabling and disabling both build their delegate here, so Remove is given the same target and
// method as Add.
UIGlobalEvent::GlobalPointerDown Handler(LuaCmpFloat* self) {
    return UIGlobalEvent::GlobalPointerDown::Bind(self, &LuaCmpFloat::OnGlobalPress);
}
UIGlobalEvent::GlobalPointerDown Handler(LuaFloatEvent* self) {
    return UIGlobalEvent::GlobalPointerDown::Bind(self, &LuaFloatEvent::OnGlobalPress);
}

}  // namespace

// ---- LuaCmpFloat ------------------------------------------------------------------------------

void LuaCmpFloat::SetListener(std::optional<std::string> name) {
    mLeaveFocus = NameOrNone(std::move(name));
    // The function listener has to go, since it would otherwise take precedence over the new name.
    Release(mFunc);
}
// Leaves mLeaveFocus alone, so the name applies again once the function is released.
void LuaCmpFloat::SetListener(std::shared_ptr<luart::LuaFunction> fn) { Replace(mFunc, std::move(fn)); }

void LuaCmpFloat::OnGlobalPress(corelib::Object* eventData) {
    if (!LeavesFocus(*this, mTrans.Get(), isLower, eventData)) return;
    if (!Present(mFunc)) {
        if (mLeaveFocus) CallFunction(*mLeaveFocus);
        return;
    }
    // The copy keeps the handle object in existence if the listener replaces or clears itself
    // during the call.
    const std::shared_ptr<luart::LuaFunction> fn = mFunc;
    CallListener(*fn, [this](lua_State* L) {
        if (L) PushTable(L);
    });
}

void LuaCmpFloat::Awake() {
    LuaCmp::Awake();
    // LeavesFocus compares against this transform; until it is set, no press can be recognised as
    // inside the panel.
    mTrans = torvex::Ref<torvex::Transform>(transform());
}
void LuaCmpFloat::OnEnable() {
    UIGlobalEvent::onGlobalPointerDown().Add(Handler(this));
    LuaCmp::OnEnable();
}
void LuaCmpFloat::OnDisable() {
    UIGlobalEvent::onGlobalPointerDown().Remove(Handler(this));
    LuaCmp::OnDisable();
}
// The name is also a registered field that can be filled without SetListener, so an empty one is
// folded to none here.
void LuaCmpFloat::OnBindLua() { mLeaveFocus = NameOrNone(mLeaveFocus); }
void LuaCmpFloat::OnDispose() { Release(mFunc); }

const corelib::Type& LuaCmpFloat::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaCmpFloat>("LuaCmpFloat", "Vask")
                                        .Base<LuaCmp>()
                                        .Field("mLeaveFocus", &LuaCmpFloat::mLeaveFocus)
                                        .Field("isLower", &LuaCmpFloat::isLower)
                                        .Done();
    return t;
}

// ---- LuaFloatEvent ----------------------------------------------------------------------------

void LuaFloatEvent::SetListener(std::optional<std::string> name) {
    mLeaveFocus = NameOrNone(std::move(name));
    Release(mFunc);
}
void LuaFloatEvent::SetListener(std::shared_ptr<luart::LuaFunction> fn) { Replace(mFunc, std::move(fn)); }

void LuaFloatEvent::Follow(LuaCmp& cmp) {
    // Start may run after SetLuaCmp has already subscribed; the flag prevents a second
    // subscription to the same notifications.
    if (following_) return;
    cmp.onBindLua.Add(corelib::Delegate<void()>::Bind(this, &LuaFloatEvent::BindStep));
    cmp.onDispose.Add(corelib::Delegate<void()>::Bind(this, &LuaFloatEvent::ReleaseStep));
    following_ = true;
}
void LuaFloatEvent::Unfollow(LuaCmp& cmp) {
    cmp.onBindLua.Remove(corelib::Delegate<void()>::Bind(this, &LuaFloatEvent::BindStep));
    cmp.onDispose.Remove(corelib::Delegate<void()>::Bind(this, &LuaFloatEvent::ReleaseStep));
    following_ = false;
}

void LuaFloatEvent::SetLuaCmp(LuaCmp* cmp) {
    if (cmp == mLuaCmp.Get()) return;
    if (LuaCmp* old = mLuaCmp.Get(); torvex::Alive(old)) Unfollow(*old);
    // Cleared even when the old component is dead and Unfollow was skipped; otherwise Follow would
    // return early and never subscribe to the new one.
    following_ = false;
    mLuaCmp = torvex::Ref<LuaCmp>(cmp);
    if (torvex::Alive(cmp)) {
        Follow(*cmp);
        // Attaching counts as a bind, so a function listener set earlier is dropped. Set the
        // component first and the function after it.
        BindStep();
    } else {
        ReleaseStep();
    }
}

// Runs on each bind of the followed component and drops the function listener, so Lua has to set
// it again after a rebind.
void LuaFloatEvent::BindStep() {
    if (!torvex::Alive(mLuaCmp)) return;
    Release(mFunc);
    mLeaveFocus = NameOrNone(mLeaveFocus);
}
void LuaFloatEvent::ReleaseStep() { Release(mFunc); }

void LuaFloatEvent::OnGlobalPress(corelib::Object* eventData) {
    if (!LeavesFocus(*this, mTrans.Get(), isLower, eventData)) return;
    LuaCmp* cmp = mLuaCmp.Get();
    torvex::Object* transfer = mTransfer.Get();
    if (Present(mFunc)) {
        const std::shared_ptr<luart::LuaFunction> fn = mFunc;
        // The listener gets the component's table and then the transfer object. Dead ones are left
        // out, not passed as nil, so without a live component the transfer object comes first.
        CallListener(*fn, [&](lua_State* L) {
            if (!L) return;
            if (torvex::Alive(cmp)) cmp->PushTable(L);
            if (torvex::Alive(transfer)) luart::Push(L, transfer);
        });
        return;
    }
    // The named function lives in the component's table and so needs it alive; a function listener
    // does not.
    if (!torvex::Alive(cmp) || !mLeaveFocus) return;
    if (torvex::Alive(transfer)) cmp->CallFunction(*mLeaveFocus, transfer);
    else cmp->CallFunction(*mLeaveFocus);
}

void LuaFloatEvent::Awake() { mTrans = torvex::Ref<torvex::Transform>(transform()); }
void LuaFloatEvent::Start() {
    // Picks up a component that was put in the field without going through SetLuaCmp.
    if (LuaCmp* cmp = mLuaCmp.Get(); torvex::Alive(cmp)) {
        Follow(*cmp);
        BindStep();
    }
}
void LuaFloatEvent::OnEnable() { UIGlobalEvent::onGlobalPointerDown().Add(Handler(this)); }
void LuaFloatEvent::OnDisable() { UIGlobalEvent::onGlobalPointerDown().Remove(Handler(this)); }
void LuaFloatEvent::OnDestroy() { SetLuaCmp(nullptr); }

const corelib::Type& LuaFloatEvent::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaFloatEvent>("LuaFloatEvent", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mLuaCmp", &LuaFloatEvent::mLuaCmp)
                                        .Field("mLeaveFocus", &LuaFloatEvent::mLeaveFocus)
                                        .Field("mTransfer", &LuaFloatEvent::mTransfer)
                                        .Field("isLower", &LuaFloatEvent::isLower)
                                        .Done();
    return t;
}

// ---- Lua classes --------------------------------------------------------------------------------

namespace {

template <class T>
int SetListenerOf(lua_State* L) {
    if (lua_gettop(L) != 2) luart::ThrowArgError(L, "LuaFloatCmp.SetListener");
    T* self = luart::CheckObject<T>(L, 1);
    if (!self) throw corelib::NullReferenceException();
    // A Lua function selects the handle overload; any other value is read as the name of a table
    // function.
    if (lua_type(L, 2) == LUA_TFUNCTION) self->SetListener(luart::StateContext::Require(L).ToFunction(L, 2));
    else self->SetListener(luart::CheckString(L, 2));
    return 0;
}
VASK_LUA_FN(FloatSetListener) { return SetListenerOf<LuaCmpFloat>(L); }
VASK_LUA_FN(EventSetListener) { return SetListenerOf<LuaFloatEvent>(L); }

// A wrong argument count and a wrong object type raise the same error, so callers use the result
// without a null test.
LuaFloatEvent* EventArg(lua_State* L, int count, const char* method) {
    auto* self = lua_gettop(L) == count ? luart::ToObjectAs<LuaFloatEvent>(L, 1) : nullptr;
    if (!self) luart::ThrowArgError(L, method);
    return self;
}
VASK_LUA_FN(EventGetLuaCmp) {
    luart::Push(L, EventArg(L, 1, "LuaFloatEvent.get_luaCmp")->mLuaCmp.Get());
    return 1;
}
VASK_LUA_FN(EventSetLuaCmp) {
    LuaFloatEvent* self = EventArg(L, 2, "LuaFloatEvent.set_luaCmp");
    // Tested before converting, because SetLuaCmp takes a null pointer as a request to detach.
    if (!luart::IsObject<LuaCmp>(L, 2)) luart::ThrowArgError(L, "LuaFloatEvent.set_luaCmp");
    self->SetLuaCmp(luart::ToObjectAs<LuaCmp>(L, 2));
    return 0;
}
VASK_LUA_FN(EventGetTransfer) {
    luart::Push(L, EventArg(L, 1, "LuaFloatEvent.get_transfer")->mTransfer.Get());
    return 1;
}
VASK_LUA_FN(EventSetTransfer) {
    LuaFloatEvent* self = EventArg(L, 2, "LuaFloatEvent.set_transfer");
    if (!luart::IsObject<torvex::Object>(L, 2)) luart::ThrowArgError(L, "LuaFloatEvent.set_transfer");
    self->mTransfer = torvex::Ref<torvex::Object>(luart::ToObjectAs<torvex::Object>(L, 2));
    return 0;
}

}  // namespace

void LuaCmpFloat::Register(luart::LuaState& state) {
    bind::BindClass<"LuaCmpFloat", LuaCmpFloat, LuaCmp>(state).Raw("SetListener", &FloatSetListener).End();
}

void LuaFloatEvent::Register(luart::LuaState& state) {
    bind::BindClass<"LuaFloatEvent", LuaFloatEvent, torvex::ScriptComponent>(state)
        .Raw("SetListener", &EventSetListener)
        .RawVar("luaCmp", &EventGetLuaCmp, &EventSetLuaCmp)
        .RawVar("transfer", &EventGetTransfer, &EventSetTransfer)
        .End();
}

}  // namespace vask
