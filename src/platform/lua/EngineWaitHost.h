#pragma once
// The wait host over the engine's routines: every wait is a routine on the owning script
// component, so waits die with it. The owner is not the component whose beat is switched off
// for pauses: a pause must not drop pending waits. A finished wait whose state cannot be
// entered (another thread runs in it) resumes in a later frame. Waits start on the main
// thread only.

#include <memory>
#include <unordered_map>

#include "platform/engine/ScriptComponent.h"
#include "platform/lua/StateContext.h"
#include "platform/lua/WaitHost.h"

namespace luart {

class EngineWaitHost : public WaitHost {
public:
    // `link`: the state the resumers enter (nullptr: none to guard).
    explicit EngineWaitHost(torvex::Ref<torvex::ScriptComponent> owner, std::shared_ptr<StateLink> link = nullptr)
        : owner_(std::move(owner)), link_(std::move(link)) {}

    // An Operation wait needs a torvex::AsyncOperation (else ArgumentException). A destroyed
    // owner starts nothing and gives 0. Off the main thread: InvalidOperationException.
    int StartWait(WaitKind kind, double seconds, std::shared_ptr<corelib::Object> operation,
                  std::function<void()> resume) override;
    void StopWait(int id) override;

private:
    torvex::Ref<torvex::ScriptComponent> owner_;
    std::shared_ptr<StateLink> link_;
    std::unordered_map<int, torvex::RoutineHandle> routines_;
    int next_ = 1;
};

}  // namespace luart
