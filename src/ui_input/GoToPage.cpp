/*
 * Turns a click into a call of a global Lua function with a page name. Awake prepares the button,
 * and Open applies the shared debounce, settles the name, logs and calls Lua. Scripts can call the
 * same Open through the class that Register declares.
 */
#include "ui_input/GoToPage.h"

#include "lua_host/LuaManager.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Guard.h"
#include "platform/lua/Stack.h"

namespace vask {

const corelib::Type& GoToPage::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<GoToPage>("GoToPage", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("winName", &GoToPage::winName)
                                        .Field("mClickInterval", &GoToPage::mClickInterval)
                                        .Done();
    return t;
}

void GoToPage::Awake() {
    torvex::SceneObject& go = *sceneObject();
    torvex::Ref<torvex::Button> button = go.GetComponent<torvex::Button>();
    if (!button) {
        // Only a button added here gets the listener; one already on the object is left with the
        // listeners it has.
        button = go.AddComponent<torvex::Button>();
        const torvex::Ref<GoToPage> self(this);
        button->onClick().AddListener([self](const corelib::Value&) {
            if (GoToPage* p = self.Get()) p->Open();
        });
    }
    if (auto image = go.GetComponent<torvex::Image>()) button->SetTargetGraphic(image.Get());
}

void GoToPage::Open() {
    const double now = torvex::Time::realtimeSinceStartup();
    // With the last accepted click at 10.0 and an interval of 0.5, a click at 10.3 is ignored and
    // one at 10.5 passes. Ignored clicks do not move the stamp, so they never lengthen the wait.
    if (now < mLastClickTime + mClickInterval) return;
    // Stamped before the Lua call, so a click whose call raises an error still starts the
    // interval.
    mLastClickTime = now;
    if (winName.empty()) winName = sceneObject()->name();
    torvex::Log::Info(winName + "     " + sceneObject()->name(), this);
    if (!winName.empty()) LuaManager::CallFunction(kFunction, winName);
}

namespace {

// page:Open(): argument 1 must be a GoToPage.
int PageOpen(lua_State* L) {
    auto* page = lua_gettop(L) >= 1 ? luart::ToObjectAs<GoToPage>(L, 1) : nullptr;
    if (!page || !torvex::Alive(page)) luart::ThrowArgError(L, "CancelOpen");
    page->Open();
    return 0;
}

}  // namespace

void GoToPage::Register(luart::LuaState& state) {
    bind::BindClass<"GoToPage", GoToPage, torvex::ScriptComponent>(state)
        .Raw("Open", &luart::Protect<&PageOpen>)
        .Field<"winName", &GoToPage::winName>()
        .Field<"mClickInterval", &GoToPage::mClickInterval>()
        .End();
}

}  // namespace vask
