/*
 * Converts Lua values to the typed values that server requests carry. LuaTableToZqvObject guards
 * the Lua stack around Walk, which goes through nested tables with an explicit list of open tables
 * instead of recursion. Walk hands plain values to ScalarAt, which sends numbers to LuaNumber and
 * userdata to Object2ZqvData. Containers are attached to their parent while still empty and filled
 * afterwards through the shared pointer in their TSB. The Lua stack holds the open tables and the
 * pending keys, so its layout and the TSB list must change together.
 */
#include "net/LuaServer.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "lua_host/LuaNativeObjects.h"
#include "platform/corelib/Value.h"
#include "platform/engine/Log.h"
#include "platform/lua/EnumValue.h"
#include "platform/lua/NativeTypes.h"
#include "platform/lua/Stack.h"

namespace vask {

using netclient::TypedArray;
using netclient::TypedObject;
using netclient::TypedValue;

namespace {

// The shared owner of a container held by a userdata; a copy for one that has none.
template <class T>
std::shared_ptr<T> SharedOf(const T& held) {
    // The lock succeeds only when a shared_ptr already owns the container; then the result shares
    // that object, and a later change to it shows on both sides.
    if (auto owner = held.weak_from_this().lock())
        return std::const_pointer_cast<T>(std::static_pointer_cast<const T>(owner));
    return std::make_shared<T>(held);
}

constexpr const char* kNestedWarning = "LuaTable to IZqvObject, table can not Nested";

// Truncation toward zero, saturating at the 64-bit limits; NaN gives 0.
int64_t SaturatingTrunc(double n) {
    if (std::isnan(n)) return 0;
    // The bound is 2^63, which a double holds exactly while the largest int64 does not, hence >=
    // here. The lower limit -2^63 is itself a valid int64, so it is compared with < and may reach
    // the cast.
    if (n >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (n < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(n);
}

// The typed value of a non-table Lua value; false for a type without a rule.
bool ScalarAt(lua_State* L, int idx, TypedValue& out) {
    // On false `out` keeps its default value. The two walks use this differently: an array stores
    // that default to keep its positions, an object leaves the entry out.
    switch (lua_type(L, idx)) {
        case LUA_TBOOLEAN: out = TypedValue::Bool(lua_toboolean(L, idx) != 0); return true;
        case LUA_TNUMBER: out = LuaServer::LuaNumber(lua_tonumber(L, idx)); return true;
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            out = TypedValue::UtfString(std::string(s, n));
            return true;
        }
        case LUA_TUSERDATA: out = LuaServer::Object2ZqvData(luart::ToObject(L, idx)); return true;
        default: return false;
    }
}

// The entry name of the key at idx; false to skip the entry. Never converts the key in place.
bool KeyName(lua_State* L, int idx, std::string& name) {
    switch (lua_type(L, idx)) {
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            name.assign(s, n);
            return true;
        }
        // The text is built from the number, because lua_tolstring would turn the key on the stack
        // into a string and the following lua_next would no longer find its place.
        case LUA_TNUMBER: name = luart::NumberText(lua_tonumber(L, idx)); return true;
        case LUA_TUSERDATA:
            if (auto* s = dynamic_cast<const luart::NativeString*>(luart::ToObject(L, idx))) {
                name = s->Value();
                return true;
            }
            return false;
        default: return false;
    }
}

// Throws a C++ exception instead of raising a Lua error, so that LuaTableToZqvObject can catch it
// and restore the stack.
void EnsureStack(lua_State* L, int extra) {
    if (!lua_checkstack(L, extra)) throw std::runtime_error("LuaTableToZqvObject: the table nests too deep");
}

// Whether the table at idx is one of the open tables.
bool IsOpen(lua_State* L, int idx, const LuaServer::TSB& cur, const std::vector<LuaServer::TSB>& open) {
    // Looks only at the tables on the path down to this one. A table that two siblings share is
    // therefore converted twice; only one that contains itself is reported.
    if (lua_rawequal(L, idx, cur.top)) return true;
    for (const LuaServer::TSB& t : open)
        if (lua_rawequal(L, idx, t.top)) return true;
    return false;
}

// Starts the walk of the table at the stack top: an array walk when it has a sequence, else an
// entry walk with its first key pushed.
LuaServer::TSB Open(lua_State* L, TypedValue& asValue) {
    LuaServer::TSB t;
    t.top = lua_gettop(L);
    const size_t len = lua_objlen(L, t.top);
    if (len > 0) {
        t.arr = TypedArray::Create();
        // The element counter is 32-bit, so a longer sequence is cut at its largest value.
        t.length = len > static_cast<size_t>(std::numeric_limits<int32_t>::max())
                       ? std::numeric_limits<int32_t>::max()
                       : static_cast<int32_t>(len);
        t.arr->Reserve(static_cast<size_t>(t.length));
        asValue = TypedValue::Array(t.arr);
    } else {
        t.obj = TypedObject::Create();
        asValue = TypedValue::Object(t.obj);
        lua_pushnil(L);
    }
    return t;
}

std::shared_ptr<TypedObject> Walk(lua_State* L, int tpos) {
    EnsureStack(L, 4);
    lua_pushvalue(L, tpos);
    auto root = TypedObject::Create();
    TypedValue rootValue;
    LuaServer::TSB cur = Open(L, rootValue);
    if (cur.arr) {
        root->Put("dat", std::move(rootValue));
    } else {
        // Replaces the object that Open made, so the top table's entries land directly in the
        // result.
        cur.obj = root;
    }
    std::vector<LuaServer::TSB> open;
    open.reserve(16);
    std::string name;
    for (;;) {
        bool descended = false;
        if (cur.arr) {
            while (cur.index < cur.length) {
                // The index moves on before the element is looked at, so a walk resumed after a
                // child table continues with the next element.
                lua_rawgeti(L, cur.top, ++cur.index);
                if (lua_type(L, -1) == LUA_TTABLE) {
                    if (IsOpen(L, -1, cur, open)) {
                        torvex::EngineLog::Warning(kNestedWarning);
                        lua_settop(L, cur.top);
                        // A skipped table adds no element, so later ones move up: {1, itself, 3}
                        // gives two elements, 1 and 3.
                        continue;
                    }
                    EnsureStack(L, 4);
                    TypedValue child;
                    LuaServer::TSB next = Open(L, child);
                    cur.arr->Add(std::move(child));
                    open.push_back(std::move(cur));
                    cur = std::move(next);
                    descended = true;
                    break;
                }
                TypedValue v;
                // The result is ignored on purpose: a hole or a function adds a default value, so
                // {1, print, 3} still gives three elements with 3 in last place.
                ScalarAt(L, -1, v);
                cur.arr->Add(std::move(v));
                lua_settop(L, cur.top);
            }
        } else {
            // lua_next replaces the key at cur.top + 1 and puts the value at cur.top + 2. When the
            // walk ends it pops the key, which leaves the table on top.
            while (lua_next(L, cur.top) != 0) {
                if (!KeyName(L, cur.top + 1, name)) {
                    lua_pop(L, 1);
                    continue;
                }
                if (lua_type(L, -1) == LUA_TTABLE) {
                    if (IsOpen(L, -1, cur, open)) {
                        torvex::EngineLog::Warning(kNestedWarning);
                        lua_pop(L, 1);
                        continue;
                    }
                    EnsureStack(L, 4);
                    TypedValue child;
                    LuaServer::TSB next = Open(L, child);
                    cur.obj->Put(name, std::move(child));
                    // The parent's key stays on the stack below the child table while the child is
                    // walked.
                    open.push_back(std::move(cur));
                    cur = std::move(next);
                    descended = true;
                    break;
                }
                TypedValue v;
                if (ScalarAt(L, -1, v)) cur.obj->Put(name, std::move(v));
                lua_pop(L, 1);
            }
        }
        if (descended) continue;
        // This walk is done: drop its table and resume the parent.
        if (open.empty()) break;
        // Removes the child table and nothing below it. With an object parent at 5, its key is at
        // 6 and the child at 7; cutting to 6 leaves the key on top, as the parent's next lua_next
        // needs. With an array parent the child sits right above the parent, so the cut ends at
        // the parent itself.
        lua_settop(L, cur.top - 1);
        cur = std::move(open.back());
        open.pop_back();
    }
    return root;
}

}  // namespace

TypedValue LuaServer::LuaNumber(double n) {
    const int64_t i = SaturatingTrunc(n);
    // Catches fractions and values the 64-bit range can't hold: 3.5 truncates to 3 and 1e300
    // saturates, and neither equals its source, so both stay DOUBLE. 3.0 becomes INT 3 and
    // 3000000000 becomes LONG.
    if (static_cast<double>(i) != n) return TypedValue::Double(n);
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return TypedValue::Long(i);
    return TypedValue::Int(static_cast<int32_t>(i));
}

std::shared_ptr<TypedObject> LuaServer::LuaTableToZqvObject(lua_State* L, int tpos) {
    const int top = lua_gettop(L);
    // Makes a relative index absolute, since the walk pushes values: with five values on the
    // stack, -1 becomes 5. Pseudo-indices, at or below LUA_REGISTRYINDEX, stay as they are.
    if (tpos < 0 && tpos > LUA_REGISTRYINDEX) tpos = top + tpos + 1;
    if (lua_type(L, tpos) != LUA_TTABLE) return nullptr;
    try {
        auto root = Walk(L, tpos);
        lua_settop(L, top);
        return root;
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
}

TypedValue LuaServer::Object2ZqvData(const corelib::Object* obj) {
    if (!obj) return {};
    if (auto* b = dynamic_cast<const luart::BoxedNumber*>(obj)) {
        using K = luart::NumberKind;
        // Each unsigned kind below 64 bits, apart from the byte, goes into the next wider signed
        // type: 65535 as UInt16 would not fit a SHORT, so it travels as INT.
        switch (b->Kind()) {
            case K::UInt8: return TypedValue::Byte(static_cast<uint8_t>(b->ToInt64()));
            case K::Int8:
            case K::Int16: return TypedValue::Short(static_cast<int16_t>(b->ToInt64()));
            case K::UInt16:
            case K::Int32: return TypedValue::Int(static_cast<int32_t>(b->ToInt64()));
            case K::UInt32:
            case K::Int64: return TypedValue::Long(b->ToInt64());
            // Keeps the 64 bits as they are, so a value above 2^63 - 1 arrives negative: 2^64 - 1
            // becomes -1.
            case K::UInt64: return TypedValue::Long(static_cast<int64_t>(b->ToUInt64()));
            case K::Float: return TypedValue::Float(static_cast<float>(b->ToDouble()));
            case K::Double: return TypedValue::Double(b->ToDouble());
        }
        return {};
    }
    if (auto* s = dynamic_cast<const luart::NativeString*>(obj)) return TypedValue::UtfString(s->Value());
    if (auto* e = dynamic_cast<const luart::EnumValue*>(obj)) return TypedValue::Int(e->Value());
    if (auto* d = dynamic_cast<const DateTimeObject*>(obj))
        return TypedValue::UtfString(corelib::Value(d->Value()).ToStringValue());
    if (auto* o = dynamic_cast<const TypedObject*>(obj)) return TypedValue::Object(SharedOf(*o));
    if (auto* a = dynamic_cast<const TypedArray*>(obj)) return TypedValue::Array(SharedOf(*a));
    return {};
}

}  // namespace vask
