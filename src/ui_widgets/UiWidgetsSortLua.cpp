// The Lua classes of the sort binders and monitors and of the polygon image.

#include "platform/lua/Binder.h"
#include "platform/engine/ui/Camera.h"
#include "platform/lua/StateContext.h"
#include "ui_widgets/UISettingHooks.h"
#include "ui_widgets/UISort.h"
#include "ui_widgets/UiWidgetsLua.h"

namespace vask {

namespace {

void BinderSortChange(UISortBinder& b, int sort) { b.OnSortChange(sort); }
UISortMonitor* BinderMonitor(UISortBinder& b) { return b.monitor(); }
void BinderSetMonitor(UISortBinder& b, UISortMonitor* m) { b.SetMonitor(m); }
int BinderOffset(UISortBinder& b) { return b.offset(); }
void BinderSetOffset(UISortBinder& b, int v) { b.SetOffset(v); }
int BinderSort(UISortBinder& b) { return b.sort(); }

void MonitorRegister(UISortMonitor& m, UISortBinder* b) { m.Register(b); }
void MonitorUnRegister(UISortMonitor& m, UISortBinder* b) { m.UnRegister(b); }

// The reference parameter needs a live image, while the camera is passed on as a pointer, exactly
// as received.
bool PolygonHit(PolygonImage& p, torvex::Vec2 screenPoint, torvex::Camera* eventCamera) {
    return p.IsRaycastLocationValid(screenPoint, eventCamera);
}

}  // namespace

void BindSortWidgets(luart::LuaState& state) {
    state.BeginModule(nullptr);
    // Kept in a variable instead of one chained expression, because the class information is
    // needed again for the fallback below.
    auto binder = luart::Class<"UISortBinder", UISortBinder, torvex::ScriptComponent>(state);
    binder.Method<"OnSortChange", &BinderSortChange>()
        .Var<"monitor", &BinderMonitor, &BinderSetMonitor>()
        .Var<"offset", &BinderOffset, &BinderSetOffset>()
        .ReadOnly<"sort", &BinderSort>();
    // Read while the class is still open; the pointer is used after End, when the fallbacks are
    // added.
    const luart::ClassInfo* binderInfo = binder.Info();
    binder.End();
    auto monitor = luart::Class<"UISortMonitor", UISortMonitor, torvex::ScriptComponent>(state);
    monitor.Method<"Register", &MonitorRegister>().Method<"UnRegister", &MonitorUnRegister>();
    const luart::ClassInfo* monitorInfo = monitor.Info();
    monitor.End();
    luart::Class<"PolygonImage", PolygonImage, torvex::Image>(state)
        .Method<"IsRaycastLocationValid", &PolygonHit>()
        .End();
    state.EndModule();
    // The concrete binders and monitors have no Lua class of their own.
    auto* context = state.Context();
    // The cast succeeds for any class derived from UISortBinder, so a new concrete binder is
    // covered without a change here. Scripts then see it with the members of UISortBinder only,
    // and members it adds need a class of their own.
    context->AddFallbackClass(
        [](const corelib::Object& o) { return dynamic_cast<const UISortBinder*>(&o) != nullptr; }, binderInfo);
    // Same rule for monitors. The pointer form of dynamic_cast gives null for an unrelated object
    // instead of throwing, which makes it usable as a plain test.
    context->AddFallbackClass(
        [](const corelib::Object& o) { return dynamic_cast<const UISortMonitor*>(&o) != nullptr; }, monitorInfo);
}

}  // namespace vask
