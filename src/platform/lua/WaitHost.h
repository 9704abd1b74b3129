#pragma once
// The wait functions the bootstrap's coroutine helpers call. Each starts a routine on the
// host (the component that owns the routines, over the engine's routines) which waits and then
// calls a Lua function once:
//
//   WaitForSeconds(s, f)   s seconds of scaled time       WaitForFixedUpdate(f)  next fixed step
//   WaitForEndOfFrame(f)   the end of the frame           Yield(op, f)  next frame (op nil) or
//   StopCoroutine(id)      stops a wait; f is not called                until op is done
//
// The first four return the routine's id.

#include <functional>
#include <memory>

#include "platform/corelib/Object.h"

namespace luart {

class LuaState;

enum class WaitKind { Seconds, FixedStep, EndOfFrame, NextFrame, Operation };
// The coroutine helper that waits so ("coroutine.wait", ...).
const char* WaitName(WaitKind kind) noexcept;

class WaitHost {
public:
    virtual ~WaitHost() = default;
    // Starts a routine that waits as `kind` says (seconds for Seconds, operation for
    // Operation) and then calls `resume` once. Returns its id (> 0).
    virtual int StartWait(WaitKind kind, double seconds, std::shared_ptr<corelib::Object> operation,
                          std::function<void()> resume) = 0;
    // Stops a routine; unknown or finished ids are ignored.
    virtual void StopWait(int id) = 0;
};

// Registers the wait functions as globals of `state`, served by `host`. A Lua error inside a
// resumed function leaves the resume as LuaException (the routine ends with it).
void RegisterWaitFunctions(LuaState& state, std::shared_ptr<WaitHost> host);

}  // namespace luart
