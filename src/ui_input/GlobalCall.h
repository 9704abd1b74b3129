#pragma once
// One call of a global Lua function by dotted name: looked up in the main state's globals as a
// path of table lookups (never run as code), called protected with what `push` pushes, `read`
// given the handle while the results are on the stack; the handle's count is disposed and the
// stack restored on every path. False when there is no such function; a Lua error is raised as
// luart::LuaException.

#include <memory>
#include <string>

#include "lua_host/LuaManager.h"
#include "platform/lua/LuaFunction.h"

namespace vask {

template <class Push, class Read>
bool CallGlobal(const std::string& name, Push&& push, Read&& read) {
    std::shared_ptr<luart::LuaFunction> fn;
    if (name.empty() || !LuaManager::GetFunction(name, fn) || !fn) return false;
    struct DisposeOnExit {
        std::shared_ptr<luart::LuaFunction>& fn;
        ~DisposeOnExit() { LuaManager::SafeDisposeFunction(fn); }
    } dispose{fn};
    fn->BeginPCall();
    struct EndOnExit {
        luart::LuaFunction& fn;
        ~EndOnExit() { fn.EndPCall(); }
    } end{*fn};
    push(*fn);
    fn->PCall();
    read(*fn);
    return true;
}

template <class Push>
bool CallGlobal(const std::string& name, Push&& push) {
    return CallGlobal(name, std::forward<Push>(push), [](luart::LuaFunction&) {});
}

}  // namespace vask
