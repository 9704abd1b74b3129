#pragma once
// Lua values to typed values.

#include <cstdint>
#include <memory>

#include "platform/lua/LuaApi.h"
#include "platform/netclient/TypedValue.h"

namespace corelib {
class Object;
}

namespace vask {

class LuaServer {
public:
    // One open table of the table walk.
    struct TSB {
        int32_t top = 0;  // stack position of the table
        std::shared_ptr<netclient::TypedObject> obj;
        std::shared_ptr<netclient::TypedArray> arr;
        int32_t index = 0;   // array elements done
        int32_t length = 0;  // length of the array part
    };

    // INT for an integral number inside the 32-bit range, LONG for one outside it, else DOUBLE.
    // Out-of-range numbers saturate at the 64-bit limits and NaN counts as 0, never a cast.
    static netclient::TypedValue LuaNumber(double n);

    // The table at `tpos` as a typed object; none when it is no table. A sequence gives
    // {"dat": ARRAY} of its array part. Walks without recursion; a table met again inside
    // itself is skipped with a warning. Leaves the stack as it was, also when it throws.
    static std::shared_ptr<netclient::TypedObject> LuaTableToZqvObject(lua_State* L, int tpos);

    // The typed value of a native object held by a userdata: boxed numbers by their kind,
    // native strings, enumeration values as INT, dates as UTF_STRING of their text, typed
    // objects and arrays as the same containers; NULL for kinds without one.
    static netclient::TypedValue Object2ZqvData(const corelib::Object* obj);
};

}  // namespace vask
