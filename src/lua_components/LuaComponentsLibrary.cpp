/*
 * Connects the Lua component layer to the script host and the engine. Register stores binding
 * functions under fixed names, adds one binder for the classes outside those names, and makes the
 * component classes known to the engine. No Lua state is needed at that point: the stored
 * functions take one as their parameter and do their work when they are called with it. The last
 * step gives LuaManager a factory that creates an asset loader on a scene object.
 */
#include "lua_components/LuaComponentsLibrary.h"

#include "lua_components/AnimationAdapter.h"
#include "lua_components/LuaAssetLoader.h"
#include "lua_components/LuaCmp.h"
#include "lua_components/LuaCmpFloat.h"
#include "lua_components/LuaCmpExtend.h"
#include "lua_components/LuaContainer.h"
#include "lua_components/LuaObject.h"
#include "lua_components/LuaSrf.h"
#include "lua_host/LuaBindCustom.h"
#include "lua_host/LuaBindHooks.h"
#include "lua_host/LuaBinders.h"
#include "lua_host/LuaManager.h"
#include "platform/engine/ComponentClasses.h"

namespace vask {

namespace {

// The classes that are no hub rows, into the global table.
void BindLuaComponents(luart::LuaState& state) {
    // The null module name opens the global table, and the matching EndModule must follow once the
    // classes are in.
    state.BeginModule(nullptr);
    AnimationAdapter::Register(state);
    LuaAssetLoader::Register(state);
    BindSrfValues(state);
    state.EndModule();
    // Adds a fallback for existing classes and no class of its own, so it stands outside the
    // module. It finds the Lua class of ScriptComponent and does nothing if that is not registered
    // yet, so that class has to come first.
    BindModuleObjects(state);
}

}  // namespace

void LuaComponentsLibrary::Register() {
    // LuaCmpApp, LuaCmpItem and LuaScene have no row: LuaCmp::Register and LuaContainer::Register
    // install fallbacks that push them as their base class.
    LuaBindCustom::Set("LuaCmp.Register", &LuaCmp::Register);
    LuaBindCustom::Set("LuaContainer.Register", &LuaContainer::Register);
    LuaBindCustom::Set("LuaPage.Register", &LuaPage::Register);
    LuaBindCustom::Set("LuaSrf.Register", &LuaSrf::Register);
    LuaBindCustom::Set("LuaCmpFloat.Register", &LuaCmpFloat::Register);
    LuaBindCustom::Set("LuaFloatEvent.Register", &LuaFloatEvent::Register);
    LuaBinders::Add("LuaComponents", LuaBinders::LUA_COMPONENTS, &BindLuaComponents);
    // The functions grafted onto the scene-object and component classes.
    LuaBindHooks::Fill("LuaCmpExtend.Register", "LuaComponents", &LuaCmpExtend::Register);
    LuaBindHooks::Fill("LuaCmpExtend.RegisterCmp", "LuaComponents", &LuaCmpExtend::RegisterCmp);

    // The abstract bases, such as BaseLuaObject and BaseLuaObjectUpdate, are left out because they
    // cannot be created.
    torvex::ComponentClasses::Register<LuaCmp>();
    torvex::ComponentClasses::Register<LuaCmpApp>();
    torvex::ComponentClasses::Register<LuaCmpItem>();
    torvex::ComponentClasses::Register<LuaContainer>();
    torvex::ComponentClasses::Register<LuaPage>();
    torvex::ComponentClasses::Register<LuaScene>();
    torvex::ComponentClasses::Register<LuaSrf>();
    torvex::ComponentClasses::Register<LuaAssetLoader>();
    torvex::ComponentClasses::Register<LuaOnAssetLoad>();
    torvex::ComponentClasses::Register<LuaCmpFloat>();
    torvex::ComponentClasses::Register<LuaFloatEvent>();
    torvex::ComponentClasses::Register<LuaBehaviour>();
    torvex::ComponentClasses::Register<LuaGameObject>();
    torvex::ComponentClasses::Register<LuaObjectUpdate>();
    torvex::ComponentClasses::Register<LuaObjectLateUpdate>();
    torvex::ComponentClasses::Register<LuaObjectFixedUpdate>();
    torvex::ComponentClasses::Register<IntLuaGameObjectInitData>();
    torvex::ComponentClasses::Register<LuaSerializeRef>();
    // The host object's own named asset set.
    LuaManager::SetAssetLoaderFactory([](torvex::SceneObject& go) -> torvex::Ref<torvex::Component> {
        // Adds a new loader on each call without looking for an existing one, and hands it back as
        // a reference to the component base.
        return torvex::Ref<torvex::Component>(go.AddComponent<LuaAssetLoader>().Get());
    });
}

}  // namespace vask
