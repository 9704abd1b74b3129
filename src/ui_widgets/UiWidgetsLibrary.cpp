#include "ui_widgets/UiWidgetsLibrary.h"

#include "lua_host/LuaBinders.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/Light.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SpriteRenderer.h"
#include "ui_widgets/UIParticle.h"
#include "ui_widgets/UIWrapItemTween.h"
#include "ui_widgets/UiWidgetsLua.h"

namespace vask {

void UiWidgetsLibrary::Register() {
    torvex::ComponentClasses::Register<torvex::Renderer>();
    torvex::ComponentClasses::Register<torvex::SpriteRenderer>();
    torvex::ComponentClasses::Register<torvex::Light>();
    torvex::ComponentClasses::Register<UIWrapItemTween>();
    torvex::ComponentClasses::Register<UIParticle>();
    LuaBinders::Add("UiWidgets", LuaBinders::UI_WIDGETS, &BindUiWidgets);
}

}  // namespace vask
