#pragma once
// The application root. On creation it makes itself the only root (an older root's object is
// destroyed at the end of the frame and the older root disposed at once), keeps its object
// across scene loads, installs the framework logger, runs the module starts (ModuleStart:
// AssetManager, ThreadManager, AudioManager and whatever later libraries add), then OnInit().

#include "platform/engine/Object.h"
#include "platform/engine/ScriptComponent.h"

namespace vask {

class Main : public torvex::ScriptComponent {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    // The stored root; when none or destroyed, the first active root in the loaded scenes
    // (stored then). Logs the error "main component can not find" when there is none.
    static torvex::Ref<Main> Instance();

    // The root's initialisation hook, run once at the end of its creation.
    virtual void OnInit() {}
    // Run on an older root when a newer one replaces it.
    virtual void OnDispose() {}

    void Awake() override;
    void OnDestroy() override;

protected:
    static inline torvex::Ref<Main> _Instance;
};

}  // namespace vask
