/*
 * Runs each wait as a coroutine on the owner component: it yields the engine's wait once, then
 * retries each frame until it can enter the state and call resume. StartWait files the running
 * handle under an id, through which StopWait can cancel it.
 */
#include "platform/lua/EngineWaitHost.h"

#include <string>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Log.h"

namespace luart {

namespace {

// The parameters are taken by value because the coroutine outlives the StartWait call; references
// would dangle after the first yield.
torvex::Routine WaitThenResume(WaitKind kind, float seconds, std::shared_ptr<torvex::AsyncOperation> op,
                               std::function<void()> resume, std::shared_ptr<StateLink> link) {
    switch (kind) {
        case WaitKind::Seconds: co_yield torvex::WaitSeconds{seconds}; break;
        case WaitKind::FixedStep: co_yield torvex::WaitFixedStep{}; break;
        case WaitKind::EndOfFrame: co_yield torvex::WaitEndOfFrame{}; break;
        case WaitKind::NextFrame: co_yield nullptr; break;
        case WaitKind::Operation: co_yield op; break;
    }
    // Never beside another thread inside the state: try again in the next frame.
    for (;;) {
        // A successful entry is held while resume runs and is left on co_return.
        TryStateEntry entry(link.get());
        if (entry) {
            resume();
            co_return;
        }
        co_yield nullptr;
    }
}

}  // namespace

int EngineWaitHost::StartWait(WaitKind kind, double seconds, std::shared_ptr<corelib::Object> operation,
                              std::function<void()> resume) {
    std::shared_ptr<torvex::AsyncOperation> op;
    // A null operation fails the cast as well, so it throws too.
    if (kind == WaitKind::Operation) {
        op = std::dynamic_pointer_cast<torvex::AsyncOperation>(operation);
        if (!op) throw corelib::ArgumentException("the value to wait for is not an async operation", "op");
    }
    if (!torvex::IsMainThread())
        throw corelib::InvalidOperationException(std::string(WaitName(kind)) + " can only be called from the main thread");
    torvex::ScriptComponent* owner = owner_.Get();
    // Ids count up from 1, so 0 cannot be confused with a started wait.
    if (!owner) return 0;
    // Finished routines do not remove themselves; this sweep keeps the map from growing.
    std::erase_if(routines_, [](const auto& entry) { return !entry.second.IsRunning(); });
    const int id = next_++;
    torvex::RoutineHandle handle =
        owner->StartRoutine(WaitThenResume(kind, static_cast<float>(seconds), std::move(op), std::move(resume), link_));
    if (handle.IsRunning()) routines_.emplace(id, std::move(handle));
    return id;
}

// An unknown, finished or already stopped id does nothing.
void EngineWaitHost::StopWait(int id) {
    auto it = routines_.find(id);
    if (it == routines_.end()) return;
    if (torvex::ScriptComponent* owner = owner_.Get()) owner->StopRoutine(it->second);
    routines_.erase(it);
}

}  // namespace luart
