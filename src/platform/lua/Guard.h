#pragma once
// Running native code for Lua without letting a C++ exception cross a Lua frame.
//
//   int MyFn(lua_State* L) {
//       return luart::Guarded(L, [](lua_State* L) { ...; return 1; });
//   }
//
// The body runs inside try in a frame of its own; a caught exception becomes a LuaException
// (recorded as the thread's last native exception) and its message is raised as a Lua error
// by the outer frame, which holds only trivially destructible locals.

#include <type_traits>

#include "platform/lua/LuaApi.h"

namespace luart {

namespace detail {
using GuardThunk = int (*)(lua_State*, void*);
// Runs thunk(L, ctx). On a C++ exception it pushes the message and returns -1; Lua's own
// errors pass through untouched.
int RunGuarded(lua_State* L, GuardThunk thunk, void* ctx);
}  // namespace detail

template <class F>
inline int Guarded(lua_State* L, F&& body) {
    using Body = std::remove_reference_t<F>;
    const int n = detail::RunGuarded(
        L, [](lua_State* s, void* p) -> int { return (*static_cast<Body*>(p))(s); },
        const_cast<void*>(static_cast<const void*>(&body)));
    if (n < 0) return lua_error(L);
    return n;
}

using LuaBody = int (*)(lua_State*);
inline int Guarded(lua_State* L, LuaBody body) {
    const int n = detail::RunGuarded(
        L, [](lua_State* s, void* p) -> int { return (*static_cast<LuaBody*>(p))(s); }, &body);
    if (n < 0) return lua_error(L);
    return n;
}

// A lua_CFunction that runs Body under Guarded.
template <int (*Body)(lua_State*)>
int Protect(lua_State* L) {
    const int n = detail::RunGuarded(L, [](lua_State* s, void*) -> int { return Body(s); }, nullptr);
    if (n < 0) return lua_error(L);
    return n;
}

}  // namespace luart
