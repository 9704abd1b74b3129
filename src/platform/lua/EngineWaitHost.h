#pragma once
// The wait host over the engine's routines: every wait is a routine on the owning script
// component (the Lua host), so waits die with it and stop when it is disabled.

#include <unordered_map>

#include "platform/engine/ScriptComponent.h"
#include "platform/lua/WaitHost.h"

namespace luart {

class EngineWaitHost : public WaitHost {
public:
    explicit EngineWaitHost(torvex::Ref<torvex::ScriptComponent> owner) : owner_(std::move(owner)) {}

    // An Operation wait needs a torvex::AsyncOperation (else ArgumentException). A destroyed
    // owner starts nothing and gives 0.
    int StartWait(WaitKind kind, double seconds, std::shared_ptr<corelib::Object> operation,
                  std::function<void()> resume) override;
    void StopWait(int id) override;

private:
    torvex::Ref<torvex::ScriptComponent> owner_;
    std::unordered_map<int, torvex::RoutineHandle> routines_;
    int next_ = 1;
};

}  // namespace luart
