/*
 * Keeps one shared object per enum number, which PushEnum hands to the translator and CheckEnum
 * reads back.
 */
#include "platform/lua/EnumValue.h"

#include "platform/lua/Stack.h"

namespace luart {

const std::shared_ptr<EnumValue>& EnumInfo::ValueOf(int32_t v) {
    // Indexing adds an empty slot for a new number; it is filled once and reused.
    auto& slot = values[v];
    if (!slot) slot = std::make_shared<EnumValue>(this, v, std::string());
    return slot;
}

void PushEnum(lua_State* L, std::type_index type, int32_t v) {
    StateContext& ctx = StateContext::Require(L);
    EnumInfo* info = ctx.FindEnum(type);
    if (!info) {
        lua_pushinteger(L, v);
        return;
    }
    ctx.Translator().Push(L, std::static_pointer_cast<corelib::Object>(info->ValueOf(v)), info->cls);
}

int32_t CheckEnum(lua_State* L, int pos, std::type_index type) {
    if (lua_type(L, pos) == LUA_TNUMBER) return TruncateToInt32(lua_tonumber(L, pos));
    StateContext& ctx = StateContext::Require(L);
    EnumInfo* info = ctx.FindEnum(type);
    // When no enum is registered for the type, an EnumValue of another enum is accepted too.
    if (auto* ev = dynamic_cast<EnumValue*>(ToObject(L, pos)); ev && (!info || ev->Info() == info)) return ev->Value();
    ThrowTypeError(L, pos, info ? info->name : std::string("enum"));
}

}  // namespace luart
