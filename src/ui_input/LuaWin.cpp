/*
 * Runs a window whose behaviour lives in a Lua table. OnBindLua copies the window's settings into
 * that table, and methods such as Enter and Exit forward to the table's functions. A floating
 * window also listens for pointer presses anywhere in the UI and calls its Lua exit function when
 * one lands outside it. The listening_ flag ties the start and stop of that listener together
 * across binding, SetIsFloat, disposal and destruction. Transform, canvas, canvas group and
 * animation adapter are looked up on first use and then cached.
 */
#include "ui_input/LuaWin.h"

#include <exception>
#include <memory>

#include "core/UIGlobalEvent.h"
#include "platform/corelib/Type.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/SortingLayer.h"
#include "platform/lua/Stack.h"
#include "platform/lua/ValueTypes.h"

namespace vask {

namespace {

using torvex::Ref;

// Expects the table on top of the stack and leaves it there: key and value are pushed, which puts
// the table at -3, and lua_rawset pops both without running metamethods.
void SetBool(lua_State* L, const char* key, bool v) {
    lua_pushstring(L, key);
    lua_pushboolean(L, v ? 1 : 0);
    lua_rawset(L, -3);
}
void SetInt(lua_State* L, const char* key, int32_t v) {
    lua_pushstring(L, key);
    lua_pushinteger(L, v);
    lua_rawset(L, -3);
}

// The listener's identity: one per window, whatever handler object carries it.
corelib::DelegateKey PressKey(const LuaWin* win) {
    return corelib::DelegateKey::Of(static_cast<const void*>(win), &LuaWin::OnGlobalPress);
}
// A handler equal to the window's listener, for removing it.
corelib::Delegate<void(corelib::Object*)> PressHandle(const corelib::DelegateKey& key) {
    // The empty body is never meant to run; the delegate exists only so that its key matches the
    // registered one.
    return corelib::Delegate<void(corelib::Object*)>::Keyed([](corelib::Object*) {}, key);
}

}  // namespace

// The pointer parameter only selects the overload for this enum and is not read.
const corelib::Type& StaticTypeOf(const LuaWin::SizeStyle*) {
    static const corelib::Type& t = corelib::Type::Register<LuaWin::SizeStyle>("LuaWin.SizeStyle", "Vask")
                                        .EnumValue("Calc", LuaWin::SizeStyle::Calc)
                                        .EnumValue("Empty", LuaWin::SizeStyle::Empty)
                                        .EnumValue("FullScreen", LuaWin::SizeStyle::FullScreen)
                                        .EnumValue("Custom", LuaWin::SizeStyle::Custom)
                                        .Done();
    return t;
}

const corelib::Type& LuaWin::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<LuaWin>("LuaWin", "Vask")
                                        .Base<LuaContainer>()
                                        .Field("mAutoHide", &LuaWin::mAutoHide)
                                        .Field("mIsFloat", &LuaWin::mIsFloat)
                                        .Field("mFloatLower", &LuaWin::mFloatLower)
                                        .Field("mIsFixed", &LuaWin::mIsFixed)
                                        .Field("mIsBackLayer", &LuaWin::mIsBackLayer)
                                        .Field("mNoCover", &LuaWin::mNoCover)
                                        .Field("mMutex", &LuaWin::mMutex)
                                        .Field("mSort", &LuaWin::mSort)
                                        .Field("mLifeTime", &LuaWin::mLifeTime)
                                        .Field("mSizeStyle", &LuaWin::mSizeStyle)
                                        .Field("mRect", &LuaWin::mRect)
                                        .Field("mAnima", &LuaWin::mAnima)
                                        .Done();
    return t;
}

LuaWin::~LuaWin() {
    // The key is built from the window's address, so a listener left behind could be mistaken for
    // that of a later window placed at the same address.
    if (listening_) UIGlobalEvent::onGlobalPointerDown().Remove(PressHandle(PressKey(this)));
}

void LuaWin::Enter() { CallFunction(Func_Enter); }
void LuaWin::Exit() { CallFunction(Func_Exit); }
void LuaWin::Return() {
    // Exit stands in when CallFunction reports false for the return function.
    if (!CallFunction(Func_Return)) CallFunction(Func_Exit);
}
void LuaWin::Refresh() { CallFunction(Func_Refresh); }
void LuaWin::Help() { CallFunction(Func_Help); }

void LuaWin::OnBindLua() {
    int32_t ref = 0;
    lua_State* bound = nullptr;
    if (CheckTable(ref, bound)) {
        // An error while filling the table is held back until the stack is restored, the state
        // entry has ended and listening has started. It is then rethrown, so the base class's
        // OnBindLua does not run in that case.
        std::exception_ptr failure;
        {
            luart::LuaState* state = LuaState();
            // Holding the link allows the check below whether the state is still open; the saved
            // stack top may only be restored on an open state.
            const std::shared_ptr<luart::StateLink> link = state->Context()->Link();
            const luart::StateEntry entry(link.get());
            lua_State* L = state->EntryL();
            const int top = lua_gettop(L);
            try {
                PushTable(L);
                SetBool(L, "mAutoHide", mAutoHide);
                SetBool(L, "mIsFloat", mIsFloat);
                SetBool(L, "mFloatLower", mFloatLower);
                SetBool(L, "mIsFixed", mIsFixed);
                SetBool(L, "mIsBackLayer", mIsBackLayer);
                SetBool(L, "mNoCover", mNoCover);
                SetInt(L, "mMutex", mMutex);
                SetInt(L, "mSort", mSort);
                lua_pushliteral(L, "mLifeTime");
                lua_pushnumber(L, mLifeTime);
                lua_rawset(L, -3);
                SetInt(L, "mSizeStyle", static_cast<int32_t>(mSizeStyle));
                lua_pushliteral(L, "mRect");
                luart::Push(L, mRect);
                lua_rawset(L, -3);
                lua_pushliteral(L, "mAnima");
                // Uses anima() and not the field, so an adapter that was not assigned is first
                // looked up on the window's object.
                luart::PushObject(L, anima(), typeid(AnimationAdapter));
                lua_rawset(L, -3);
            } catch (...) {
                failure = std::current_exception();
            }
            if (link->IsOpen()) lua_settop(L, top);
        }
        if (mIsFloat) StartListening();
        if (failure) std::rethrow_exception(failure);
    }
    LuaContainer::OnBindLua();
}

void LuaWin::OnDispose() {
    // The listener goes first, so that no later press calls into a disposed container.
    StopListening();
    LuaContainer::OnDispose();
}

torvex::Transform* LuaWin::cachedTransform() {
    if (!mTrans) {
        torvex::SceneObject* go = sceneObject();
        mTrans = Ref<torvex::Transform>(go ? go->transform() : nullptr);
    }
    return mTrans.Get();
}

AnimationAdapter* LuaWin::anima() {
    if (AnimationAdapter* a = mAnima.Get()) return a;
    torvex::SceneObject* go = sceneObject();
    mAnima = go ? Ref<AnimationAdapter>(go->GetComponent<AnimationAdapter>().Get()) : Ref<AnimationAdapter>();
    return mAnima.Get();
}

torvex::Canvas* LuaWin::CheckCanvas() {
    if (!mCanvas) {
        torvex::SceneObject* go = sceneObject();
        mCanvas = go ? Ref<torvex::Canvas>(go->GetComponent<torvex::Canvas>().Get()) : Ref<torvex::Canvas>();
        // Done only when the canvas is looked up, before depth() or SetDepth() touch its sorting
        // order. A canvas is not added when the object has none; depth() then gives 0 and
        // SetDepth() does nothing.
        if (torvex::Canvas* c = mCanvas.Get()) c->SetOverrideSorting(true);
    }
    return mCanvas.Get();
}

torvex::CanvasGroup* LuaWin::CheckCanvasGroup() {
    if (!mCanvasGroup) {
        torvex::SceneObject* go = sceneObject();
        // Adds the group when it is absent, so even reading alpha() can change the object's
        // components. Without an object, alpha() reports 1.
        if (go) mCanvasGroup = Ref<torvex::CanvasGroup>(go->GetOrAddComponent<torvex::CanvasGroup>().Get());
    }
    return mCanvasGroup.Get();
}

int32_t LuaWin::depth() {
    torvex::Canvas* c = CheckCanvas();
    return c ? c->sortingOrder() : 0;
}
void LuaWin::SetDepth(int32_t value) {
    if (torvex::Canvas* c = CheckCanvas()) c->SetSortingOrder(value);
}

float LuaWin::alpha() {
    torvex::CanvasGroup* g = CheckCanvasGroup();
    return g ? g->alpha() : 1.0f;
}
void LuaWin::SetAlpha(float value) {
    if (torvex::CanvasGroup* g = CheckCanvasGroup()) g->SetAlpha(value);
}

void LuaWin::SetIsFloat(bool value) {
    mIsFloat = value;
    if (value) StartListening();
    else StopListening();
}

// The handler holds the window weakly: a window gone from memory is skipped and dropped.
void LuaWin::StartListening() {
    // Repeated starts, such as binding after SetIsFloat(true), must not add a second handler.
    if (listening_) return;
    std::weak_ptr<corelib::Object> weak = weak_from_this();
    // The handler carries a copy of the key, so it can still remove itself once the window's
    // memory is gone.
    const corelib::DelegateKey key = PressKey(this);
    UIGlobalEvent::onGlobalPointerDown().Add(corelib::Delegate<void(corelib::Object*)>::Keyed(
        [weak, key](corelib::Object* data) {
            // The locked pointer keeps the window in memory until OnGlobalPress returns, even if
            // the Lua exit function destroys it.
            if (std::shared_ptr<corelib::Object> self = weak.lock()) {
                static_cast<LuaWin*>(self.get())->OnGlobalPress(data);
                return;
            }
            UIGlobalEvent::onGlobalPointerDown().Remove(PressHandle(key));
        },
        key));
    listening_ = true;
}

void LuaWin::StopListening() {
    if (!listening_) return;
    listening_ = false;
    UIGlobalEvent::onGlobalPointerDown().Remove(PressHandle(PressKey(this)));
}

void LuaWin::OnGlobalPress(corelib::Object* eventData) {
    // A window can be destroyed in the engine while its memory is still held elsewhere; the first
    // press after that drops the listener.
    if (IsDestroyed()) {
        StopListening();
        return;
    }
    // Event data of another type gives null here, which skips both tests below and leads straight
    // to the exit call.
    auto* data = dynamic_cast<torvex::PointerEventData*>(eventData);
    torvex::Transform* own = cachedTransform();
    if (data && own) {
        if (torvex::SceneObject* pressed = data->pointerPress.Get()) {
            // Climbs from the pressed object to the root. A press on a button inside a panel
            // inside this window reaches the window's transform at the third step and is ignored.
            for (torvex::Transform* t = pressed->transform(); t; t = t->parent())
                if (t == own) return;
        }
    }
    // With mFloatLower set, a press on something drawn above the window does not close it. In the
    // same layer, a window of order 10 stays open for a hit of order 20, but exits for one of
    // order 10 or 5.
    if (mFloatLower && data) {
        torvex::SceneObject* go = sceneObject();
        // Read directly and not through CheckCanvas, so a mere press does not switch on override
        // sorting.
        torvex::Canvas* canvas = go ? go->GetComponent<torvex::Canvas>().Get() : nullptr;
        if (canvas) {
            const torvex::RaycastResult& hit = data->pointerPressRaycast;
            if (canvas->sortingLayerID() == hit.sortingLayer) {
                if (canvas->sortingOrder() < hit.sortingOrder) return;
            } else if (torvex::SortingLayer::GetLayerValueFromID(canvas->sortingLayerID()) <
                       torvex::SortingLayer::GetLayerValueFromID(hit.sortingLayer)) {
                return;
            }
        }
    }
    CallFunction(Func_Exit);
}

}  // namespace vask
