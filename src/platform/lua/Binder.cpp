/*
 * Holds the non-template helpers of the binding templates: they push byte vectors to Lua as
 * NativeArray objects and raise the errors for nil members, null arguments and calls that fit no
 * overload.
 */
#include "platform/lua/Binder.h"

#include "platform/corelib/Exceptions.h"

namespace luart {

void ThrowNilMember(const char* member) {
    throw corelib::NullReferenceException(std::string("attempt to index ") + member + " on a nil value");
}

void PushBytes(lua_State* L, const std::vector<uint8_t>& bytes) {
    PushObject(L, std::make_shared<ByteArray>(bytes), typeid(NativeArray));
}

// An empty vector still gives an array; only a missing one gives nil.
void PushBytes(lua_State* L, const std::optional<std::vector<uint8_t>>& bytes) {
    if (!bytes) lua_pushnil(L);
    else PushBytes(L, *bytes);
}

void ThrowArgumentNull(const char* param) { throw corelib::ArgumentNullException(param); }

namespace bind_detail {

void ThrowNoOverload(lua_State* L, const char* cls, const char* method) {
    ThrowArgError(L, std::string(cls) + "." + method);
}

}  // namespace bind_detail

}  // namespace luart
