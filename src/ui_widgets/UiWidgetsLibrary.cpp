/*
 * Makes the widget library known to the engine and to the Lua host. A single call registers the
 * component classes and the atlas data class, fills or declares the named hooks through which Lua
 * classes are extended, provides the packer's copy shader and adds the library's Lua binder. No
 * widget is created and no Lua class is opened here; the method only hands over types and function
 * pointers for later use.
 */
#include "ui_widgets/UiWidgetsLibrary.h"

#include "assets/PackTexture.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/Light.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SpriteRenderer.h"
#include "platform/engine/assets/DataObject.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/physics2d/PolygonCollider2D.h"
#include "ui_widgets/GraphicExtend.h"
#include "ui_widgets/UIAtlas.h"
#include "ui_widgets/UIAssetLoadAnim.h"
#include "ui_widgets/UIChart.h"
#include "ui_widgets/UIDepth.h"
#include "ui_widgets/UIGraphicLoader.h"
#include "ui_widgets/UIMeshLite.h"
#include "ui_widgets/UIMultiSprite.h"
#include "ui_widgets/UIImage.h"
#include "ui_widgets/UIParticle.h"
#include "ui_widgets/UIRawImage.h"
#include "ui_widgets/UIRepeat.h"
#include "ui_widgets/UISettingHooks.h"
#include "ui_widgets/UISort.h"
#include "ui_widgets/UISortQueue.h"
#include "ui_widgets/UISprite.h"
#include "ui_widgets/UISpriteLoader.h"
#include "ui_widgets/UITrail.h"
#include "ui_widgets/UIWrapGrid.h"
#include "ui_widgets/UIWrapItemTween.h"
#include "ui_widgets/UiWidgetsLua.h"
#include "ui_widgets/ChecktextWH.h"
#include "ui_widgets/EmojiImage.h"
#include "ui_widgets/ImageText.h"
#include "ui_widgets/UnderLine.h"
#include "ui_widgets/FitText.h"
#include "ui_widgets/RebuildText.h"
#include "ui_widgets/TextFitter.h"
#include "ui_widgets/TextVerticalGradientTwoColor.h"
#include "ui_widgets/UIInputLogic.h"

namespace vask {

// Each registration names its class as a template argument, so a new widget needs both its include
// above and its own line here. The copy shader is registered only when a lookup by name finds
// none, which keeps one that is already there.
void UiWidgetsLibrary::Register() {
    // Engine classes rather than widgets: UIWrapItemTween looks up all three with GetComponent
    // when it chooses what carries the alpha.
    torvex::ComponentClasses::Register<torvex::Renderer>();
    torvex::ComponentClasses::Register<torvex::SpriteRenderer>();
    torvex::ComponentClasses::Register<torvex::Light>();
    torvex::ComponentClasses::Register<UIWrapItemTween>();
    torvex::ComponentClasses::Register<UIParticle>();
    // The atlas is a data object and not a component, so it goes to a different registry from its
    // neighbours.
    torvex::DataObject::RegisterClass<UIAtlas>();
    torvex::ComponentClasses::Register<UIImage>();
    torvex::ComponentClasses::Register<UIRawImage>();
    torvex::ComponentClasses::Register<UISprite>();
    torvex::ComponentClasses::Register<UISpriteLoader>();
    torvex::ComponentClasses::Register<UIRepeat>();
    // The plain and the "New" variants are separate classes and each needs its own entry; the Lua
    // classes for the repeat bar and the chart are bound to the "New" ones.
    torvex::ComponentClasses::Register<UIRepeatNew>();
    torvex::ComponentClasses::Register<UIChart>();
    torvex::ComponentClasses::Register<UIChartNew>();
    // The graphic variables and the scene objects' and components' "UISprite".
    LuaBindHooks::Fill("GraphicExtend.Register", "UiWidgets", &GraphicExtend::Register);
    // Fills a second hook under the same library name. The hook names are plain strings that have
    // to match those used where the hooks are run, and the compiler cannot check that.
    LuaBindHooks::Fill("TransformExtend.Register", "UiWidgets", &TransformExtend::Register);
    // The packable widgets' pages are painted with the packer's copy shader.
    if (!torvex::Shader::Find(PackTexture::NORMAL_SHADER))
        torvex::Shader::Register(PackTexture::NORMAL_SHADER, torvex::ShaderBlend::Copy);
    torvex::ComponentClasses::Register<UITrail>();
    // The recycling grid; its Lua class runs "LuaWrapViewExtend.Register" while open, which the
    // list-view holders of a library above fill.
    torvex::ComponentClasses::Register<UIWrapGrid>();
    // The table is a class of its own beside the grid, so registering one does not cover the
    // other.
    torvex::ComponentClasses::Register<UIWrapTable>();
    LuaBindHooks::Declare("LuaWrapViewExtend.Register");
    // Sorting binders and the UI setting hooks (UIDepth's Lua class is opened by no binder).
    torvex::ComponentClasses::Register<torvex::PolygonCollider2D>();
    // Monitors and binders are registered type by type: the canvas, renderer, group and queue
    // forms are distinct classes, and an entry for one does not stand in for another.
    torvex::ComponentClasses::Register<UISortCanvasMonitor>();
    torvex::ComponentClasses::Register<UISortRendererMonitor>();
    torvex::ComponentClasses::Register<UISortCanvasBinder>();
    torvex::ComponentClasses::Register<UISortRendererBinder>();
    torvex::ComponentClasses::Register<UISortRendererGroupBinder>();
    torvex::ComponentClasses::Register<UISortRendererQueueBinder>();
    torvex::ComponentClasses::Register<UISortRendererQueueGroupBinder>();
    torvex::ComponentClasses::Register<UIDepth>();
    torvex::ComponentClasses::Register<UIGraphicSetting>();
    torvex::ComponentClasses::Register<PolygonImage>();
    torvex::ComponentClasses::Register<ShowRebuildQueueScript>();
    // The chat widgets.
    torvex::ComponentClasses::Register<ImageText>();
    // ChecktextWH is a script component, while ImageText derives from the engine's text and
    // EmojiImage from its raw image; all go through the same component registry.
    torvex::ComponentClasses::Register<ChecktextWH>();
    torvex::ComponentClasses::Register<UnderLine>();
    torvex::ComponentClasses::Register<EmojiImage>();
    // The text fitting, gradient and input validation helpers.
    torvex::ComponentClasses::Register<UIInputLogic>();
    torvex::ComponentClasses::Register<FitText>();
    torvex::ComponentClasses::Register<RebuildText>();
    torvex::ComponentClasses::Register<TextFitter>();
    torvex::ComponentClasses::Register<TextVerticalGradientTwoColor>();
    // Passes the address of BindUiWidgets without calling it. There is no Lua state in this
    // method, so the binding has to wait until the host runs its binders.
    LuaBinders::Add("UiWidgets", LuaBinders::UI_WIDGETS, &BindUiWidgets);
    // The remaining widgets are registered after the binder has been added; since that line only
    // hands over a function, they are still part of the same Register call.
    torvex::ComponentClasses::Register<UIGraphicLoader>();
    torvex::ComponentClasses::Register<UIAssetLoadAnim>();
    torvex::ComponentClasses::Register<UIMultiSprite>();
    torvex::ComponentClasses::Register<UIMultiTexture>();
    torvex::ComponentClasses::Register<UIMeshLite>();
    torvex::ComponentClasses::Register<UIMeshModifier>();
}

}  // namespace vask
