/*
 * Forwards the callbacks of wrap and rotation views to functions of a Lua component, found by
 * names kept in the holder's fields. Each callback copies the name, asks Answerer for a live
 * component and calls the function, with the view as an extra first argument when transferView is
 * set. Callbacks that need a yes or no read it through MaybeBool and Answer, which turns a missing
 * boolean into false. AssureHolder is the way to give a view such a holder when it has none.
 */
#include "ui_input/WrapViewHolders.h"

#include <algorithm>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Type.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/Stack.h"

namespace vask {

namespace {

// A Lua answer that may be no boolean at all.
struct MaybeBool {
    // Empty means that the answer was no boolean, which is kept apart from a real false so that
    // Answer can warn about it.
    std::optional<bool> value;
    static MaybeBool Check(lua_State* L, int pos) {
        // The type is tested first because lua_toboolean turns every value into a truth value: 0
        // or a string would count as true, and nil as false.
        if (lua_type(L, pos) == LUA_TBOOLEAN) return MaybeBool{lua_toboolean(L, pos) != 0};
        return MaybeBool{};
    }
    // Accepts a value of whatever type, in step with Check, which reports a wrong type as empty
    // instead of failing.
    static bool Match(lua_State*, int) { return true; }
};

// The view as the object Lua receives (none when the view is no object).
corelib::Object* ViewObject(IWrapView& view) { return dynamic_cast<corelib::Object*>(&view); }
// The cast goes sideways from the interface to the object base, so it succeeds only if the
// concrete view class derives from both.
corelib::Object* ViewObject(IRotationView& view) { return dynamic_cast<corelib::Object*>(&view); }

}  // namespace

// ---- the holders' shared part -----------------------------------------------------------------

LuaCmp* LuaViewHolderBase::luaCmp() const { return torvex::Alive(mLuaCmp.Get()) ? mLuaCmp.Get() : nullptr; }

// Setting the same live component again is a no-op. If the pointer is equal but the component is
// dead, the reference is built anew.
void LuaViewHolderBase::SetLuaCmp(LuaCmp* cmp) {
    if (mLuaCmp.Get() == cmp && torvex::Alive(cmp)) return;
    mLuaCmp = torvex::Ref<LuaCmp>(cmp);
}

// Joins the reasons for not calling Lua into one null: no function name set, or no live component.
// The callbacks therefore need a single test.
LuaCmp* LuaViewHolderBase::Answerer(const std::string& name) const { return name.empty() ? nullptr : luaCmp(); }

// ---- LuaWrapViewHolder ------------------------------------------------------------------------

bool LuaWrapViewHolder::Answer(const std::optional<bool>& answer, const std::string& method) {
    // Warns once for each method name on this holder. If "InitRow" returns nil for 50 items, there
    // is one warning, and all 50 answers are false.
    if (answer) return *answer;
    if (std::find(warned_.begin(), warned_.end(), method) == warned_.end()) {
        warned_.push_back(method);
        torvex::Log::Warning("LuaWrapViewHolder: " + method + " answered no boolean; it counts as false", this);
    }
    return false;
}

// The result depends on how far the call got: true when no function is set up, false when the call
// failed or gave no boolean, else the Lua answer.
bool LuaWrapViewHolder::OnWrapViewInitItem(IWrapView& view, torvex::SceneObject* item, int32_t index) {
    const std::string name = onItemInit;  // the call may change the fields
    const torvex::Ref<LuaCmp> cmp(Answerer(name));
    // Nobody to ask counts as yes here, unlike in OnWrapViewRequestCount, where it counts as no.
    if (!cmp) return true;
    MaybeBool r;
    bool called;
    // Lua receives (view, item, index) or (item, index), so a script function must be written for
    // the setting in use. The index is passed on without shifting it to Lua's count from 1.
    if (transferView) called = cmp->CallFunction(name, LuaCmp::Result(r), ViewObject(view), item, index);
    else called = cmp->CallFunction(name, LuaCmp::Result(r), item, index);
    // The order matters: if the call failed, r.value is not looked at and no misleading warning
    // about a missing boolean is given.
    return called && Answer(r.value, name);
}

// No answer is expected, so neither a failed call nor a returned value has an effect on the view.
void LuaWrapViewHolder::OnWrapViewAlignItem(IWrapView& view, int32_t index) {
    const std::string name = onItemAlign;
    const torvex::Ref<LuaCmp> cmp(Answerer(name));
    if (!cmp) return;
    if (transferView) cmp->CallFunction(name, ViewObject(view), index);
    else cmp->CallFunction(name, index);
}

bool LuaWrapViewHolder::OnWrapViewRequestCount(IWrapView& view) {
    const std::string name = onRequestCount;
    const torvex::Ref<LuaCmp> cmp(Answerer(name));
    // Without a function to ask, the request is answered with false.
    if (!cmp) return false;
    MaybeBool r;
    bool called;
    if (transferView) called = cmp->CallFunction(name, LuaCmp::Result(r), ViewObject(view));
    else called = cmp->CallFunction(name, LuaCmp::Result(r));
    return called && Answer(r.value, name);
}

// ---- LuaRotationViewHolder --------------------------------------------------------------------

void LuaRotationViewHolder::OnRotationViewInitItem(IRotationView& view, torvex::Transform* item, int32_t index) {
    // The name is copied for the same reason as in LuaWrapViewHolder: the script may assign a new
    // one to the field during the call. The other rotation callbacks do likewise.
    const std::string name = onItemInit;
    const torvex::Ref<LuaCmp> cmp(Answerer(name));
    if (!cmp) return;
    // The item is a Transform here, while the wrap view's callback hands over a SceneObject, so
    // one Lua function cannot treat both alike.
    if (transferView) cmp->CallFunction(name, ViewObject(view), item, index);
    else cmp->CallFunction(name, item, index);
}

void LuaRotationViewHolder::OnRotationViewAlignItem(IRotationView& view, int32_t index) {
    const std::string name = onItemAlign;
    const torvex::Ref<LuaCmp> cmp(Answerer(name));
    if (!cmp) return;
    if (transferView) cmp->CallFunction(name, ViewObject(view), index);
    else cmp->CallFunction(name, index);
}

void LuaRotationViewHolder::OnRotationViewDragStarted(IRotationView& view) {
    const std::string name = onDragStarted;
    const torvex::Ref<LuaCmp> cmp(Answerer(name));
    if (!cmp) return;
    if (transferView) cmp->CallFunction(name, ViewObject(view));
    else cmp->CallFunction(name);
}

void LuaRotationViewHolder::OnRotationViewDragFinished(IRotationView& view) {
    const std::string name = onDragFinished;
    const torvex::Ref<LuaCmp> cmp(Answerer(name));
    if (!cmp) return;
    if (transferView) cmp->CallFunction(name, ViewObject(view));
    else cmp->CallFunction(name);
}

// ---- holder assurance -------------------------------------------------------------------------

LuaWrapViewHolder& LuaWrapViewExtend::AssureHolder(IWrapView& grid) {
    // Returns the view's live Lua holder, or attaches one. A later call for the same view takes
    // the early return once the view holds it.
    IWrapViewHolder* current = grid.holder();
    if (auto* own = dynamic_cast<LuaWrapViewHolder*>(current); own && torvex::Alive(own)) return *own;
    // A holder of another kind is never replaced: the caller gets an exception, and the view keeps
    // what it had. The text falls back to "?" for a holder that is no Object.
    if (current) {
        const auto* o = dynamic_cast<const corelib::Object*>(current);
        const std::string message = "WrapView.holder is allready set : " + (o ? o->ToString() : std::string("?"));
        torvex::Log::Error(message);
        throw corelib::InvalidOperationException(message);
    }
    // The interface gives no access to the scene object, so the view must itself be a component.
    // The null test comes before Alive and covers views that are not.
    auto* cmp = dynamic_cast<torvex::Component*>(&grid);
    if (!cmp || !torvex::Alive(cmp)) throw corelib::InvalidOperationException("the view is no live component");
    // A holder already on the scene object is reused with its fields as they are, and only
    // otherwise is a new one added.
    torvex::Ref<LuaWrapViewHolder> holder = cmp->sceneObject()->GetComponent<LuaWrapViewHolder>();
    if (!holder) holder = cmp->sceneObject()->AddComponent<LuaWrapViewHolder>();
    grid.SetHolder(holder.Get());
    return *holder;
}

// ---- run-time types ---------------------------------------------------------------------------

const corelib::Type& LuaWrapViewHolder::StaticType() {
    // mLuaCmp comes from LuaViewHolderBase, which is not named as a base here, so each holder type
    // has to register it itself.
    static const corelib::Type& t = corelib::Type::Register<LuaWrapViewHolder>("LuaWrapViewHolder", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mLuaCmp", &LuaWrapViewHolder::mLuaCmp)
                                        .Field("transferView", &LuaWrapViewHolder::transferView)
                                        .Field("onItemInit", &LuaWrapViewHolder::onItemInit)
                                        .Field("onItemAlign", &LuaWrapViewHolder::onItemAlign)
                                        .Field("onRequestCount", &LuaWrapViewHolder::onRequestCount)
                                        .Done();
    return t;
}

const corelib::Type& LuaRotationViewHolder::StaticType() {
    // The texts are the names under which the fields are known at run time, so they should change
    // only together with whatever looks them up.
    static const corelib::Type& t = corelib::Type::Register<LuaRotationViewHolder>("LuaRotationViewHolder", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mLuaCmp", &LuaRotationViewHolder::mLuaCmp)
                                        .Field("transferView", &LuaRotationViewHolder::transferView)
                                        .Field("onItemInit", &LuaRotationViewHolder::onItemInit)
                                        .Field("onItemAlign", &LuaRotationViewHolder::onItemAlign)
                                        .Field("onDragStarted", &LuaRotationViewHolder::onDragStarted)
                                        .Field("onDragFinished", &LuaRotationViewHolder::onDragFinished)
                                        .Done();
    return t;
}

}  // namespace vask
