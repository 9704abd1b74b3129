/*
 * Builds the exception for Lua errors, reports it through the host's hook, and links a failed Lua
 * call to the native exception behind it. The constructor gathers the stack text and then reports.
 * A native exception recorded in the thread-local tLastNative is picked up by ThrowCallError,
 * which attaches it as the inner exception if the error text matches.
 */
#include "platform/lua/LuaException.h"

#include <execinfo.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace luart {

namespace {

std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}

ErrorReportHook& Hook() {
    static ErrorReportHook hook;
    return hook;
}

constexpr const char* kTracebackHeader = "\nstack traceback:";

thread_local bool tReporting = false;
thread_local std::exception_ptr tLastNative;

std::string DescribeInner(const std::exception_ptr& inner) {
    try {
        std::rethrow_exception(inner);
    } catch (const std::exception& e) {
        return std::string(corelib::KindNameOf(e)) + ": " + e.what() + "\n";
    } catch (...) {
        return "unknown exception\n";
    }
}

std::string StackFor(const std::exception_ptr& inner, int skipFrames) {
    if (!inner) return CurrentNativeTrace(skipFrames + 1);
    try {
        std::rethrow_exception(inner);
    } catch (const LuaException& e) {
        return e.StackTrace();
    } catch (...) {
    }
    return DescribeInner(inner) + CurrentNativeTrace(skipFrames + 1);
}

void Report(const std::string& message, const std::string& stack) {
    if (tReporting) return;
    // The hook is copied out and run without the lock, so it may call SetErrorReportHook. An
    // exception it throws leaves through the LuaException constructor, after tReporting is cleared
    // for later reports.
    ErrorReportHook hook;
    {
        std::lock_guard lock(HookMutex());
        hook = Hook();
    }
    if (!hook) return;
    tReporting = true;
    try {
        hook(message, stack);
    } catch (...) {
        tReporting = false;
        throw;
    }
    tReporting = false;
}

bool IsLuaException(const std::exception_ptr& e) {
    if (!e) return false;
    try {
        std::rethrow_exception(e);
    } catch (const LuaException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// An inner LuaException is the same error at an earlier stage (a raised message converted by
// Guarded, a converted exception reaching a protected call): it was reported then.
LuaException::LuaException(std::string message, std::exception_ptr inner, int skipFrames)
    : corelib::Exception(std::move(message), inner), stack_(StackFor(inner, skipFrames)) {
    if (!IsLuaException(inner)) Report(Message(), stack_);
}

void SetErrorReportHook(ErrorReportHook hook) {
    std::lock_guard lock(HookMutex());
    Hook() = std::move(hook);
}

std::exception_ptr LastNativeException() noexcept { return tLastNative; }
void SetLastNativeException(std::exception_ptr error) noexcept { tLastNative = std::move(error); }

int Traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (!msg) {
        if (!lua_isnoneornil(L, 1) && luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) return 1;
        msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    // A message raised with its traceback (RaiseMessage, a coroutine's failure) keeps its one.
    if (std::strstr(msg, kTracebackHeader)) return 1;
    // Level 1 starts the traceback at the function that raised the error, leaving out this
    // handler.
    luaL_traceback(L, L, msg, 1);
    return 1;
}

void RaiseMessage(lua_State* L, const std::string& message) {
    luaL_traceback(L, L, message.c_str(), 1);
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    throw LuaException(std::move(text));
}

// The text must begin with the recorded message because the handler appends its traceback after
// it: "bad index" matches "bad index\nstack traceback:...". The record is cleared even on a
// mismatch, so an old exception cannot attach to a later error.
std::exception_ptr TakeNativeCause(const std::string& errorText) noexcept {
    std::exception_ptr last = std::move(tLastNative);
    tLastNative = nullptr;
    if (!last) return nullptr;
    try {
        std::rethrow_exception(last);
    } catch (const LuaException& e) {
        const std::string& m = e.Message();
        if (!m.empty() && errorText.compare(0, m.size(), m) == 0) return last;
    } catch (...) {
    }
    return nullptr;
}

void ThrowCallError(lua_State* L, int top) {
    std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "error object is not a string";
    lua_settop(L, top);
    std::exception_ptr cause = TakeNativeCause(message);
    throw LuaException(std::move(message), std::move(cause));
}

std::string CurrentNativeTrace(int skipFrames) {
    void* frames[64];
    int n = backtrace(frames, 64);
    char** names = backtrace_symbols(frames, n);
    std::string out;
    // Frame 0 is this function. With the constructor's default of 1, StackFor passes 2 and the
    // loop starts at 3, which skips this function, StackFor and the constructor if none is
    // inlined.
    for (int i = skipFrames + 1; i < n; ++i) {
        out += "  at ";
        out += names ? names[i] : "?";
        out += '\n';
    }
    // backtrace_symbols returns one block, so the strings are not freed singly.
    std::free(names);
    return out;
}

}  // namespace luart
