#pragma once
// Enumeration values as Lua sees them: one userdata per (enum, value), with its name as text.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "platform/corelib/Object.h"
#include "platform/lua/ClassInfo.h"
#include "platform/lua/LuaApi.h"

namespace luart {

struct EnumInfo;

class EnumValue : public corelib::Object {
public:
    EnumValue(const EnumInfo* info, int32_t value, std::string name)
        : info_(info), value_(value), name_(std::move(name)) {}
    const EnumInfo* Info() const noexcept { return info_; }
    int32_t Value() const noexcept { return value_; }
    const std::string& Name() const noexcept { return name_; }
    // The value's name; the number for a value without one.
    std::string ToString() const override { return name_.empty() ? std::to_string(value_) : name_; }

private:
    const EnumInfo* info_;
    int32_t value_;
    std::string name_;
};

struct EnumInfo {
    std::string name;
    std::type_index type = typeid(void);
    const ClassInfo* cls = nullptr;
    std::map<int32_t, std::shared_ptr<EnumValue>> values;

    // The value object of `v` (made on first use for a value without a name).
    const std::shared_ptr<EnumValue>& ValueOf(int32_t v);
};

// Pushes the enumeration value `v` of the enum registered for `type` (a number when none is).
void PushEnum(lua_State* L, std::type_index type, int32_t v);
// An enumeration value of `type` or a number; anything else is a type error.
int32_t CheckEnum(lua_State* L, int pos, std::type_index type);

template <class E>
    requires std::is_enum_v<E>
void PushEnum(lua_State* L, E v) {
    PushEnum(L, typeid(E), static_cast<int32_t>(v));
}
template <class E>
    requires std::is_enum_v<E>
E CheckEnum(lua_State* L, int pos) {
    return static_cast<E>(CheckEnum(L, pos, typeid(E)));
}

}  // namespace luart
