#include "platform/lua/Guard.h"

#include <cxxabi.h>

#include <exception>
#include <string>

#include "platform/lua/LuaException.h"

namespace luart::detail {

namespace {

// Pushes the message of the current exception after recording it.
void ConvertCurrent(lua_State* L, const char* message) {
    std::string text = message;
    try {
        LuaException wrapped(text, std::current_exception());
        SetLastNativeException(std::make_exception_ptr(std::move(wrapped)));
    } catch (...) {
        // A failing report hook must not escape; the message still reaches Lua.
    }
    lua_pushlstring(L, text.data(), text.size());
}

}  // namespace

int ConvertCurrentException(lua_State* L) {
    // LuaJIT raises its errors as foreign exceptions, which current_exception() cannot hold:
    // let them unwind on to Lua.
    if (!std::current_exception()) throw;
    try {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const std::exception& e) {
        ConvertCurrent(L, e.what());
        return -1;
    } catch (...) {
        ConvertCurrent(L, "unknown native exception");
        return -1;
    }
}

}  // namespace luart::detail
