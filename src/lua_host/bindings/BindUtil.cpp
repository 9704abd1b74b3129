// Vask.Util.CRC32 and TypeUtil.

#include <functional>
#include <sstream>

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/lua/Convert.h"
#include "util/CRC32.h"
#include "util/TypeUtil.h"

namespace vask::bind {

namespace {

using util::CRC32;
using util::TypeUtil;

// An asynchronous CRC-32 computation as Lua sees it.
class Crc32Object : public corelib::Object {
public:
    // Forwards its arguments to whichever CRC32 constructor fits, either a file name or data with
    // from and count. The computation is built in place, so it need not be copied or moved.
    template <class... A>
    explicit Crc32Object(A&&... args) : crc_(std::forward<A>(args)...) {}
    // Returns a reference, so the property getters read the running computation itself and not a
    // snapshot.
    CRC32& Get() noexcept { return crc_; }
    std::string ToString() const override { return "Vask.Util.CRC32"; }

private:
    CRC32 crc_;
};

// The bytes of a native byte array or a Lua string at pos; false for anything else.
bool BytesAt(lua_State* L, int pos, util::Bytes& out) {
    // The exact type is tested because lua_isstring would also accept numbers, and lua_tolstring
    // would then turn the stack value into a string.
    if (lua_type(L, pos) == LUA_TSTRING) {
        // The length comes from Lua and not from a terminator, so zero bytes inside the string are
        // kept: a three-byte string with a zero in the middle gives three bytes.
        size_t len = 0;
        const char* s = lua_tolstring(L, pos, &len);
        out.assign(reinterpret_cast<const uint8_t*>(s), reinterpret_cast<const uint8_t*>(s) + len);
        return true;
    }
    if (auto* bytes = luart::ToObjectAs<luart::ByteArray>(L, pos)) {
        out = bytes->Bytes();
        return true;
    }
    return false;
}
bool IsBytes(lua_State* L, int pos) {
    // Accepts nil, although BytesAt answers false for it. The callers rely on that difference to
    // handle nil data without an argument error.
    return lua_type(L, pos) == LUA_TSTRING || lua_isnil(L, pos) || luart::ToObjectAs<luart::ByteArray>(L, pos);
}

// Calc(data [, from [, count]])
VASK_LUA_FN(CrcCalc) {
    const int n = lua_gettop(L);
    // The number tests are guarded by n, so an omitted argument is not tested. lua_isnumber also
    // lets numeric strings such as "4" through.
    if (n < 1 || n > 3 || !IsBytes(L, 1) || (n >= 2 && !lua_isnumber(L, 2)) || (n == 3 && !lua_isnumber(L, 3)))
        luart::ThrowArgError(L, "Vask.Util.CRC32.Calc");
    util::Bytes data;
    // IsBytes has already passed, so this can only fail for nil, which gives a checksum of 0.
    if (!BytesAt(L, 1, data)) {
        lua_pushnumber(L, 0);
        return 1;
    }
    // An omitted from or count is handed to CRC32::Calc as 0, exactly as if the script had written
    // 0.
    const int32_t from = n >= 2 ? luart::CheckInt32(L, 2) : 0;
    const int32_t count = n == 3 ? luart::CheckInt32(L, 3) : 0;
    lua_pushnumber(L, CRC32::Calc(data, from, count));
    return 1;
}
// A missing path gives 0 without any file being opened, in line with nil data in Calc.
uint32_t CrcCalcFile(std::optional<std::string> path) { return path ? CRC32::CalcFile(*path) : 0u; }
// New(fileName) / New(data, from, count)
VASK_LUA_FN(CrcNew) {
    const int n = lua_gettop(L);
    std::shared_ptr<Crc32Object> obj;
    // A lone string is a file name. To checksum the string's own bytes, the script must use three
    // arguments: New("abc") names a file, New("abc", 0, 3) passes data.
    if (n == 1 && lua_type(L, 1) == LUA_TSTRING) {
        obj = std::make_shared<Crc32Object>(std::string(lua_tostring(L, 1)));
    } else if (n == 3 && IsBytes(L, 1) && lua_isnumber(L, 2) && lua_isnumber(L, 3)) {
        util::Bytes data;
        // The result is ignored on purpose of the nil case: data then stays empty and the object
        // is still created.
        BytesAt(L, 1, data);
        obj = std::make_shared<Crc32Object>(std::move(data), luart::CheckInt32(L, 2), luart::CheckInt32(L, 3));
    } else {
        luart::ThrowArgError(L, "Vask.Util.CRC32.New");
    }
    // Pushed under the same C++ type that BindUtil registers as CRC32, which is what ties the
    // object to its methods.
    luart::PushObject(L, obj, typeid(Crc32Object));
    return 1;
}
VASK_LUA_FN(CrcGetTable) {
    // A new array is filled on each read, so a script that changes its items does not alter
    // CRC32::Table.
    auto array = std::make_shared<corelib::ValueArray>();
    array->elementType = &corelib::Type::Of<uint32_t>();
    for (uint32_t v : CRC32::Table) array->items.emplace_back(v);
    luart::PushObject(L, std::make_shared<luart::ValueArrayObject>(std::move(array)), typeid(luart::NativeArray));
    return 1;
}
VASK_LUA_FN(CrcGetThread) {
    std::ostringstream text;
    // Streamed into text, so Lua receives a string and not a handle it could act on.
    text << Self<Crc32Object>(L, "thread").Get().thread();
    luart::Push(L, text.str());
    return 1;
}
// A member of the computation.
template <auto M>
auto CrcMember(Crc32Object& o) {
    // Lets a CRC32 member be bound on Crc32Object, the type Lua holds, by going through Get().
    return (o.Get().*M)();
}

// ---- TypeUtil -------------------------------------------------------------------------------

// GetType(typeName) / GetType(typeName, throwOnError)
VASK_LUA_FN(TuGetType) {
    const int n = lua_gettop(L);
    bool throwOnError = false;
    // Left empty deliberately: the match alone accepts the call, and throwOnError keeps its
    // default of false.
    if (n == 1 && luart::MatchArgs<std::string>(L, 1)) {
    } else if (n == 2 && luart::MatchArgs<std::string, bool>(L, 1)) {
        throwOnError = luart::CheckBoolean(L, 2);
    } else {
        luart::ThrowArgError(L, "TypeUtil.GetType");
    }
    auto name = luart::CheckString(L, 1);
    PushType(L, TypeUtil::GetType(name.value_or(""), throwOnError));
    return 1;
}
VASK_LUA_FN(TuGetComAssembly) {
    luart::CheckArgsCount(L, 0);
    auto array = std::make_shared<corelib::ValueArray>();
    array->elementType = &corelib::Type::Of<std::string>();
    for (std::string& name : TypeUtil::GetComAssembly()) array->items.emplace_back(std::move(name));
    luart::PushObject(L, std::make_shared<luart::ValueArrayObject>(std::move(array)), typeid(luart::NativeArray));
    return 1;
}
// AddComAssembly(name) / AddComAssembly(names): a Lua table or a native array of names.
VASK_LUA_FN(TuAddComAssembly) {
    luart::CheckArgsCount(L, 1);
    if (lua_type(L, 1) == LUA_TSTRING) {
        TypeUtil::AddComAssembly(std::string(lua_tostring(L, 1)));
        return 0;
    }
    std::vector<std::string> names;
    if (lua_istable(L, 1)) {
        const int len = static_cast<int>(lua_objlen(L, 1));
        for (int i = 1; i <= len; ++i) {
            lua_rawgeti(L, 1, i);
            // Entries without a string value are skipped, not rejected, so one odd item does not
            // stop the others from being added.
            if (auto s = luart::ToStringValue(L, -1)) names.push_back(std::move(*s));
            lua_pop(L, 1);
        }
    } else if (auto* array = luart::ToObjectAs<luart::NativeArray>(L, 1)) {
        // Native arrays count from 0, while the Lua table above counts from 1.
        for (int i = 0; i < array->Length(); ++i) {
            array->PushItem(L, i);
            if (auto s = luart::ToStringValue(L, -1)) names.push_back(std::move(*s));
            lua_pop(L, 1);
        }
    } else if (!lua_isnil(L, 1)) {
        // Nil does not get here; it leaves names empty, and the call below then receives an empty
        // list.
        luart::ThrowArgError(L, "TypeUtil.AddComAssembly");
    }
    TypeUtil::AddComAssembly(std::span<const std::string>(names));
    return 0;
}
VASK_LUA_FN(TuRemoveComAssembly) {
    luart::CheckArgsCount(L, 1);
    luart::Push(L, TypeUtil::RemoveComAssembly(luart::CheckString(L, 1).value_or("")));
    return 1;
}
VASK_LUA_FN(TuClearComAssembly) {
    luart::CheckArgsCount(L, 0);
    TypeUtil::ClearComAssembly();
    return 0;
}

}  // namespace

void BindUtil(luart::LuaState& state) {
    // The two modules nest, so the class is reached as Vask.Util.CRC32. The class is opened by
    // hand because it is registered by its short name inside them.
    state.BeginModule("Vask");
    state.BeginModule("Util");
    state.BeginClass<Crc32Object, corelib::Object>("CRC32");
    luart::ClassBinder<"Vask.Util.CRC32", Crc32Object>(state)
        .Raw("Calc", CrcCalc)
        .Fn<"CalcFile", &CrcCalcFile>()
        .Raw("New", CrcNew)
        .StaticReadOnly<"TIME_OUT_TICKS", &CRC32::TIME_OUT_TICKS>()
        .RawVar("Table", CrcGetTable, nullptr)
        .RawVar("thread", CrcGetThread, nullptr)
        .ReadOnly<"crc", &CrcMember<&CRC32::crc>>()
        .ReadOnly<"process", &CrcMember<&CRC32::process>>()
        .ReadOnly<"isDone", &CrcMember<&CRC32::isDone>>()
        .ReadOnly<"isTimeOut", &CrcMember<&CRC32::isTimeOut>>()
        .ReadOnly<"processMsg", &CrcMember<&CRC32::processMsg>>()
        .End();
    // One EndModule for each BeginModule. With either one left out, TypeUtil below would be
    // registered inside a module and not at the top level.
    state.EndModule();
    state.EndModule();

    state.BeginStaticLibs("TypeUtil");
    state.RegFunction("GetType", TuGetType);
    state.RegFunction("GetComAssembly", TuGetComAssembly);
    state.RegFunction("AddComAssembly", TuAddComAssembly);
    state.RegFunction("RemoveComAssembly", TuRemoveComAssembly);
    state.RegFunction("ClearComAssembly", TuClearComAssembly);
    state.EndStaticLibs();
}

}  // namespace vask::bind
