#include "ui_widgets/UIDepth.h"

#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Guard.h"
#include "platform/lua/Stack.h"

namespace vask {

const corelib::Type& UIDepth::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIDepth>("UIDepth", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("order", &UIDepth::order)
                                        .Field("isUI", &UIDepth::isUI)
                                        .Done();
    return t;
}

void UIDepth::SetOrder(int value) {
    order = value;
    Setorder();
}

void UIDepth::Setorder() {
    torvex::SceneObject& go = *sceneObject();
    if (isUI) {
        torvex::Ref<torvex::Canvas> canvas = go.GetComponent<torvex::Canvas>();
        if (!canvas) canvas = go.AddComponent<torvex::Canvas>();
        if (!go.GetComponent<torvex::GraphicRaycaster>()) go.AddComponent<torvex::GraphicRaycaster>();
        canvas->SetOverrideSorting(true);
        canvas->SetSortingOrder(order);
        canvas->SetEnabled(true);
        return;
    }
    for (const auto& r : go.GetComponentsInChildren<torvex::Renderer>(false))
        if (torvex::Alive(r)) r->SetSortingOrder(order);
}

namespace {

// depth:SetOrder(order): exactly a UIDepth and a number.
int DepthSetOrder(lua_State* L) {
    if (lua_gettop(L) != 2 || lua_type(L, 2) != LUA_TNUMBER) luart::ThrowArgError(L, "UIDepth.SetOrder");
    auto* depth = luart::ToObjectAs<UIDepth>(L, 1);
    if (!depth || !torvex::Alive(depth)) luart::ThrowArgError(L, "UIDepth.SetOrder");
    depth->SetOrder(luart::TruncateToInt32(lua_tonumber(L, 2)));
    return 0;
}

}  // namespace

void UIDepth::Register(luart::LuaState& state) {
    bind::BindClass<"UIDepth", UIDepth, torvex::ScriptComponent>(state)
        .Raw("SetOrder", &luart::Protect<&DepthSetOrder>)
        .End();
}

}  // namespace vask
