#pragma once
// Running native code for Lua without letting a C++ exception cross a Lua frame.
//
//   int MyFn(lua_State* L) {
//       return luart::Guarded(L, [](lua_State* L) { ...; return 1; });
//   }
//
// The body runs inside try in a frame of its own; a caught exception becomes a LuaException
// (recorded as the thread's last native exception) and its message is raised as a Lua error
// by the outer frame, which holds only trivially destructible locals. While the body runs, L
// is the current Lua thread of this OS thread (CurrentLuaThread). Native calls nested more
// than kMaxNativeDepth deep on one thread fail with "C stack overflow".

#include <type_traits>

#include "platform/lua/EntryGuard.h"
#include "platform/lua/LuaApi.h"

namespace luart {

namespace detail {
// Native functions nested on this OS thread (Lua -> native -> Lua -> native ...). Past the
// limit a call fails with Lua's own "C stack overflow" instead of exhausting the C stack.
inline constexpr int kMaxNativeDepth = 200;
inline thread_local constinit int tNativeDepth = 0;

struct NativeDepth {
    NativeDepth() noexcept { ++tNativeDepth; }
    ~NativeDepth() { --tNativeDepth; }
    NativeDepth(const NativeDepth&) = delete;
    NativeDepth& operator=(const NativeDepth&) = delete;
    static bool TooDeep() noexcept { return tNativeDepth > kMaxNativeDepth; }
};

// Pushes the message of the exception being handled (recorded as the thread's last native
// exception) and returns -1. Lua's own errors are rethrown so that they unwind to Lua.
int ConvertCurrentException(lua_State* L);

// The nested frame: the body runs inside try; nothing of it is alive once this returns.
template <class F>
[[gnu::noinline]] int RunGuarded(lua_State* L, F& body) {
    NativeDepth depth;
    if (NativeDepth::TooDeep()) {
        lua_pushliteral(L, "C stack overflow");
        return -1;
    }
    LuaThreadScope thread(L);
    try {
        return body(L);
    } catch (...) {
        return ConvertCurrentException(L);
    }
}
}  // namespace detail

template <class F>
inline int Guarded(lua_State* L, F&& body) {
    const int n = detail::RunGuarded(L, body);
    if (n < 0) return lua_error(L);
    return n;
}

using LuaBody = int (*)(lua_State*);
inline int Guarded(lua_State* L, LuaBody body) {
    const int n = detail::RunGuarded(L, body);
    if (n < 0) return lua_error(L);
    return n;
}

// A lua_CFunction that runs Body under Guarded.
template <int (*Body)(lua_State*)>
int Protect(lua_State* L) {
    return Guarded(L, [](lua_State* s) { return Body(s); });
}

}  // namespace luart
