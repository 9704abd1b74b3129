#pragma once
// Lua values to typed values.

#include "platform/netclient/TypedValue.h"

namespace vask {

class LuaServer {
public:
    // INT for an integral number inside the 32-bit range, LONG for one outside it, else DOUBLE.
    // NaN gives INT 0 when taken as integral; out-of-range numbers saturate, never cast.
    static netclient::TypedValue LuaNumber(double n);
};

}  // namespace vask
