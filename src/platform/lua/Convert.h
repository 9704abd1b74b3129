#pragma once
// The general conversion between Lua values and corelib::Value, and the value-type tables the
// host may patch (value type -> native type, table -> native value, native type -> push).

#include <array>
#include <memory>
#include <unordered_map>

#include "platform/corelib/Value.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/NativeTypes.h"
#include "platform/lua/ValueType.h"

namespace luart {

using ToNativeFn = corelib::Value (*)(lua_State* L, int pos);
using PushValueFn = void (*)(lua_State* L, const corelib::Value& v);

// Process-wide; filled with the runtime's value types, patched by the host during start-up on
// the main thread, read-only afterwards.
struct ValueTypeTable {
    std::array<const corelib::Type*, kValueTypeCount> nativeTypes{};  // null: looked up on use
    std::array<ToNativeFn, kValueTypeCount> toNative{};
    std::unordered_map<const corelib::Type*, PushValueFn> pushByType;
};
ValueTypeTable& ValueTypes();

// nil -> none; boolean; number -> double; string; our userdata -> its object (boxed numbers
// keep their kind, native strings become strings); a value-type table -> the native value;
// other tables and functions -> table / function handles.
corelib::Value ToValue(lua_State* L, int pos);

// Numbers, strings and booleans become Lua values (64-bit integers boxed); objects become
// userdata; structs go through the push-by-type table; arrays become the native array class;
// Lua handles push what they refer to.
void PushValue(lua_State* L, const corelib::Value& v);

// A native array over corelib values.
class ValueArrayObject : public NativeArray {
public:
    explicit ValueArrayObject(std::shared_ptr<corelib::ValueArray> array) : array_(std::move(array)) {}
    const std::shared_ptr<corelib::ValueArray>& Array() const noexcept { return array_; }
    int Length() const override { return static_cast<int>(array_->items.size()); }
    void PushItem(lua_State* L, int i) const override { PushValue(L, array_->items[i]); }
    void SetItem(lua_State* L, int i, int valueIdx) override;

private:
    std::shared_ptr<corelib::ValueArray> array_;
};

}  // namespace luart
