#pragma once
// The exception that carries a Lua error into native code, the traceback message handler, the
// thread's last native exception and the hook through which every Lua error is reported.

#include <exception>
#include <functional>
#include <string>

#include "platform/corelib/Exceptions.h"
#include "platform/lua/LuaApi.h"

namespace luart {

class LuaException : public corelib::Exception {
public:
    // Builds the exception and reports it through the error-report hook, unless `inner` is a
    // LuaException (a later stage of an error reported already). `skipFrames` native frames
    // are left out of the current trace.
    explicit LuaException(std::string message, std::exception_ptr inner = nullptr, int skipFrames = 1);

    const char* KindName() const noexcept override { return "LuaException"; }
    // An inner LuaException's stack text; else the inner exception's text and the current
    // native trace; else the current native trace.
    const std::string& StackTrace() const noexcept { return stack_; }

private:
    std::string stack_;
};

// Called with (message, stack text) by every LuaException construction, on the constructing
// thread. A construction made while the hook runs on the same thread is not reported again.
using ErrorReportHook = std::function<void(const std::string& message, const std::string& stack)>;
void SetErrorReportHook(ErrorReportHook hook);

// The last native exception converted into a Lua error on this thread.
std::exception_ptr LastNativeException() noexcept;
void SetLastNativeException(std::exception_ptr error) noexcept;
// Takes (and clears) the last native exception when it is the cause of a failed call's
// error text (the text begins with its message); otherwise clears it and gives null.
std::exception_ptr TakeNativeCause(const std::string& errorText) noexcept;

// Message handler for lua_pcall: appends a Lua traceback to a string message.
int Traceback(lua_State* L);

// Raises `message` with a Lua traceback appended as a LuaException (no inner exception).
[[noreturn]] void RaiseMessage(lua_State* L, const std::string& message);

// After a failed lua_pcall: takes the error text from the top, restores the top to `top` and
// throws LuaException with the text and the thread's last native exception.
[[noreturn]] void ThrowCallError(lua_State* L, int top);

// The native trace of the calling thread, without its first `skipFrames` frames.
std::string CurrentNativeTrace(int skipFrames = 0);

}  // namespace luart
