// The native array class (every native array), the number box and the native string.

#include "lua_host/bindings/BindGroups.h"
#include "lua_host/bindings/BindSupport.h"
#include "platform/corelib/Text.h"
#include "platform/lua/Convert.h"
#include "platform/lua/NativeTypes.h"

namespace vask::bind {

namespace {

using luart::BoxedNumber;
using luart::NativeArray;
using luart::NativeString;

// Array.New(length): an object array of that many empty items.
VASK_LUA_FN(ArrNew) {
    luart::CheckArgsCount(L, 1);
    const int32_t n = luart::CheckInt32(L, 1);
    // The check has to come before the cast to size_t, where -1 would turn into a huge length.
    // Zero is accepted and gives an empty array.
    if (n < 0) throw corelib::OverflowException("Arithmetic operation resulted in an overflow.");
    auto array = std::make_shared<corelib::ValueArray>();
    array->elementType = &corelib::Type::ObjectType();
    array->items.resize(static_cast<size_t>(n));
    // The object is pushed under the type NativeArray, the class bound as "Array" below, and not
    // under its concrete type.
    luart::PushObject(L, std::make_shared<luart::ValueArrayObject>(std::move(array)), typeid(NativeArray));
    return 1;
}
// array:ToTable(): a new Lua table of the items, 1..n.
VASK_LUA_FN(ArrToTable) {
    luart::CheckArgsCount(L, 1);
    NativeArray& self = Self<NativeArray>(L, "ToTable");
    const int n = self.Length();
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        self.PushItem(L, i);
        // Native items count from 0 and Lua tables from 1, so item 0 lands at key 1. lua_rawseti
        // pops the item, which keeps the table at -2 for the next round.
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}
// Shared by GetValue and SetValue so that both apply the same zero-based bounds: an array of 3
// items takes 0, 1 and 2, while -1 and 3 throw. The checked index goes back through the reference
// parameter.
NativeArray& ArrayAndIndex(lua_State* L, int indexPos, const char* member, int& index) {
    NativeArray& self = Self<NativeArray>(L, member);
    index = luart::CheckInt32(L, indexPos);
    if (index < 0 || index >= self.Length()) throw corelib::IndexOutOfRangeException();
    return self;
}
// array:GetValue(index)
VASK_LUA_FN(ArrGetValue) {
    luart::CheckArgsCount(L, 2);
    int index = 0;
    ArrayAndIndex(L, 2, "GetValue", index).PushItem(L, index);
    return 1;
}
// array:SetValue(value, index)
VASK_LUA_FN(ArrSetValue) {
    luart::CheckArgsCount(L, 3);
    int index = 0;
    // The value comes before the index in the Lua call, so the index is read from position 3 and
    // the item from position 2.
    ArrayAndIndex(L, 3, "SetValue", index).SetItem(L, index, 2);
    return 0;
}

// number box
VASK_LUA_FN(BoxEquals) {
    luart::CheckArgsCount(L, 2);
    BoxedNumber& self = Self<BoxedNumber>(L, "Equals");
    bool equal = false;
    if (auto* other = luart::ToObjectAs<BoxedNumber>(L, 2)) {
        // The wider kind of the two boxes decides the comparison: double if either is floating,
        // else unsigned 64-bit if either is that, else signed. A box of 2 and one of 2.5 thus
        // compare as 2.0 and 2.5 and differ, and integer pairs avoid the rounding of doubles above
        // 2^53.
        equal = self.IsFloating() || other->IsFloating() ? self.ToDouble() == other->ToDouble()
                : self.IsUnsigned64() || other->IsUnsigned64() ? self.ToUInt64() == other->ToUInt64()
                                                               : self.ToInt64() == other->ToInt64();
    } else if (lua_type(L, 2) == LUA_TNUMBER) {
        // lua_type is exact, so a numeric string such as "5" does not match here; whatever is
        // neither a box nor a number leaves the result false.
        equal = self.ToDouble() == lua_tonumber(L, 2);
    }
    luart::Push(L, equal);
    return 1;
}

// native string
double StrLength(const NativeString& s) { return static_cast<double>(corelib::Utf16Length(s.Value())); }

}  // namespace

void BindArrays(luart::LuaState& state) {
    BindClass<"Array", NativeArray, corelib::Object>(state)
        .Raw("New", ArrNew)
        .Raw("ToTable", ArrToTable)
        .Raw("GetValue", ArrGetValue)
        .Raw("SetValue", ArrSetValue)
        .End();

    BindClass<"NumberBox", BoxedNumber, corelib::Object>(state)
        .Method<"ToString", &BoxedNumber::ToString>()
        .Raw("Equals", BoxEquals)
        .End();

    // Length counts UTF-16 units, not bytes or characters: a character outside the Basic
    // Multilingual Plane counts as 2.
    BindClass<"String", NativeString, corelib::Object>(state)
        .ReadOnly<"Length", &StrLength>()
        .Method<"ToString", &NativeString::Value>()
        .End();
}

}  // namespace vask::bind
