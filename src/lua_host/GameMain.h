#pragma once
// The game entry component the start scene carries: the application root whose initialisation
// hook starts the Lua host and then the device bridge (its module start is filled by the
// device-bridge library; until then that slot is empty and skipped).

#include <functional>

#include "core/Main.h"

namespace vask {

class GameMain : public Main {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    using Start = std::function<void()>;

    // The device bridge's start: CoreModule<SDK>::Init<LuaSDK>().
    static void SetSdkStart(Start start);
    static bool hasSdkStart();

    // Starts LuaManager, then the device bridge. Failures propagate to the root's creation.
    void OnInit() override;
};

}  // namespace vask
