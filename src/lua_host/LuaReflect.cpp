/*
 * Gives Lua the module CS, through which scripts create native objects and reach methods, fields
 * and properties by name. A call checks its arguments, finds the type from argument 1 or from the
 * target object, turns the remaining Lua values into native ones, and sends the result back
 * through PushResult. Missing arguments, an unresolved type or an empty target log a warning and
 * return nothing, so the script goes on, while bad numbers and null names throw. The number
 * functions box a Lua number as one exact native type, for use where a plain Lua number would not
 * say which type is meant.
 */
#include "lua_host/LuaReflect.h"

#include <cmath>
#include <limits>
#include <vector>

#include "core/L.h"
#include "lua_host/LuaNativeObjects.h"
#include "lua_host/LuaUtil.h"
#include "platform/corelib/Exceptions.h"
#include "platform/lua/Convert.h"
#include "platform/lua/Guard.h"
#include "platform/lua/Log.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/Stack.h"
#include "util/TypeUtil.h"

namespace vask {

namespace {

using corelib::BindingFlags;
using corelib::Value;

// DeclaredOnly limits static lookups to the named type itself, so a static member of a base class
// must be asked for on that base. Non-public members are found too.
constexpr BindingFlags kStaticMethod =
    BindingFlags::Static | BindingFlags::Public | BindingFlags::NonPublic | BindingFlags::DeclaredOnly;
// Without DeclaredOnly, an instance lookup also covers members inherited from base classes.
constexpr BindingFlags kInstanceMethod = BindingFlags::Instance | BindingFlags::Public | BindingFlags::NonPublic;
constexpr BindingFlags kStaticMember = kStaticMethod;
constexpr BindingFlags kInstanceMember = kInstanceMethod;

// ---- numbers ----------------------------------------------------------------------------------

double NumberArg(lua_State* L, const char* method) {
    // Requires exactly one argument. lua_isnumber also accepts a string that reads as a number, so
    // "12" passes and is converted.
    if (lua_gettop(L) != 1 || !lua_isnumber(L, 1)) luart::ThrowArgError(L, std::string("LuaReflect.") + method);
    return lua_tonumber(L, 1);
}

template <class T>
int PushBoxed(lua_State* L, T v) {
    luart::PushBoxed(L, v);
    return 1;
}

// The narrow types go through a 32-bit integer and then keep only the low bits, so values out of
// range wrap and are not clamped: 300 becomes 44 as a byte, and -1 becomes 255.
int Byte(lua_State* L) { return PushBoxed(L, static_cast<uint8_t>(LuaUtil::ToInt32(NumberArg(L, "Byte")))); }
// The same wrap with a sign: 200 becomes -56.
int SByte(lua_State* L) { return PushBoxed(L, static_cast<int8_t>(LuaUtil::ToInt32(NumberArg(L, "SByte")))); }
// 40000 becomes -25536, which is 40000 - 65536.
int Short(lua_State* L) { return PushBoxed(L, static_cast<int16_t>(LuaUtil::ToInt32(NumberArg(L, "Short")))); }
int UShort(lua_State* L) { return PushBoxed(L, static_cast<uint16_t>(LuaUtil::ToInt32(NumberArg(L, "UShort")))); }
int Int(lua_State* L) { return PushBoxed(L, LuaUtil::ToInt32(NumberArg(L, "Int"))); }

int UInt(lua_State* L) {
    double d = NumberArg(L, "UInt");
    uint32_t v;
    // Negative values go through the signed conversion and wrap, so -1 gives 4294967295. The other
    // branches handle NaN and clamp large values before the direct cast, since casting a double
    // that does not fit is undefined in C++. That cast drops the fraction and covers values above
    // the signed range: 3000000000.7 gives 3000000000.
    if (d < 0) v = static_cast<uint32_t>(LuaUtil::ToInt32(d));
    else if (std::isnan(d)) v = 0;
    else if (d >= 4294967295.0) v = std::numeric_limits<uint32_t>::max();
    else v = static_cast<uint32_t>(d);
    return PushBoxed(L, v);
}

int Float(lua_State* L) { return PushBoxed(L, static_cast<float>(NumberArg(L, "Float"))); }

// ---- arguments and results --------------------------------------------------------------------


// The member name at pos; nil fails the lookup.
std::string NameArg(lua_State* L, int pos) {
    // The callers' string check alone does not rule out a missing text, so a null name is stopped
    // here, before it reaches a lookup.
    std::optional<std::string> name = luart::CheckString(L, pos);
    if (!name) throw corelib::ArgumentNullException("name");
    return *name;
}

// Argument 1 as a type: by name without failure, or a type object; null for neither.
const corelib::Type* TypeArg(lua_State* L) {
    // The string is tried first, and the false argument asks for null instead of an exception when
    // the name is unknown. A null result lets each caller log a warning that names its own
    // operation.
    if (LuaUtil::PassesStringCheck(L, 1)) return util::TypeUtil::GetType(luart::CheckString(L, 1).value_or(""), false);
    if (auto* t = luart::ToObjectAs<TypeObject>(L, 1)) return &t->Type();
    return nullptr;
}

// Takes everything from `first` to the top of the stack, so nils passed explicitly at the end
// still count as arguments. When `first` lies beyond the top the list is empty. Call it before
// pushing results, or they would be collected too.
std::vector<Value> ArgsFrom(lua_State* L, int first) {
    std::vector<Value> args;
    const int n = lua_gettop(L);
    for (int i = first; i <= n; ++i) args.push_back(luart::ToValue(L, i));
    return args;
}

// A non-null result through the general push; none gives no result.
int PushResult(lua_State* L, const Value& v) {
    // An empty value returns zero results, not a pushed nil. An assignment in Lua still reads nil,
    // but a call placed last in an argument list adds no argument.
    if (v.IsNone()) return 0;
    switch (v.Kind()) {
        // A type is wrapped in a TypeObject, the form TypeArg accepts, so a script can pass a
        // returned type back as argument 1.
        case corelib::ValueKind::Type: luart::PushObject(L, std::make_shared<TypeObject>(*v.AsType())); break;
        case corelib::ValueKind::DateTime:
            luart::PushObject(L, std::make_shared<DateTimeObject>(*v.TryGet<corelib::DateTimeValue>()));
            break;
        default: luart::PushValue(L, v); break;
    }
    return 1;
}

// Returns the zero result count for the caller to hand on, so misuse is logged without raising a
// Lua error.
int Warn(const char* text) {
    luart::LogWarning(text);
    return 0;
}

// The run-time type of an instance target.
const corelib::Type& TargetType(const Value& target, std::string_view member) {
    const corelib::Type* t = target.GetType();
    // Without a run-time type there is nothing to search, so this is reported as a missing member,
    // with the name the script asked for.
    if (!t) throw corelib::MissingMemberException("Member '" + std::string(member) + "' not found.");
    return *t;
}

// ---- creating and calling ---------------------------------------------------------------------

int CreateInstance(lua_State* L) {
    if (lua_gettop(L) == 0) return Warn("create cs instance need param (type/type name, method name, param...)");
    const corelib::Type* type = TypeArg(L);
    if (!type) return Warn("create cs instance param must [type] or [type name]");
    // Argument 1 is the type, so the constructor arguments start at 2. With a type alone the list
    // is empty.
    std::vector<Value> args = ArgsFrom(L, 2);
    return PushResult(L, type->CreateInstance(args));
}

int SCall(lua_State* L) {
    // The count is tested first, so position 2 is read only when it exists.
    if (lua_gettop(L) < 2 || !LuaUtil::PassesStringCheck(L, 2))
        return Warn("call cs static method need param (type/type name, method name, param...)");
    const corelib::Type* type = TypeArg(L);
    if (!type) return Warn("call cs static method first param must [type] or [type name]");
    std::string name = NameArg(L, 2);
    std::vector<Value> args = ArgsFrom(L, 3);
    // A static call has no instance, so an empty Value stands in the target's place; the static
    // field and property functions do the same.
    return PushResult(L, type->InvokeMethod(name, kStaticMethod, Value(), args));
}

int GetSValue(lua_State* L) {
    if (lua_gettop(L) < 2 || !LuaUtil::PassesStringCheck(L, 2))
        return Warn("get cs static field need param (type/type name, field name)");
    const corelib::Type* type = TypeArg(L);
    if (!type) return Warn("get cs static field first param mmust [type] or [type name]");
    const corelib::FieldInfo* f = type->GetField(NameArg(L, 2), kStaticMember);
    // An unknown field gives no result and no warning, so a script cannot tell it from a field
    // that holds an empty value.
    if (!f) return 0;
    return PushResult(L, f->GetValue(Value()));
}

int GetSProperty(lua_State* L) {
    if (lua_gettop(L) < 2 || !LuaUtil::PassesStringCheck(L, 2))
        return Warn("get cs static property need param (type/type name, property name, index...)");
    const corelib::Type* type = TypeArg(L);
    if (!type) return Warn("get cs static property first param mmust [type] or [type name]");
    const corelib::PropertyInfo* p = type->GetProperty(NameArg(L, 2), kStaticMember);
    if (!p) return 0;
    // Arguments after the name are index values for an indexed property; a plain property gets an
    // empty list.
    std::vector<Value> index = ArgsFrom(L, 3);
    return PushResult(L, p->GetValue(Value(), index));
}

int SetSValue(lua_State* L) {
    if (lua_gettop(L) < 3 || !LuaUtil::PassesStringCheck(L, 2))
        return Warn("set cs static field need param (type/type name, field name, value)");
    const corelib::Type* type = TypeArg(L);
    if (!type) return Warn("set cs static field first param mmust [type] or [type name]");
    const corelib::FieldInfo* f = type->GetField(NameArg(L, 2), kStaticMember);
    // A write to an unknown field is dropped silently.
    if (f) f->SetValue(Value(), luart::ToValue(L, 3));
    return 0;
}

int SetSProperty(lua_State* L) {
    if (lua_gettop(L) < 3 || !LuaUtil::PassesStringCheck(L, 2))
        return Warn("set cs static property need param (type/type name, property name, value, index...)");
    const corelib::Type* type = TypeArg(L);
    if (!type) return Warn("set cs static property first param mmust [type] or [type name]");
    const corelib::PropertyInfo* p = type->GetProperty(NameArg(L, 2), kStaticMember);
    if (!p) return 0;
    // The new value sits at position 3, so index values start at 4, one later than in the getter:
    // (type, name, value, 7) writes value at index 7.
    std::vector<Value> index = ArgsFrom(L, 4);
    p->SetValue(Value(), luart::ToValue(L, 3), index);
    return 0;
}

int Call(lua_State* L) {
    if (lua_gettop(L) < 2 || !LuaUtil::PassesStringCheck(L, 2))
        return Warn("call cs instance method need param (target, method name, param...)");
    Value target = luart::ToValue(L, 1);
    // Checked before the type is looked up, so an empty target ends in a warning and not in the
    // exception from TargetType.
    if (target.IsNone()) return Warn("call cs instance method target can not be null!");
    std::string name = NameArg(L, 2);
    std::vector<Value> args = ArgsFrom(L, 3);
    // The search starts at the target's run-time type, not at a type named by the script, and the
    // target goes along as the instance to call on.
    return PushResult(L, TargetType(target, name).InvokeMethod(name, kInstanceMethod, target, args));
}

int GetValue(lua_State* L) {
    if (lua_gettop(L) < 2 || !LuaUtil::PassesStringCheck(L, 2)) return Warn("get cs instance field need param (target, field name)");
    Value target = luart::ToValue(L, 1);
    if (target.IsNone()) return Warn("get cs instance field target can not be null!");
    std::string name = NameArg(L, 2);
    // The name is read once and kept, because TargetType also needs it for its error text.
    const corelib::FieldInfo* f = TargetType(target, name).GetField(name, kInstanceMember);
    if (!f) return 0;
    return PushResult(L, f->GetValue(target));
}

int GetProperty(lua_State* L) {
    if (lua_gettop(L) < 2 || !LuaUtil::PassesStringCheck(L, 2))
        return Warn("get cs instance property need param (target, property name, index...)");
    Value target = luart::ToValue(L, 1);
    if (target.IsNone()) return Warn("get cs instance property target can not be null!");
    std::string name = NameArg(L, 2);
    const corelib::PropertyInfo* p = TargetType(target, name).GetProperty(name, kInstanceMember);
    if (!p) return 0;
    // The index is collected only after the property is found, so a failed lookup converts no
    // further arguments.
    std::vector<Value> index = ArgsFrom(L, 3);
    return PushResult(L, p->GetValue(target, index));
}

int SetValue(lua_State* L) {
    if (lua_gettop(L) < 3 || !LuaUtil::PassesStringCheck(L, 2))
        return Warn("set cs instance field need param (target, field name, value)");
    Value target = luart::ToValue(L, 1);
    if (target.IsNone()) return Warn("set cs instance field target can not be null!");
    std::string name = NameArg(L, 2);
    const corelib::FieldInfo* f = TargetType(target, name).GetField(name, kInstanceMember);
    // The value is converted only when the field exists; an unknown name leaves the target
    // unchanged without a message.
    if (f) f->SetValue(target, luart::ToValue(L, 3));
    return 0;
}

int SetProperty(lua_State* L) {
    if (lua_gettop(L) < 3 || !LuaUtil::PassesStringCheck(L, 2))
        return Warn("set cs instance property need param (target, property name, value, index...)");
    Value target = luart::ToValue(L, 1);
    if (target.IsNone()) return Warn("set cs instance property target can not be null!");
    std::string name = NameArg(L, 2);
    const corelib::Type& type = TargetType(target, name);
    const corelib::PropertyInfo* p = type.GetProperty(name, kInstanceMember);
    if (!p) {
        // The other field and property functions here pass over an unknown name silently; this one
        // names the property and the type in a warning.
        luart::LogWarning("set cs instance property [" + name + "] not found on " + type.FullName());
        return 0;
    }
    std::vector<Value> index = ArgsFrom(L, 4);
    p->SetValue(target, luart::ToValue(L, 3), index);
    return 0;
}

}  // namespace

void LuaReflect::Register(luart::LuaState& state) {
    using luart::Protect;
    // The classes scripts reach only through these functions.
    (void)L::StaticType();
    // The functions registered up to EndModule become members of CS, so the two calls must stay
    // paired around them.
    state.BeginModule("CS");
    // The bodies throw C++ exceptions for bad arguments and missing members, so each is registered
    // through Protect and not as a bare Lua function.
    state.RegFunction("Byte", Protect<Byte>);
    state.RegFunction("SByte", Protect<SByte>);
    state.RegFunction("Short", Protect<Short>);
    state.RegFunction("UShort", Protect<UShort>);
    state.RegFunction("Int", Protect<Int>);
    state.RegFunction("UInt", Protect<UInt>);
    state.RegFunction("Float", Protect<Float>);
    state.RegFunction("CreateInstance", Protect<CreateInstance>);
    state.RegFunction("SCall", Protect<SCall>);
    state.RegFunction("GetSValue", Protect<GetSValue>);
    state.RegFunction("GetSProperty", Protect<GetSProperty>);
    state.RegFunction("SetSValue", Protect<SetSValue>);
    state.RegFunction("SetSProperty", Protect<SetSProperty>);
    state.RegFunction("Call", Protect<Call>);
    state.RegFunction("GetValue", Protect<GetValue>);
    state.RegFunction("GetProperty", Protect<GetProperty>);
    state.RegFunction("SetValue", Protect<SetValue>);
    state.RegFunction("SetProperty", Protect<SetProperty>);
    state.EndModule();
}

}  // namespace vask
