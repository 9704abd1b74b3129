/*
 * Converts between Lua stack slots and corelib::Value in both directions. ToValue branches on the
 * Lua type, unwraps userdata to the plain value inside, and sends a table to the reader chosen by
 * its value type number. PushValue branches on the value's kind and pushes structs by their
 * corelib type. Both directions consult the one table behind ValueTypes(), so an entry changed
 * there affects every later conversion in the process.
 */
#include "platform/lua/Convert.h"

#include "platform/lua/EnumValue.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/LuaTable.h"
#include "platform/lua/Stack.h"
#include "platform/lua/ValueTypes.h"

namespace luart {

namespace {

// Its signature matches ToNativeFn, so an instantiation can go straight into the toNative table.
template <class T>
corelib::Value ReadBoxed(lua_State* L, int pos) {
    return corelib::Value::FromStruct(corelib::Type::Of<T>(), StackTraits<T>::read(L, pos));
}

template <class T>
void PushUnboxed(lua_State* L, const corelib::Value& v) {
    StackTraits<T>::push(L, v.AsStruct<T>(corelib::Type::Of<T>()));
}

// Types are compared by address. On a mismatch the stack is left untouched, which lets PushStruct
// try one type after another.
template <class T>
bool TryPushStruct(lua_State* L, const corelib::Type& type, const corelib::Value& v) {
    if (corelib::Type::TryOf<T>() != &type) return false;
    PushUnboxed<T>(L, v);
    return true;
}

// Fills toNative only. Slots without a reader stay null, which ToValue tests before calling one,
// and pushByType starts empty.
ValueTypeTable MakeDefaults() {
    ValueTypeTable t;
    auto at = [&t](ValueType vt) -> ToNativeFn& { return t.toNative[static_cast<int>(vt)]; };
    at(ValueType::Vec3) = ReadBoxed<torvex::Vec3>;
    at(ValueType::Quat) = ReadBoxed<torvex::Quat>;
    at(ValueType::Vec2) = ReadBoxed<torvex::Vec2>;
    at(ValueType::Color) = ReadBoxed<torvex::Color>;
    at(ValueType::Vec4) = ReadBoxed<torvex::Vec4>;
    at(ValueType::Bounds) = ReadBoxed<torvex::Bounds>;
    at(ValueType::Rect) = ReadBoxed<torvex::Rect>;
    return t;
}

// The casts give the value back the width the box recorded. UInt64 has its own accessor because
// values from 2^63 upwards do not fit in an int64_t.
corelib::Value BoxedToValue(const BoxedNumber& b) {
    switch (b.Kind()) {
        case NumberKind::Int8: return corelib::Value(static_cast<int8_t>(b.ToInt64()));
        case NumberKind::UInt8: return corelib::Value(static_cast<uint8_t>(b.ToInt64()));
        case NumberKind::Int16: return corelib::Value(static_cast<int16_t>(b.ToInt64()));
        case NumberKind::UInt16: return corelib::Value(static_cast<uint16_t>(b.ToInt64()));
        case NumberKind::Int32: return corelib::Value(static_cast<int32_t>(b.ToInt64()));
        case NumberKind::UInt32: return corelib::Value(static_cast<uint32_t>(b.ToInt64()));
        case NumberKind::Int64: return corelib::Value(b.ToInt64());
        case NumberKind::UInt64: return corelib::Value(b.ToUInt64());
        case NumberKind::Float: return corelib::Value(static_cast<float>(b.ToDouble()));
        case NumberKind::Double: return corelib::Value(b.ToDouble());
    }
    return {};
}

// The wrapper classes are objects too, so they must be tested before the FromObject fallback, or
// callers would receive the wrapper instead of its content. An enum value comes out as its bare
// int32_t and no longer knows its enum.
corelib::Value UserdataToValue(lua_State* L, int pos) {
    std::shared_ptr<corelib::Object> obj = ToSharedObject(L, pos);
    if (!obj) return {};
    if (auto* box = dynamic_cast<BoxedNumber*>(obj.get())) return BoxedToValue(*box);
    if (auto* s = dynamic_cast<NativeString*>(obj.get())) return corelib::Value(s->Value());
    if (auto* e = dynamic_cast<EnumValue*>(obj.get())) return corelib::Value(e->Value());
    if (auto* a = dynamic_cast<ValueArrayObject*>(obj.get())) return corelib::Value::FromArray(a->Array());
    return corelib::Value::FromObject(std::move(obj));
}

// The table is searched first, so an entry there replaces the built-in push for the same type. A
// struct found in neither place throws.
void PushStruct(lua_State* L, const corelib::Value& v) {
    const corelib::StructBox* box = v.AsStructBox();
    const corelib::Type& type = box->BoxType();
    auto& table = ValueTypes().pushByType;
    if (auto it = table.find(&type); it != table.end()) {
        it->second(L, v);
        return;
    }
    // The || chain stops at the first match, so exactly one value is pushed.
    if (TryPushStruct<torvex::Vec3>(L, type, v) || TryPushStruct<torvex::Vec2>(L, type, v) ||
        TryPushStruct<torvex::Vec4>(L, type, v) || TryPushStruct<torvex::Quat>(L, type, v) ||
        TryPushStruct<torvex::Color>(L, type, v) || TryPushStruct<torvex::Bounds>(L, type, v) ||
        TryPushStruct<torvex::Rect>(L, type, v))
        return;
    throw corelib::InvalidCastException("no Lua value type for " + type.FullName());
}

}  // namespace

// Built on the first call, which C++ makes safe when several threads arrive together; later
// changes to the table get no such protection.
ValueTypeTable& ValueTypes() {
    static ValueTypeTable table = MakeDefaults();
    return table;
}

// Nil, an empty slot, a light userdata and a coroutine all end in the default case and give an
// empty value.
corelib::Value ToValue(lua_State* L, int pos) {
    switch (lua_type(L, pos)) {
        case LUA_TBOOLEAN: return corelib::Value(lua_toboolean(L, pos) != 0);
        case LUA_TNUMBER: return corelib::Value(static_cast<double>(lua_tonumber(L, pos)));
        case LUA_TSTRING: {
            // The explicit length keeps embedded zero bytes: "a\0b" arrives as three bytes, not
            // one.
            size_t len = 0;
            const char* s = lua_tolstring(L, pos, &len);
            return corelib::Value(std::string(s, len));
        }
        case LUA_TUSERDATA: return UserdataToValue(L, pos);
        case LUA_TTABLE: {
            int vt = GetValueType(L, pos);
            // The range test must precede the array access. A table whose number is out of range,
            // or has no reader, becomes an ordinary table handle.
            if (vt > 0 && vt < kValueTypeCount && ValueTypes().toNative[vt]) return ValueTypes().toNative[vt](L, pos);
            return corelib::Value::FromLuaTable(CheckLuaTable(L, pos));
        }
        case LUA_TFUNCTION: return corelib::Value::FromLuaFunction(ToLuaFunction(L, pos));
        default: return {};
    }
}

void PushValue(lua_State* L, const corelib::Value& v) {
    using K = corelib::ValueKind;
    switch (v.Kind()) {
        case K::None: lua_pushnil(L); return;
        case K::Bool: lua_pushboolean(L, *v.TryGet<bool>() ? 1 : 0); return;
        // A character goes out as its code unit, so 'A' reaches Lua as the number 65.
        case K::Char: lua_pushnumber(L, *v.TryGet<char16_t>()); return;
        case K::SByte: lua_pushnumber(L, *v.TryGet<int8_t>()); return;
        case K::Byte: lua_pushnumber(L, *v.TryGet<uint8_t>()); return;
        case K::Int16: lua_pushnumber(L, *v.TryGet<int16_t>()); return;
        case K::UInt16: lua_pushnumber(L, *v.TryGet<uint16_t>()); return;
        case K::Int32: lua_pushnumber(L, *v.TryGet<int32_t>()); return;
        case K::UInt32: lua_pushnumber(L, *v.TryGet<uint32_t>()); return;
        // A double is exact for whole numbers only up to 2^53; 9007199254740993 would turn into
        // 9007199254740992, hence the boxed push for both 64-bit kinds.
        case K::Int64: PushInt64(L, *v.TryGet<int64_t>()); return;
        case K::UInt64: PushUInt64(L, *v.TryGet<uint64_t>()); return;
        case K::Float: lua_pushnumber(L, *v.TryGet<float>()); return;
        case K::Double: lua_pushnumber(L, *v.TryGet<double>()); return;
        case K::String: Push(L, *v.StringPtr()); return;
        case K::Enum: lua_pushnumber(L, static_cast<lua_Number>(v.AsEnum().value)); return;
        case K::EngineObject:
        case K::Object: PushObject(L, v.AsObject()); return;
        case K::Struct: PushStruct(L, v); return;
        // Each push makes a new wrapper, but the wrappers share the array, so a write through one
        // shows in the others. The explicit typeid selects the class of NativeArray rather than
        // that of the wrapper.
        case K::Array: PushObject(L, std::make_shared<ValueArrayObject>(v.AsArray()), typeid(NativeArray)); return;
        case K::LuaFunction:
        case K::LuaTable: PushRef(L, dynamic_cast<const LuaRef*>(v.AsObject().get())); return;
        default: throw corelib::InvalidCastException("cannot push a " + std::string(corelib::ValueKindName(v.Kind())));
    }
}

// A Lua number arrives as a double, so a typed array needs Coerce to keep its elements uniform;
// without an element type the value is stored as it came. If the conversion throws, the old
// element stays. The index counts from 0 and must be below Length().
void ValueArrayObject::SetItem(lua_State* L, int i, int valueIdx) {
    corelib::Value v = ToValue(L, valueIdx);
    array_->items[i] = array_->elementType ? corelib::Type::Coerce(v, *array_->elementType) : v;
}

}  // namespace luart
