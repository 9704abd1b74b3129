#pragma once
// A counted handle of a Lua function. The same Lua function gives the same handle while one is
// alive. Calls follow the protected-call protocol:
//
//   fn->BeginPCall(); fn->Push(a); fn->Push(b); fn->PCall(); ...read results...; fn->EndPCall();
//
// PCall throws LuaException on failure, after restoring the stack top and ending the call (a
// later EndPCall with no call open does nothing; inside a nested call, do not end it again).

#include <memory>
#include <vector>

#include "platform/lua/Convert.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/LuaRef.h"
#include "platform/lua/Stack.h"

namespace luart {

class LuaFunction : public LuaRef {
public:
    static std::shared_ptr<LuaFunction> Make(std::shared_ptr<StateLink> link, int ref);
    ~LuaFunction() override;

    // Enters the state (EntryGuard.h), remembers the Lua thread it runs on and its top, and
    // pushes the traceback handler and the function.
    void BeginPCall() {
        if (!IsAlive()) ThrowNotAlive();
        OpenCall();
        lua_State* L = calls_.back().L;
        lua_rawgeti(L, LUA_REGISTRYINDEX, link_->TracebackRef());
        lua_rawgeti(L, LUA_REGISTRYINDEX, GetReference());
    }
    template <class T>
    void Push(const T& value) {
        luart::Push(CallL(), value);
    }
    // Calls with the values pushed since BeginPCall, keeping every result.
    void PCall() {
        if (calls_.empty()) ThrowNotBegun();
        lua_State* L = calls_.back().L;
        const int base = calls_.back().top;
        if (lua_pcall(L, lua_gettop(L) - base - 2, LUA_MULTRET, base + 1) != 0) Failed(L, base);
    }
    // Restores the top remembered by BeginPCall and leaves the state.
    void EndPCall() {
        if (calls_.empty()) return;
        if (link_->L()) lua_settop(calls_.back().L, calls_.back().top);
        CloseCall();
    }
    // Stack index of the first result after PCall.
    int ResultIndex() const;
    int ResultCount() const;
    // The Lua thread of the open call; outside a call, the thread a call would run on.
    lua_State* CallL() const {
        if (!calls_.empty()) return calls_.back().L;
        lua_State* L = link_->EntryThread();
        if (!L) ThrowDisposed();
        return L;
    }

    // Calls with no arguments and no results.
    void Call();
    // Calls with the given arguments; no results are kept.
    template <class... A>
    void Invoke(const A&... args) {
        BeginPCall();
        EndOnExit end{this};
        (Push(args), ...);
        PCall();
    }

    // Calls with the given arguments and reads the first result as R: bool (Lua truth), a
    // number type (a number, else a type error), std::string (a string or number, else an
    // error), or corelib::Value (the general conversion).
    template <class R, class... A>
    R InvokeResult(const A&... args) {
        BeginPCall();
        EndOnExit end{this};
        (Push(args), ...);
        PCall();
        return ReadFirstResult<R>();
    }

    // True between BeginPCall and the matching EndPCall (nesting counted).
    bool IsInCall() const noexcept { return !calls_.empty(); }
    std::string ToString() const override { return "LuaFunction"; }

private:
    // Ends the open call begun on this frame, however the frame is left (a failed PCall has
    // ended it already).
    struct EndOnExit {
        LuaFunction* f;
        size_t depth;
        explicit EndOnExit(LuaFunction* fn) : f(fn), depth(fn->calls_.size()) {}
        ~EndOnExit() {
            if (f->calls_.size() == depth) f->EndPCall();
        }
    };
    template <class R>
    R ReadFirstResult() {
        lua_State* L = CallL();
        const int idx = ResultIndex();
        const bool none = ResultCount() < 1;
        if constexpr (std::is_same_v<R, bool>) {
            return !none && lua_toboolean(L, idx) != 0;
        } else if constexpr (std::is_arithmetic_v<R>) {
            if (none || !lua_isnumber(L, idx)) ThrowResultType("number");
            return static_cast<R>(lua_tonumber(L, idx));
        } else if constexpr (std::is_same_v<R, std::string>) {
            if (none || !lua_isstring(L, idx)) ThrowResultType("string");
            size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            return std::string(s, len);
        } else {
            static_assert(std::is_same_v<R, corelib::Value>, "unsupported result type");
            return none ? corelib::Value() : ToValue(L, idx);
        }
    }
    [[noreturn]] static void ThrowResultType(const char* expected);

    LuaFunction(std::shared_ptr<StateLink> link, int ref) : LuaRef(std::move(link), ref) {}
    void OnRelease(int ref) override;
    [[noreturn]] static void ThrowDisposed();
    [[noreturn]] static void ThrowNotAlive();
    [[noreturn]] static void ThrowNotBegun();
    // Ends the failed call and throws its LuaException.
    [[noreturn]] void Failed(lua_State* L, int base);

    // Enters the state and opens a call record; CloseCall pops it and leaves.
    void OpenCall();
    void CloseCall() noexcept;

    struct OpenCallRecord {
        lua_State* L;        // the Lua thread the call runs on
        int top;             // its top before the handler
        EntryGuard* guard;   // the guard entered for it, or nullptr
    };
    std::vector<OpenCallRecord> calls_;
};

// The function handle of the Lua function at idx (nil gives null; anything else is a type
// error).
std::shared_ptr<LuaFunction> CheckLuaFunction(lua_State* L, int pos);
// As CheckLuaFunction without the error.
std::shared_ptr<LuaFunction> ToLuaFunction(lua_State* L, int pos);

}  // namespace luart
