/*
 * Keeps one process-wide registry of modules and run-time types, and answers questions about those
 * types: lookup by name or C++ type, assignability, conversion, members, enums, lists and struct
 * values. The registry fills in the built-in System types when first used; further types enter
 * through Type::Create, are filled in by their builder and are completed by Finish. Reflection
 * calls pass through a shared pipeline: Walk gathers members by binding flags, SelectOverload
 * picks a method by its arguments, and Coerce converts values just before a getter, setter or
 * invoker runs. One mutex guards the growing tables, while the built-in pointers are set once
 * during construction and read without it.
 */
#include "platform/corelib/Type.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "platform/corelib/Parse.h"

namespace corelib {

// Owns every module and type; types live for the whole run.
class TypeRegistry {
public:
    // The first call runs the constructor under the language's guard for local statics, so the
    // built-in types exist before another thread can see the registry. Nothing called from the
    // constructor may call Get again, because re-entering that initialisation is undefined.
    static TypeRegistry& Get() {
        static TypeRegistry* registry = new TypeRegistry();  // never destroyed: types outlive statics
        return *registry;
    }

    // Finds or creates a module by short name. An existing module is returned as it is and
    // fullName is then ignored; an empty fullName falls back to name. It takes no lock itself, so
    // callers outside the constructor must hold the mutex. References stay valid as the vector
    // grows because it holds pointers.
    Module& LoadModule(std::string_view name, std::string_view fullName) {
        for (auto& m : modules)
            if (m->name_ == name) return *m;
        auto m = std::make_unique<Module>();
        m->name_ = std::string(name);
        m->fullName_ = fullName.empty() ? std::string(name) : std::string(fullName);
        modules.push_back(std::move(m));
        return *modules.back();
    }

    // Creates a type that is ready at once and lists it in both its module and the registry. The
    // short name is what follows the last dot: "System.Int32" gives "Int32", and a name without a
    // dot is used whole. The mutex must already be held, except during construction.
    Type& NewType(std::string fullName, Module& module) {
        auto t = std::unique_ptr<Type>(new Type());
        auto dot = fullName.rfind('.');
        t->name_ = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
        // Moved only after the short name has been cut from it.
        t->fullName_ = std::move(fullName);
        t->module_ = &module;
        t->ready_ = true;
        module.types_.push_back(t.get());
        types.push_back(std::move(t));
        return *types.back();
    }

    // Guards modules, types and byCpp, and also the types_ list of each module and the arrayType_
    // cache of each type. It is not recursive, so the helpers of this class leave locking to their
    // callers.
    std::mutex mutex;
    std::vector<std::unique_ptr<Module>> modules;
    std::vector<std::unique_ptr<Type>> types;
    // Several C++ types may lead to the same run-time type, but each C++ type leads to one at
    // most.
    std::unordered_map<std::type_index, Type*> byCpp;
    // Indexed by ValueKind and filled only by Builtin during construction, which is why KindType
    // can read it without the lock. Kinds without a built-in type stay null.
    const Type* kindTypes[static_cast<size_t>(ValueKind::LuaTable) + 1] = {};
    Type* objectType = nullptr;
    Type* valueType = nullptr;
    Type* enumType = nullptr;
    Type* arrayType = nullptr;
    Type* typeType = nullptr;
    Module* core = nullptr;

private:
    // The order matters: the core module must exist before any type, and Object, then ValueType,
    // must exist before the types that take them as base. It works without the mutex because no
    // other thread can reach the registry yet.
    TypeRegistry() {
        core = &LoadModule("corelib", "");
        objectType = &NewType("System.Object", *core);
        objectType->flags_ = TypeFlags::Class;
        objectType->boxedKind_ = ValueKind::Object;
        valueType = &Builtin("System.ValueType", TypeFlags::Class | TypeFlags::Abstract, objectType, ValueKind::None);
        enumType = &Builtin("System.Enum", TypeFlags::Class | TypeFlags::Abstract, valueType, ValueKind::None);
        arrayType = &Builtin("System.Array", TypeFlags::Class | TypeFlags::Abstract, objectType, ValueKind::None);
        typeType = &Builtin("System.Type", TypeFlags::Class | TypeFlags::Abstract, objectType, ValueKind::Type);
        // A plain Object and a Value, which can hold anything, both appear as System.Object.
        byCpp.emplace(std::type_index(typeid(Object)), objectType);
        byCpp.emplace(std::type_index(typeid(Value)), objectType);
        byCpp.emplace(std::type_index(typeid(Type)), typeType);
        byCpp.emplace(std::type_index(typeid(const Type*)), typeType);
        Primitive<bool>("System.Boolean", ValueKind::Bool);
        Primitive<char16_t>("System.Char", ValueKind::Char);
        Primitive<int8_t>("System.SByte", ValueKind::SByte);
        Primitive<uint8_t>("System.Byte", ValueKind::Byte);
        Primitive<int16_t>("System.Int16", ValueKind::Int16);
        Primitive<uint16_t>("System.UInt16", ValueKind::UInt16);
        Primitive<int32_t>("System.Int32", ValueKind::Int32);
        Primitive<uint32_t>("System.UInt32", ValueKind::UInt32);
        Primitive<int64_t>("System.Int64", ValueKind::Int64);
        Primitive<uint64_t>("System.UInt64", ValueKind::UInt64);
        Primitive<float>("System.Single", ValueKind::Float);
        Primitive<double>("System.Double", ValueKind::Double);
        // int64_t is long long on some platforms and long on others. Where it is already long
        // long, emplace finds the key taken and changes nothing; elsewhere this adds the second
        // spelling.
        byCpp.emplace(std::type_index(typeid(long long)), byCpp.at(std::type_index(typeid(int64_t))));
        byCpp.emplace(std::type_index(typeid(unsigned long long)), byCpp.at(std::type_index(typeid(uint64_t))));
        Type& str = Builtin("System.String", TypeFlags::Class, objectType, ValueKind::String);
        byCpp.emplace(std::type_index(typeid(std::string)), &str);
        // An optional string shares the String type, so signatures using either C++ form have the
        // same parameter type.
        byCpp.emplace(std::type_index(typeid(std::optional<std::string>)), &str);
        Type& date = Builtin("System.DateTime", TypeFlags::ValueType, valueType, ValueKind::DateTime);
        date.defaultValue_ = [] { return Value(DateTimeValue{}); };
        byCpp.emplace(std::type_index(typeid(DateTimeValue)), &date);
    }

    // Creates a core type and enters it in kindTypes when its kind identifies it. The abstract
    // bases pass None and so get no entry; Object is left out too.
    Type& Builtin(std::string fullName, TypeFlags flags, const Type* base, ValueKind kind) {
        Type& t = NewType(std::move(fullName), *core);
        t.flags_ = flags;
        t.base_ = base;
        t.boxedKind_ = kind;
        if (kind != ValueKind::None && kind != ValueKind::Object) kindTypes[static_cast<size_t>(kind)] = &t;
        return t;
    }
    // Registers T with its value-initialised form as default, so Int32 starts at 0 and Boolean at
    // false.
    template <typename T>
    void Primitive(std::string fullName, ValueKind kind) {
        Type& t = Builtin(std::move(fullName), TypeFlags::ValueType | TypeFlags::Primitive, valueType, kind);
        t.defaultValue_ = [] { return Value(T{}); };
        byCpp.emplace(std::type_index(typeid(T)), &t);
    }
};

namespace {

// Strips spaces and tabs only, narrowing the half-open range [b, e) from both ends. Text made up
// of blanks gives an empty string.
std::string Trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

// Decides whether a binding lookup may see a member; level is the number of steps from the queried
// type up to the declaring one. Flags must name both a kind (Static or Instance) and an access
// (Public or NonPublic): Public alone matches nothing.
bool Allowed(const MemberInfo& m, BindingFlags flags, int level) {
    if (m.isStatic ? !HasFlag(flags, BindingFlags::Static) : !HasFlag(flags, BindingFlags::Instance)) return false;
    if (m.IsPublic() ? !HasFlag(flags, BindingFlags::Public) : !HasFlag(flags, BindingFlags::NonPublic)) return false;
    // Inherited private members are never visible, even with NonPublic, and inherited statics need
    // FlattenHierarchy.
    if (level > 0) {
        if (m.IsPrivate()) return false;
        if (m.isStatic && !HasFlag(flags, BindingFlags::FlattenHierarchy)) return false;
    }
    return true;
}

// Visits members of `t` and its bases allowed by `flags`, most derived first.
template <typename Members, typename F>
void Walk(const Type* t, BindingFlags flags, Members members, F&& visit) {
    for (int level = 0; t; t = t->BaseType(), ++level) {
        // DeclaredOnly still lets level 0 through, so the type's own members are visited before
        // the walk stops.
        if (level > 0 && HasFlag(flags, BindingFlags::DeclaredOnly)) break;
        for (const auto& m : members(t))
            if (Allowed(*m, flags, level)) visit(*m);
    }
}

// Count, order and identity must agree. Comparing pointers is enough because a type is represented
// by one Type object.
bool SameParameters(const std::vector<const Type*>& a, const std::vector<const Type*>& b) { return a == b; }

// 0: neither, 1: p1 is more specific, 2: p2 is.
int MoreSpecificType(const Type* p1, const Type* p2, const Type* argType) {
    if (p1 == p2) return 0;
    // An exact match with the argument's type beats any conversion. An empty argument has no type,
    // so only the relation between the parameters counts then.
    if (argType) {
        if (p1 == argType) return 1;
        if (p2 == argType) return 2;
    }
    // The narrower type is the one that converts into the other. For an Int16 argument, Int32
    // against Int64 gives 1, since Int32 widens to Int64 but not the reverse.
    bool p2IntoP1 = p1->IsAssignableFrom(p2) || Type::CanWiden(*p2, *p1);
    bool p1IntoP2 = p2->IsAssignableFrom(p1) || Type::CanWiden(*p1, *p2);
    // Unrelated types, and pairs that convert both ways, cannot be ranked. Char and UInt16 widen
    // to each other, so a Byte argument leaves them tied.
    if (p2IntoP1 == p1IntoP2) return 0;
    return p2IntoP1 ? 2 : 1;
}

// Counts the type itself: System.Object has depth 1 and System.Int32 has 3, through ValueType and
// Object. Null gives 0.
int Depth(const Type* t) {
    int d = 0;
    for (; t; t = t->BaseType()) ++d;
    return d;
}

// Ranks two methods parameter by parameter, with the result codes of MoreSpecificType. A method
// wins only if it is better somewhere and worse nowhere; if each wins a position, the result is 0.
// Both must take exactly args.size() parameters, which SelectOverload has checked.
int MoreSpecificMethod(const MethodInfo& m1, const MethodInfo& m2, std::span<const Value> args) {
    bool better1 = false, better2 = false;
    for (size_t i = 0; i < args.size(); ++i) {
        int r = MoreSpecificType(m1.parameterTypes[i], m2.parameterTypes[i], args[i].IsNone() ? nullptr : args[i].GetType());
        if (r == 1) better1 = true;
        if (r == 2) better2 = true;
    }
    if (better1 != better2) return better1 ? 1 : 2;
    // Both flags are false here, so neither method won a position. With identical parameters the
    // method declared deeper in the hierarchy wins.
    if (!better1 && SameParameters(m1.parameterTypes, m2.parameterTypes)) {
        int d1 = Depth(m1.declaringType), d2 = Depth(m2.declaringType);
        if (d1 != d2) return d1 > d2 ? 1 : 2;
    }
    return 0;
}

// Works on signed numbers so that a negative index is rejected before the caller casts it to
// size_t, where it would turn into a huge value.
int64_t CheckIndex(int64_t index, int64_t length) {
    if (index < 0 || index >= length) throw IndexOutOfRangeException();
    return index;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Registry.

Type& Type::Create(std::string fullName, std::string_view moduleName, std::type_index cppType) {
    auto& r = TypeRegistry::Get();
    std::lock_guard lock(r.mutex);
    Module& m = r.LoadModule(moduleName, {});
    // Checked before NewType, so a rejected duplicate leaves no stray type behind, and before
    // fullName is moved away, since the message needs it.
    if (r.byCpp.count(cppType)) throw InvalidOperationException("Type registered twice: " + fullName);
    Type& t = r.NewType(std::move(fullName), m);
    // NewType marks the type ready, but the lock is still held, so no lookup can find it in that
    // state. Until Finish runs, the type counts as under construction by the thread stored here.
    t.ready_ = false;
    t.builder_ = std::this_thread::get_id();
    r.byCpp.emplace(cppType, &t);
    return t;
}

// Null means either that nothing is registered for the C++ type or that the type is not visible to
// the caller at this moment.
const Type* Type::Lookup(std::type_index cppType) {
    auto& r = TypeRegistry::Get();
    std::lock_guard lock(r.mutex);
    auto it = r.byCpp.find(cppType);
    if (it == r.byCpp.end()) return nullptr;
    const Type* t = it->second;
    return t->VisibleHere() ? t : nullptr;
}

// Completes a type once its builder has filled it in, by taking over what it inherits from its
// base. Only the direct base is read, so the base must have been finished first for traits from
// further up to arrive.
void Type::Finish() {
    // The destructor sets ready_ last, after the inherited flags and list accessors are in place,
    // and does so on every way out of the function, exceptions included.
    struct Ready {
        Type* t;
        ~Ready() { t->ready_ = true; }
    } ready{this};
    if (base_) {
        flags_ = flags_ | (base_->flags_ & (TypeFlags::EngineObject | TypeFlags::Component | TypeFlags::SceneObject));
        // List access is inherited only as a whole and only if the type brings none of its own. An
        // element type set by the type itself is kept. Arrays are skipped because they do not need
        // accessors: the list methods read a ValueArray directly.
        if (!list_.length && base_->list_.length && !IsArray()) {
            list_ = base_->list_;
            flags_ = flags_ | TypeFlags::List;
            if (!element_) element_ = base_->element_;
        }
    }
}

// Accepts a bare full name or "Type, Module, ...". For "Game.Unit, Core, x" it looks up
// "Game.Unit" in module "Core" alone and ignores the rest. A bare name is tried in the modules in
// load order, without trimming.
const Type* Type::Find(std::string_view name) {
    auto comma = name.find(',');
    if (comma != std::string_view::npos) {
        std::string typeName = Trimmed(name.substr(0, comma));
        std::string_view rest = name.substr(comma + 1);
        std::string moduleName = Trimmed(rest.substr(0, rest.find(',')));
        const Module* m = Module::Find(moduleName);
        return m ? m->FindType(typeName) : nullptr;
    }
    // Loaded returns a copy and has released the mutex by now; FindType takes it again for each
    // module, which would deadlock if it were still held.
    for (const Module* m : Module::Loaded())
        if (const Type* t = m->FindType(name)) return t;
    return nullptr;
}

// Short names need not be unique: the first match in module load order wins.
const Type* Type::FindByName(std::string_view shortName) {
    for (const Module* m : Module::Loaded())
        if (const Type* t = m->FindTypeByName(shortName)) return t;
    return nullptr;
}

const Type& Type::ObjectType() { return *TypeRegistry::Get().objectType; }

namespace detail {
// Null for kinds that have no entry, among them None, Object, Enum and Array. The kind must not
// lie beyond LuaTable, the last slot of the table.
const Type* KindType(ValueKind kind) { return TypeRegistry::Get().kindTypes[static_cast<size_t>(kind)]; }

void ThrowUnregistered(const char* cppName) {
    throw InvalidOperationException(std::string("No run-time type is registered for ") + cppName + ".");
}
void ThrowCast(const Value& v, const Type& to) { ThrowCast(v, to.FullName().c_str()); }
void ThrowCast(const Value& v, const char* toName) {
    throw InvalidCastException("Unable to cast object of type '" + TypeNameOf(v) + "' to type '" + toName + "'.");
}
// Constructors are recognised by the name ".ctor", which only changes the wording.
void ThrowNoTarget(const MemberInfo& m) {
    throw ArgumentException(m.name == ".ctor" ? "Constructor requires no target." : "Non-static member requires a target.");
}
void ThrowWrongTarget(const MemberInfo& m, const Value& target) {
    throw ArgumentException("Member '" + m.name + "' defined on type '" + m.declaringType->FullName() +
                            "' is not a member of the target object which is of type '" + TypeNameOf(target) + "'.");
}
}  // namespace detail

const Type& ValueTraits<const Type*>::DeclaredType() { return *TypeRegistry::Get().typeType; }
// An empty value becomes a null pointer; a value of another kind throws instead of being
// converted.
const Type* ValueTraits<const Type*>::From(const Value& v) {
    if (v.IsNone()) return nullptr;
    if (v.Kind() != ValueKind::Type) detail::ThrowCast(v, DeclaredType());
    return v.AsType();
}
const Type& ValueTraits<std::shared_ptr<ValueArray>>::DeclaredType() { return *TypeRegistry::Get().arrayType; }
std::shared_ptr<ValueArray> ValueTraits<std::shared_ptr<ValueArray>>::From(const Value& v) {
    if (v.IsNone()) return nullptr;
    if (v.Kind() != ValueKind::Array) detail::ThrowCast(v, DeclaredType());
    return v.AsArray();
}

// ---------------------------------------------------------------------------------------------
// Modules.

std::vector<const Type*> Module::Types() const {
    // Returns a copy so the caller can iterate without the lock. Unlike FindType it does not
    // filter by VisibleHere, so types still under construction are included.
    std::lock_guard lock(TypeRegistry::Get().mutex);
    return types_;
}

const Type* Module::FindType(std::string_view fullName) const {
    std::lock_guard lock(TypeRegistry::Get().mutex);
    // The registry mutex is held during the whole scan, so VisibleHere must not take it. A match
    // that is not visible is passed over and the search goes on.
    for (const Type* t : types_)
        if (t->FullName() == fullName && t->VisibleHere()) return t;
    return nullptr;
}

const Type* Module::FindTypeByName(std::string_view shortName) const {
    std::lock_guard lock(TypeRegistry::Get().mutex);
    for (const Type* t : types_)
        if (t->Name() == shortName && t->VisibleHere()) return t;
    return nullptr;
}

// Gives a snapshot in creation order, with the core module first. The pointers stay valid because
// modules are never removed from the registry.
std::vector<const Module*> Module::Loaded() {
    auto& r = TypeRegistry::Get();
    std::lock_guard lock(r.mutex);
    std::vector<const Module*> out;
    for (auto& m : r.modules) out.push_back(m.get());
    return out;
}

// Only searches; Load is the call that creates a missing module.
const Module* Module::Find(std::string_view name) {
    auto& r = TypeRegistry::Get();
    std::lock_guard lock(r.mutex);
    for (auto& m : r.modules)
        if (m->name_ == name) return m.get();
    return nullptr;
}

// The lock covers both search and creation, so two threads loading the same name get the same
// module.
const Module& Module::Load(std::string_view name, std::string_view fullName) {
    auto& r = TypeRegistry::Get();
    std::lock_guard lock(r.mutex);
    return r.LoadModule(name, fullName);
}

const Module& Module::Core() { return *TypeRegistry::Get().core; }

bool ModuleList::Contains(std::string_view name) const {
    return std::any_of(modules_.begin(), modules_.end(), [&](const Module* m) { return m->Name() == name; });
}

// An index past the end is clamped and appends: index 10 in a list of 3 inserts at position 3.
// Duplicates are not checked.
void ModuleList::Insert(size_t index, const Module& m) {
    modules_.insert(modules_.begin() + static_cast<std::ptrdiff_t>(std::min(index, modules_.size())), &m);
}

// Returns how many modules were added, 0 if none has that name. A module already in the list is
// added again.
size_t ModuleList::AddByName(std::string_view name) {
    size_t n = 0;
    for (const Module* m : Module::Loaded())
        if (m->Name() == name) {
            modules_.push_back(m);
            ++n;
        }
    return n;
}

// Removes the first match only, so a module added twice remains once.
bool ModuleList::RemoveByName(std::string_view name) {
    auto it = std::find_if(modules_.begin(), modules_.end(), [&](const Module* m) { return m->Name() == name; });
    if (it == modules_.end()) return false;
    modules_.erase(it);
    return true;
}

// The order of the list decides which module wins when several define the same full name.
const Type* ModuleList::FindType(std::string_view fullName) const {
    for (const Module* m : modules_)
        if (const Type* t = m->FindType(fullName)) return t;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Type tests.

bool Type::IsAssignableFrom(const Type* other) const {
    // The identity test comes first, so a type accepts itself; a null type is accepted by nothing.
    if (!other) return false;
    if (other == this) return true;
    if (IsInterface()) {
        // Gathers the interfaces of the type and its bases, then follows the interfaces those
        // extend in turn. Visited ones are not recorded: a shared interface may be looked at
        // twice, and interfaces must not extend each other in a circle or the loop would not end.
        std::vector<const Type*> pending;
        for (const Type* t = other; t; t = t->base_) pending.insert(pending.end(), t->interfaces_.begin(), t->interfaces_.end());
        while (!pending.empty()) {
            const Type* i = pending.back();
            pending.pop_back();
            if (i == this) return true;
            pending.insert(pending.end(), i->interfaces_.begin(), i->interfaces_.end());
        }
        return false;
    }
    // Interfaces may have no base chain leading to Object, so this case is answered before the
    // chain is searched.
    if (this == TypeRegistry::Get().objectType) return true;
    // Arrays of reference types follow their elements: String[] fits Object[]. Int32[] does not,
    // because value elements are excluded, but it still fits System.Array through its base.
    if (IsArray() && other->IsArray() && element_ && other->element_ && !element_->IsValueType() &&
        !other->element_->IsValueType())
        return element_->IsAssignableFrom(other->element_);
    return other->IsSubclassOf(this);
}

// Strict: it starts at the base, so a type is not its own subclass, and interfaces do not count.
bool Type::IsSubclassOf(const Type* other) const {
    if (!other) return false;
    for (const Type* t = base_; t; t = t->base_)
        if (t == other) return true;
    return false;
}

// An object that reports no type is treated as a plain System.Object.
bool Type::IsInstanceOfType(const Object& obj) const {
    const Type* t = obj.GetType();
    return IsAssignableFrom(t ? t : &ObjectType());
}

// An empty value is an instance of nothing, not even of Object.
bool Type::IsInstanceOfType(const Value& v) const { return !v.IsNone() && IsAssignableFrom(v.GetType()); }

// Tells whether a primitive converts implicitly to another. Int32 widens to Int64, Float and
// Double but not to UInt32. A type does not widen to itself, so callers test identity first;
// Boolean widens to nothing.
bool Type::CanWiden(const Type& from, const Type& to) {
    if (!from.IsPrimitive() || !to.IsPrimitive()) return false;
    using K = ValueKind;
    // Target kinds are gathered as a bit set with one bit per ValueKind, so the final test is a
    // single mask.
    auto bit = [](K k) { return 1u << static_cast<unsigned>(k); };
    const unsigned real = bit(K::Float) | bit(K::Double);
    unsigned to_ = 0;
    switch (from.boxedKind_) {
        case K::Char: to_ = bit(K::UInt16) | bit(K::UInt32) | bit(K::Int32) | bit(K::UInt64) | bit(K::Int64) | real; break;
        case K::SByte: to_ = bit(K::Int16) | bit(K::Int32) | bit(K::Int64) | real; break;
        case K::Byte:
            to_ = bit(K::Char) | bit(K::UInt16) | bit(K::Int16) | bit(K::UInt32) | bit(K::Int32) | bit(K::UInt64) |
                  bit(K::Int64) | real;
            break;
        case K::Int16: to_ = bit(K::Int32) | bit(K::Int64) | real; break;
        case K::UInt16: to_ = bit(K::Char) | bit(K::UInt32) | bit(K::Int32) | bit(K::UInt64) | bit(K::Int64) | real; break;
        case K::Int32: to_ = bit(K::Int64) | real; break;
        case K::UInt32: to_ = bit(K::UInt64) | bit(K::Int64) | real; break;
        case K::Int64:
        case K::UInt64: to_ = real; break;
        case K::Float: to_ = bit(K::Double); break;
        default: break;
    }
    return (to_ & bit(to.boxedKind_)) != 0;
}

// Used to filter overloads. It is stricter than Coerce about empty values: it refuses one for a
// value type, where Coerce would supply the default.
bool Type::CanCoerce(const Value& v, const Type& to) {
    if (v.IsNone()) return !to.IsValueType();
    const Type* from = v.GetType();
    return from == &to || to.IsAssignableFrom(from) || CanWiden(*from, to);
}

// Converts a value for storing or passing. An empty value becomes the default of a value type,
// such as 0 for Int32, and stays empty otherwise. Values that already fit are returned unchanged,
// and only primitive widening alters the representation.
Value Type::Coerce(const Value& v, const Type& to) {
    if (v.IsNone()) {
        if (to.IsValueType()) return to.DefaultValue();
        return Value();
    }
    const Type* from = v.GetType();
    if (from == &to || to.IsAssignableFrom(from)) return v;
    if (!CanWiden(*from, to))
        throw ArgumentException("Object of type '" + from->FullName() + "' cannot be converted to type '" +
                                to.FullName() + "'.");
    // A Char is first turned into its 16-bit number so the switch deals with numbers alone: 'A'
    // becomes UInt16 65 and then, for a Double target, 65.0.
    const Value src = v.Kind() == ValueKind::Char ? Value(static_cast<uint16_t>(v.ToChar())) : v;
    // SByte and Byte have no case because CanWiden names them as the target of nothing.
    switch (to.boxedKind_) {
        case ValueKind::Char: return Value(static_cast<char16_t>(src.ToUInt16()));
        case ValueKind::Int16: return Value(src.ToInt16());
        case ValueKind::UInt16: return Value(src.ToUInt16());
        case ValueKind::Int32: return Value(src.ToInt32());
        case ValueKind::UInt32: return Value(src.ToUInt32());
        case ValueKind::Int64: return Value(src.ToInt64());
        case ValueKind::UInt64: return Value(src.ToUInt64());
        case ValueKind::Float: return Value(src.ToFloat());
        case ValueKind::Double: return Value(src.ToDouble());
        default: return v;
    }
}

// Types without a default factory give an empty value.
Value Type::DefaultValue() const { return defaultValue_ ? defaultValue_() : Value(); }

// ---------------------------------------------------------------------------------------------
// Members.

const FieldInfo* Type::GetField(std::string_view name, BindingFlags flags) const {
    // GetFields lists the most derived type first, so a field hides one of the same name in a
    // base.
    for (const auto* f : GetFields(flags))
        if (f->name == name) return f;
    return nullptr;
}

// Keeps hidden base fields in the list, unlike GetProperties and GetMethods, which drop a repeated
// signature.
std::vector<const FieldInfo*> Type::GetFields(BindingFlags flags) const {
    std::vector<const FieldInfo*> out;
    Walk(this, flags, [](const Type* t) -> auto& { return t->fields_; },
         [&](const FieldInfo& f) { out.push_back(&f); });
    return out;
}

std::vector<const PropertyInfo*> Type::GetProperties(BindingFlags flags) const {
    std::vector<const PropertyInfo*> out;
    Walk(
        this, flags, [](const Type* t) -> auto& { return t->properties_; },
        [&](const PropertyInfo& p) {
            // The walk runs from derived to base, so an entry already present hides or overrides
            // the one being visited. A property with the same name but other index parameters is
            // kept as an overload.
            for (auto* q : out)
                if (q->name == p.name && q->isStatic == p.isStatic && SameParameters(q->indexParameters, p.indexParameters))
                    return;
            out.push_back(&p);
        });
    return out;
}

// Null if there is no match; two properties that differ only in index parameters make the name
// ambiguous and throw.
const PropertyInfo* Type::GetProperty(std::string_view name, BindingFlags flags) const {
    const PropertyInfo* found = nullptr;
    for (const auto* p : GetProperties(flags)) {
        if (p->name != name) continue;
        if (found) throw AmbiguousMatchException("Ambiguous match found.");
        found = p;
    }
    return found;
}

// Collects the overloads of one name, dropping base methods whose signature a more derived type
// already supplied. A static and an instance method with equal parameters both stay.
std::vector<const MethodInfo*> Type::GetMethods(std::string_view name, BindingFlags flags) const {
    std::vector<const MethodInfo*> out;
    Walk(
        this, flags, [](const Type* t) -> auto& { return t->methods_; },
        [&](const MethodInfo& m) {
            if (m.name != name) return;
            for (auto* q : out)
                if (q->isStatic == m.isStatic && SameParameters(q->parameterTypes, m.parameterTypes)) return;
            out.push_back(&m);
        });
    return out;
}

// Throws when the name is overloaded; FindMethod is the way to choose by arguments.
const MethodInfo* Type::GetMethod(std::string_view name, BindingFlags flags) const {
    auto all = GetMethods(name, flags);
    if (all.size() > 1) throw AmbiguousMatchException("Ambiguous match found.");
    return all.empty() ? nullptr : all.front();
}

// Filters the candidates to those that accept the arguments, then keeps the best in one pass. Null
// means none fits, while an unresolved tie throws.
const MethodInfo* Type::SelectOverload(std::span<const MethodInfo* const> candidates, std::span<const Value> args) {
    std::vector<const MethodInfo*> fits;
    for (const MethodInfo* m : candidates) {
        // The count must match exactly; parameters are not filled in for missing arguments.
        if (m->parameterTypes.size() != args.size()) continue;
        bool ok = true;
        for (size_t i = 0; i < args.size() && ok; ++i) ok = CanCoerce(args[i], *m->parameterTypes[i]);
        if (ok) fits.push_back(m);
    }
    if (fits.empty()) return nullptr;
    size_t best = 0;
    bool ambiguous = false;
    for (size_t i = 1; i < fits.size(); ++i) {
        int r = MoreSpecificMethod(*fits[best], *fits[i], args);
        // A tie is only provisional, as a later candidate that beats the current best clears it.
        // With a Byte argument, overloads taking Char and UInt16 tie, then one taking Byte wins
        // and the flag is reset. If the current best merely beats a later candidate, the tie
        // stands.
        if (r == 0) {
            ambiguous = true;
        } else if (r == 2) {
            best = i;
            ambiguous = false;
        }
    }
    if (ambiguous) throw AmbiguousMatchException("Ambiguous match found.");
    return fits[best];
}

// Turns a missing match into an exception, which is why it can return a reference.
const MethodInfo& Type::FindMethod(std::string_view name, BindingFlags flags, std::span<const Value> args) const {
    auto candidates = GetMethods(name, flags);
    const MethodInfo* m = SelectOverload(candidates, args);
    if (!m) throw MissingMethodException("Method '" + fullName_ + "." + std::string(name) + "' not found.");
    return *m;
}

Value Type::InvokeMethod(std::string_view name, BindingFlags flags, const Value& target,
                         std::span<const Value> args) const {
    return FindMethod(name, flags, args).Invoke(target, args);
}

Value Type::CreateInstance(std::span<const Value> args) const {
    if (IsAbstract() || IsInterface() || IsStatic())
        throw MissingMethodException("Cannot create an abstract class.");
    // A value type without arguments takes its default directly and does not consult its
    // constructors.
    if (IsValueType() && args.empty()) return DefaultValue();
    const MethodInfo* m = SelectOverload(constructorList_, args);
    if (!m) throw MissingMethodException("Constructor on type '" + fullName_ + "' not found.");
    // The target is empty, and Invoke rejects that for non-static members, so constructors in this
    // list must be marked static.
    return m->Invoke(Value(), args);
}

Value FieldInfo::GetValue(const Value& target) const {
    if (!isStatic && target.IsNone()) detail::ThrowNoTarget(*this);
    return getter(target);
}

// The read-only test comes before the target test, and the value is coerced before the setter sees
// it: an empty value for an Int32 field arrives as 0. The target is passed by mutable reference so
// a setter can change the Value itself.
void FieldInfo::SetValue(Value& target, const Value& value) const {
    if (!setter) throw ArgumentException("Field '" + name + "' is read-only.");
    if (!isStatic && target.IsNone()) detail::ThrowNoTarget(*this);
    setter(target, Type::Coerce(value, *fieldType));
}

// Works on a copy, so the caller's Value is left as it was. The change reaches the caller only
// where the copy still refers to the same object.
void FieldInfo::SetValue(const Value& target, const Value& value) const {
    Value copy = target;
    SetValue(copy, value);
}

namespace {
// Converts arguments position by position and insists on an equal count. A failure throws before
// the getter, setter or invoker has run.
std::vector<Value> CoerceAll(std::span<const Value> args, const std::vector<const Type*>& types) {
    if (args.size() != types.size()) throw ArgumentException("Parameter count mismatch.");
    std::vector<Value> out;
    out.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i) out.push_back(Type::Coerce(args[i], *types[i]));
    return out;
}
}  // namespace

// A plain property has no index parameters, so it must be called with an empty index.
Value PropertyInfo::GetValue(const Value& target, std::span<const Value> index) const {
    if (!getter) throw ArgumentException("Property get method not found.");
    if (!isStatic && target.IsNone()) detail::ThrowNoTarget(*this);
    auto idx = CoerceAll(index, indexParameters);
    return getter(target, idx);
}

void PropertyInfo::SetValue(Value& target, const Value& value, std::span<const Value> index) const {
    if (!setter) throw ArgumentException("Property set method not found.");
    if (!isStatic && target.IsNone()) detail::ThrowNoTarget(*this);
    // Index values are converted before the new value, so a bad index is reported first.
    auto idx = CoerceAll(index, indexParameters);
    setter(target, Type::Coerce(value, *propertyType), idx);
}

void PropertyInfo::SetValue(const Value& target, const Value& value, std::span<const Value> index) const {
    Value copy = target;
    SetValue(copy, value, index);
}

// Runs this very method without choosing among overloads. An empty argument for a value type
// parameter is accepted here and becomes its default, although SelectOverload would have refused
// it.
Value MethodInfo::Invoke(const Value& target, std::span<const Value> args) const {
    if (!isStatic && target.IsNone()) detail::ThrowNoTarget(*this);
    auto converted = CoerceAll(args, parameterTypes);
    return invoker(target, converted);
}

// ---------------------------------------------------------------------------------------------
// Enums.

std::optional<std::string> Type::EnumName(int64_t value) const {
    // When several members share a value, the first one listed gives the name. A combination of
    // values that has no member of its own gives nullopt.
    for (const auto& m : enumMembers_)
        if (m.value == value) return m.name;
    return std::nullopt;
}

// Matches one whole name, case included, and then tries a number. A number need not belong to a
// member: "7" yields the value 7 even if none is defined.
Value Type::EnumParse(std::string_view name) const {
    if (!IsEnum()) throw ArgumentException("Type provided must be an Enum.", "enumType");
    for (const auto& m : enumMembers_)
        if (m.name == name) return Value::FromEnum(*this, m.value);
    int64_t number = 0;
    // Only text starting with a sign or digit reaches the parser, so leading blanks end in the
    // exception below.
    if (!name.empty() && (name.front() == '-' || name.front() == '+' || (name.front() >= '0' && name.front() <= '9')) &&
        TryParseInt64(name, number))
        return Value::FromEnum(*this, number);
    throw ArgumentException("Requested value '" + std::string(name) + "' was not found.");
}

// Accepts a member name, a value of this very enum, or an integer of exactly the underlying kind;
// anything else throws instead of returning false.
bool Type::EnumIsDefined(const Value& v) const {
    if (!IsEnum()) throw ArgumentException("Type provided must be an Enum.", "enumType");
    if (v.IsNone()) throw ArgumentNullException("value");
    if (const std::string* s = v.StringPtr()) {
        for (const auto& m : enumMembers_)
            if (m.name == *s) return true;
        return false;
    }
    if (v.Kind() == ValueKind::Enum) {
        if (v.AsEnum().type != this)
            throw ArgumentException("Object must be the same type as the enum. The type passed in was '" +
                                    TypeNameOf(v) + "'; the enum type was '" + fullName_ + "'.");
        return EnumName(v.AsEnum().value).has_value();
    }
    // No widening takes place: an Int32 1 checked against an enum based on Byte throws, even if 1
    // is a member.
    if (!v.IsInteger() || v.Kind() != underlying_->BoxedKind())
        throw ArgumentException(
            "Enum underlying type and the object must be same type or object must be a String. Type passed in was '" +
            TypeNameOf(v) + "'; the enum underlying type was '" + underlying_->FullName() + "'.");
    // Member values are compared as int64_t, so large UInt64 values are mapped onto the same bits:
    // 18446744073709551615 becomes -1.
    int64_t n = v.Kind() == ValueKind::UInt64 ? static_cast<int64_t>(v.ToUInt64()) : v.ToInt64();
    return EnumName(n).has_value();
}

// ---------------------------------------------------------------------------------------------
// Lists, arrays, structs.

int64_t Type::ListLength(const Value& list) const {
    // Array values are measured directly, whatever type the call is made on; other values need
    // this type's list accessors.
    if (list.Kind() == ValueKind::Array && list.AsArray()) return static_cast<int64_t>(list.AsArray()->items.size());
    if (!list_.length) throw ArgumentException("Type '" + fullName_ + "' is not a list.");
    if (list.IsNone()) throw ArgumentNullException("list");
    return list_.length(list);
}

Value Type::ListGet(const Value& list, int64_t index) const {
    if (list.Kind() == ValueKind::Array && list.AsArray()) {
        const auto& items = list.AsArray()->items;
        return items[static_cast<size_t>(CheckIndex(index, static_cast<int64_t>(items.size())))];
    }
    // ListLength also rejects non-list types and empty values, so the accessor below runs only
    // with a usable list. A bad index raises a different exception here than for arrays above.
    int64_t n = ListLength(list);
    if (index < 0 || index >= n)
        throw ArgumentOutOfRangeException("index",
                                          "Index was out of range. Must be non-negative and less than the size of the collection.");
    return list_.get(list, index);
}

void Type::ListSet(const Value& list, int64_t index, const Value& value) const {
    if (list.Kind() == ValueKind::Array && list.AsArray()) {
        auto& arr = *list.AsArray();
        size_t i = static_cast<size_t>(CheckIndex(index, static_cast<int64_t>(arr.items.size())));
        // The array's own element type governs the conversion, not element_ of this type. Without
        // one the value is stored unconverted.
        arr.items[i] = arr.elementType ? Coerce(value, *arr.elementType) : value;
        return;
    }
    int64_t n = ListLength(list);
    if (index < 0 || index >= n)
        throw ArgumentOutOfRangeException("index",
                                          "Index was out of range. Must be non-negative and less than the size of the collection.");
    // The index is checked first, so a bad index on a read-only list reports the index.
    if (!list_.set) throw NotSupportedException("Collection is read-only.");
    list_.set(list, index, element_ ? Coerce(value, *element_) : value);
}

// Creates the array type on first request and caches it, so repeated calls return the same object
// and comparing type pointers stays valid. The lock covers test and creation; without it two
// threads could each make one.
const Type& Type::MakeArrayType() const {
    auto& r = TypeRegistry::Get();
    std::lock_guard lock(r.mutex);
    if (!arrayType_) {
        // NewType marks the type ready at once, which is fine only because the fields below are
        // filled in while the lock is still held.
        Type& t = r.NewType(fullName_ + "[]", *const_cast<Module*>(module_));
        t.name_ = name_ + "[]";
        t.flags_ = TypeFlags::Class | TypeFlags::Array | TypeFlags::List;
        t.base_ = r.arrayType;
        t.element_ = this;
        t.boxedKind_ = ValueKind::Array;
        arrayType_ = &t;
    }
    return *arrayType_;
}

// Without a comparison of its own, a struct is compared byte by byte over structSize_. Types whose
// equal values can differ in bytes, such as 0.0f and -0.0f, need structEquals_.
bool Type::StructEquals(const void* a, const void* b) const {
    if (structEquals_) return structEquals_(a, b);
    return std::memcmp(a, b, structSize_) == 0;
}

// Must agree with StructEquals: equal values need equal hashes. Hashing the bytes is right only
// when equality compares bytes too.
size_t Type::StructHash(const void* a) const {
    if (structHash_) return structHash_(a);
    // Hashing the Type's address gives one hash for all values of the type, so lookups rest on
    // structEquals_ alone.
    if (structEquals_) return std::hash<const void*>()(this);  // equality of its own: only the type is safe
    return std::hash<std::string_view>()(std::string_view(static_cast<const char*>(a), structSize_));
}

// Falls back to the full type name when the type supplies no text function.
std::string Type::StructToString(const void* a) const { return structText_ ? structText_(a) : fullName_; }

}  // namespace corelib
