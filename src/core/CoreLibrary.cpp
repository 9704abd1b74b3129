/*
 * Registers the core's component classes with the engine and supplies the start function of the
 * thread module. The three classes without a source file get their run-time types here through one
 * shared template.
 */
#include "core/CoreLibrary.h"

#include "core/CoreModule.h"
#include "core/DebugCmp.h"
#include "core/EmptyCmp.h"
#include "core/HUD.h"
#include "core/Main.h"
#include "core/ModuleStart.h"
#include "core/Page.h"
#include "core/ProgressHub.h"
#include "core/SceneRoot.h"
#include "core/ScreenEvent.h"
#include "core/ThreadManager.h"
#include "platform/engine/ComponentClasses.h"

namespace vask {

namespace {

// Each T has its own static, so registration happens on the first call for that class and a name
// passed later has no effect.
template <class T>
const corelib::Type& MarkerType(const char* name) {
    static const corelib::Type& t =
        corelib::Type::Register<T>(name, "Vask").template Base<torvex::ScriptComponent>().Done();
    return t;
}

}  // namespace

// The classes without a source file of their own.
const corelib::Type& EmptyCmp::StaticType() { return MarkerType<EmptyCmp>("EmptyCmp"); }
const corelib::Type& SceneRoot::StaticType() { return MarkerType<SceneRoot>("SceneRoot"); }
const corelib::Type& Page::StaticType() { return MarkerType<Page>("Page"); }

void CoreLibrary::Register() {
    // Init returns at once while a ThreadManager is alive, so running this function again creates
    // no second one.
    ModuleStart::Set("ThreadManager", ModuleStart::THREAD_MANAGER, [] { CoreModule<ThreadManager>::Init(); });

    using torvex::ComponentClasses;
    ComponentClasses::Register<Main>();
    ComponentClasses::Register<ThreadManager>();
    ComponentClasses::Register<HUD>();
    ComponentClasses::Register<DebugCmp>();
    ComponentClasses::Register<ProgressHub>();
    ComponentClasses::Register<ScreenEvent>();
    // These three carry no registered fields of their own, only the script component base.
    ComponentClasses::Register<EmptyCmp>();
    ComponentClasses::Register<SceneRoot>();
    ComponentClasses::Register<Page>();
}

}  // namespace vask
